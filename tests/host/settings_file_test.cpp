#include "host/logic/settings_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace brellan::host {
namespace {

using ui::WidgetFamily;

struct SettingsCase {
  const char* name;
  std::optional<std::string> fileText;  // none: no file at all
  std::optional<Corner> corner;
  std::optional<int> margin;
  std::vector<WidgetFamily> families;
  std::optional<ui::ColorScheme> scheme;
  std::optional<ui::WidgetRenderingMode> mode;
  const char* problem;  // a part of the reported line; null: nothing to report
};

class SettingsFile : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsFile, GivesWhatItValidlySaysAndReportsTheRestInOneLine) {
  const SettingsCase& c = GetParam();
  brellan::testing::TempFolder folder;
  const auto path = folder.path() / "settings.ini";
  if (c.fileText) brellan::testing::writeFile(path, *c.fileText);
  const SettingsFileResult result = readSettingsFile(path.string());
  EXPECT_EQ(result.missing, !c.fileText.has_value());
  EXPECT_EQ(result.settings.placement.corner, c.corner);
  EXPECT_EQ(result.settings.placement.margin, c.margin);
  EXPECT_EQ(result.settings.families, c.families);
  EXPECT_EQ(result.settings.scheme, c.scheme);
  EXPECT_EQ(result.settings.mode, c.mode);
  ASSERT_EQ(result.problem.has_value(), c.problem != nullptr) << result.problem.value_or("");
  if (result.problem) {
    EXPECT_NE(result.problem->find(c.problem), std::string::npos) << *result.problem;
    EXPECT_EQ(result.problem->find('\n'), std::string::npos) << "one line on stderr";
    EXPECT_LE(result.problem->size(), 1000u) << "a bounded line";
    for (const char byte : *result.problem) {
      EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) << "a raw control byte reaches the terminal";
    }
  }
}

const auto light = ui::ColorScheme::light;
const auto dark = ui::ColorScheme::dark;
const auto vibrant = ui::WidgetRenderingMode::vibrant;

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFile,
    ::testing::Values(
        SettingsCase{"noFile", std::nullopt, {}, {}, {}, {}, {}, nullptr},
        SettingsCase{"placement", "[placement]\ncorner=bottom-left\nmargin=8\n", Corner::bottomLeft, 8, {}, {}, {},
                     nullptr},
        SettingsCase{"widget", "# mine\n[widget]\nfamilies=medium, large\nscheme=dark\nmode=vibrant\n", {}, {},
                     {WidgetFamily::systemMedium, WidgetFamily::systemLarge}, dark, vibrant, nullptr},
        SettingsCase{"unknownSectionStillReadsTheRest", "[other]\ncorner=top-left\n[placement]\nmargin=40\n", {}, 40,
                     {}, {}, {}, "unknown section [other]"},
        SettingsCase{"unknownKey", "[widget]\nscheme=light\ncolour=red\n", {}, {}, {}, light, {},
                     "unknown key colour in [widget]"},
        SettingsCase{"badCornerKeepsMargin", "[placement]\ncorner=middle\nmargin=8\n", {}, 8, {}, {}, {}, "middle"},
        SettingsCase{"badMarginKeepsCorner", "[placement]\ncorner=top-left\nmargin=-3\n", Corner::topLeft, {}, {}, {},
                     {}, "margin"},
        SettingsCase{"badFamilyDropsTheList", "[widget]\nfamilies=medium,huge\nmode=vibrant\n", {}, {}, {}, {},
                     vibrant, "huge"},
        SettingsCase{"badSchemeAndModeBothReported", "[widget]\nscheme=purple\nmode=shiny\n", {}, {}, {}, {}, {},
                     "purple\" is not light or dark; mode \"shiny"},
        SettingsCase{"notAKeyFile", "corner = top-left\n", {}, {}, {}, {}, {}, "settings.ini"},
        SettingsCase{"terminalEscapesInAValueAreShownEscaped", "[widget]\nscheme=\x1b]0;owned\x07\x1b[2J\n", {}, {}, {},
                     {}, {}, "\"\\x1b]0;owned\\x07\\x1b[2J\" is not light or dark"},
        SettingsCase{"aNewlineInAValueStaysOnTheLine", "[widget]\nscheme=a\\nb\\nc\n", {}, {}, {}, {}, {},
                     "\"a\\nb\\nc\""},
        SettingsCase{"aValueThatIsNotUtf8IsReported", "[widget]\nscheme=\xff\xfe\n", {}, {}, {}, {}, {},
                     "scheme \"\\xff\\xfe\" is not UTF-8 text"},
        SettingsCase{"aBinaryFileIsOneBoundedLine", std::string(2000, '\x01') + "\n[\x1b]\n" + std::string(900, 'k') + "=\x02\n",
                     {}, {}, {}, {}, {}, "settings.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO at the path would block a plain open until a writer came; a folder is no file either.
TEST(SettingsFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
  brellan::testing::TempFolder folder;
  const auto fifo = folder.path() / "fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& path : {fifo, folder.path()}) {
    const SettingsFileResult result = readSettingsFile(path.string());
    EXPECT_FALSE(result.missing);
    ASSERT_TRUE(result.problem.has_value()) << path;
    EXPECT_NE(result.problem->find(path.string()), std::string::npos) << *result.problem;
  }
}

TEST(SettingsFile, FamiliesFromTheCommandLineThenTheFileThenOneMedium) {
  RunOptions options;
  WidgetSettings settings;
  EXPECT_EQ(effectiveFamilies(options, settings), std::vector<WidgetFamily>{WidgetFamily::systemMedium});
  settings.families = {WidgetFamily::systemSmall, WidgetFamily::systemLarge};
  EXPECT_EQ(effectiveFamilies(options, settings), settings.families);
  options.families = {WidgetFamily::systemExtraLarge};
  EXPECT_EQ(effectiveFamilies(options, settings), options.families);
  // A family named again is the same widget: 2,000 names give at most the four windows.
  options.families.clear();
  for (int i = 0; i < 2000; ++i) options.families.push_back(i % 2 ? WidgetFamily::systemSmall : WidgetFamily::systemLarge);
  EXPECT_EQ(effectiveFamilies(options, settings), (std::vector<WidgetFamily>{WidgetFamily::systemLarge, WidgetFamily::systemSmall}));
}

}  // namespace
}  // namespace brellan::host

namespace brellan::host {
namespace {

// The settings follow $HOME as the shared container does, not the password database's home.
TEST(DefaultSettingsPathTest, FollowsHomeAndTheXdgRule) {
  const std::optional<std::string> oldHome = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  const std::optional<std::string> oldConfig =
      std::getenv("XDG_CONFIG_HOME") ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME")) : std::nullopt;
  setenv("HOME", "/home-from-environment", 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(defaultSettingsPath(), "/home-from-environment/.config/brellan-widget/settings.ini");
  setenv("XDG_CONFIG_HOME", "/config", 1);
  EXPECT_EQ(defaultSettingsPath(), "/config/brellan-widget/settings.ini");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(defaultSettingsPath(), "/home-from-environment/.config/brellan-widget/settings.ini");
  oldHome ? setenv("HOME", oldHome->c_str(), 1) : unsetenv("HOME");
  oldConfig ? setenv("XDG_CONFIG_HOME", oldConfig->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace brellan::host
