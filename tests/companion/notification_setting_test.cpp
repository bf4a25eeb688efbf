// The companion's [notifications] setting: what turns notifications off, and what is reported (and
// leaves them on).

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "companion/wait_notifier.h"
#include "tests/support/temp_folder.h"

namespace brellan::companion {
namespace {

using Problem = NotificationSetting::Problem;

// Feeds settings texts to readNotificationSetting and checks both whether notifications are
// enabled and which problem is reported. The table runs through one parameterized test that writes
// each text to a temporary file, while a separate test fixes the wording describe gives a result.
// Among the rows, only a readable enabled=false turns notifications off; a missing or bad file
// leaves them on.
struct SettingCase {
  const char* name;
  std::optional<std::string> text;  // absent: no file
  bool enabled;
  Problem problem;
  friend void PrintTo(const SettingCase& c, std::ostream* out) { *out << c.name; }
};

class NotificationSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(NotificationSettingTest, OffOnlyWhenSaidAndABadFileIsReported) {
  testing::TempFolder folder;
  const std::string file = (folder / "settings.ini").string();
  // Without a text nothing is written, so the reader meets a missing file rather than an empty
  // one.
  if (GetParam().text) testing::writeFile(file, *GetParam().text);
  const NotificationSetting setting = readNotificationSetting(file);
  EXPECT_EQ(setting.enabled, GetParam().enabled);
  EXPECT_EQ(setting.problem, GetParam().problem) << describe(setting);
}

// The last row does say false, but before any group header: the file fails to parse as a key file,
// so the value is not used and notifications stay on.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationSettingTest,
    ::testing::Values(SettingCase{"noFile", std::nullopt, true, Problem::none},
                      SettingCase{"off", "[notifications]\nenabled=false\n", false, Problem::none},
                      SettingCase{"on", "[notifications]\nenabled=true\n", true, Problem::none},
                      SettingCase{"otherSections", "[remote x]\ncommand=true\n", true, Problem::none},
                      SettingCase{"notABoolean", "[notifications]\nenabled=sometimes\n", true, Problem::notABoolean},
                      SettingCase{"notAKeyFile", "enabled = false\n", true, Problem::notAKeyFile}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotificationSettingWords, TheFileWhyAndThatNotificationsStayOn) {
  testing::TempFolder folder;
  // The temporary folder itself is passed where a file belongs.
  EXPECT_EQ(readNotificationSetting(folder.path().string()).problem, Problem::notARegularFile);
  EXPECT_EQ(describe(readNotificationSetting(folder.path().string())),
            folder.path().string() + ": not a regular file; notifications stay on");
  // Filled in by hand, so the wording is checked apart from the parser; detail replaces the
  // standard text for notAKeyFile.
  NotificationSetting bad;
  bad.file = "/c/settings.ini";
  bad.problem = Problem::notABoolean;
  EXPECT_EQ(describe(bad), "/c/settings.ini: [notifications] enabled expects true or false; notifications stay on");
  bad.problem = Problem::notAKeyFile;
  bad.detail = "Key file does not start with a group";
  EXPECT_EQ(describe(bad), "/c/settings.ini: Key file does not start with a group; notifications stay on");
  EXPECT_EQ(describe(NotificationSetting{}), "");
}

}  // namespace
}  // namespace brellan::companion
