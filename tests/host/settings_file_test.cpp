/*
 * Checks how the settings file is read, reported and combined with the command line. Each table
 * case writes a real file into a temporary folder, reads it back, and compares both the settings
 * that survive and the single line that describes the problems. A bad value costs only its own
 * setting, while a file that cannot be parsed gives no settings at all. Further tests cover paths
 * that are not regular files, the order in which widget families are chosen, and the default path,
 * which depends on environment variables of the whole process.
 */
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

// One file and all that must come of it. An empty optional or list means that the setting stays
// unset, not that a default was filled in.
struct SettingsCase {
  const char* name;
  std::optional<std::string> fileText;  // none: no file at all
  std::optional<Corner> corner;
  std::optional<int> margin;
  std::vector<WidgetFamily> families;
  std::optional<ui::ColorScheme> scheme;
  std::optional<ui::WidgetRenderingMode> mode;
  std::vector<SettingsProblem::Reason> reasons;  // in order; none: nothing to report
  const char* words;  // a part of the reported line; null: nothing to report
  // GoogleTest finds this by argument lookup and prints the case's name in failures, where it
  // would otherwise dump the struct's bytes.
  friend void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }
};

// Keeps the order of the problems but only the first `atMost` of them, so a failure message stays
// short even when a file yields very many.
std::vector<SettingsProblem::Reason> reasonsOf(const SettingsFileResult& result, std::size_t atMost = 4) {
  std::vector<SettingsProblem::Reason> reasons;
  for (const auto& problem : result.problems) {
    if (reasons.size() < atMost) reasons.push_back(problem.reason);
  }
  return reasons;
}

class SettingsFile : public ::testing::TestWithParam<SettingsCase> {};

// The settings are checked before the report, so a case with a bad value also proves that its
// valid neighbours were kept.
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
  const auto line = describeProblems(result);
  EXPECT_EQ(reasonsOf(result), c.reasons) << line.value_or("");
  // This has to be an ASSERT: past it, a line exists only if `words` is not null, and searching
  // for a null pointer would be undefined.
  ASSERT_EQ(line.has_value(), c.words != nullptr) << line.value_or("");
  if (line) {
    EXPECT_NE(line->find(c.words), std::string::npos) << *line;
    EXPECT_EQ(line->find('\n'), std::string::npos) << "one line on stderr";
    EXPECT_LE(line->size(), 1000u) << "a bounded line";
    for (const char byte : *line) {
      // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes
      // without the cast; UTF-8 text in the line must not fail here.
      EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) << "a raw control byte reaches the terminal";
    }
  }
}

const auto light = ui::ColorScheme::light;
const auto dark = ui::ColorScheme::dark;
const auto vibrant = ui::WidgetRenderingMode::vibrant;
using R = SettingsProblem::Reason;

// The columns follow SettingsCase: file text, corner, margin, families, scheme, mode, reasons,
// words. One wrong name drops the whole family list, so "medium,huge" does not leave medium
// behind. Two bad values give two reasons but one line, joined by "; ". A key above any [section]
// makes the file notAKeyFile, and its corner stays unset. In the newline case the file holds a
// backslash and an n, and the report shows those same two characters.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFile,
    ::testing::Values(
        SettingsCase{"noFile", std::nullopt, {}, {}, {}, {}, {}, {}, nullptr},
        SettingsCase{"placement", "[placement]\ncorner=bottom-left\nmargin=8\n", Corner::bottomLeft, 8, {}, {}, {}, {},
                     nullptr},
        SettingsCase{"widget", "# mine\n[widget]\nfamilies=medium, large\nscheme=dark\nmode=vibrant\n", {}, {},
                     {WidgetFamily::systemMedium, WidgetFamily::systemLarge}, dark, vibrant, {}, nullptr},
        SettingsCase{"unknownSectionStillReadsTheRest", "[other]\ncorner=top-left\n[placement]\nmargin=40\n", {}, 40,
                     {}, {}, {}, {R::unknownSection}, "unknown section [other]"},
        SettingsCase{"unknownKey", "[widget]\nscheme=light\ncolour=red\n", {}, {}, {}, light, {}, {R::unknownKey},
                     "unknown key colour in [widget]"},
        SettingsCase{"badCornerKeepsMargin", "[placement]\ncorner=middle\nmargin=8\n", {}, 8, {}, {}, {}, {R::badValue},
                     "corner \"middle\" is not top-left, top-right, bottom-left or bottom-right"},
        SettingsCase{"badMarginKeepsCorner", "[placement]\ncorner=top-left\nmargin=-3\n", Corner::topLeft, {}, {}, {},
                     {}, {R::badValue}, "margin \"-3\" is not a whole number from 0 to"},
        SettingsCase{"badFamilyDropsTheList", "[widget]\nfamilies=medium,huge\nmode=vibrant\n", {}, {}, {}, {},
                     vibrant, {R::badValue}, "families \"medium,huge\" is not a list of small, medium, large and extraLarge"},
        SettingsCase{"badSchemeAndModeBothReported", "[widget]\nscheme=purple\nmode=shiny\n", {}, {}, {}, {}, {},
                     {R::badValue, R::badValue}, "purple\" is not light or dark; mode \"shiny\" is not fullColor, accented or vibrant (ignored)"},
        SettingsCase{"notAKeyFile", "corner = top-left\n", {}, {}, {}, {}, {}, {R::notAKeyFile}, "settings.ini"},
        SettingsCase{"terminalEscapesInAValueAreShownEscaped", "[widget]\nscheme=\x1b]0;owned\x07\x1b[2J\n", {}, {}, {},
                     {}, {}, {R::badValue}, "\"\\x1b]0;owned\\x07\\x1b[2J\" is not light or dark"},
        SettingsCase{"aNewlineInAValueStaysOnTheLine", "[widget]\nscheme=a\\nb\\nc\n", {}, {}, {}, {}, {},
                     {R::badValue}, "\"a\\nb\\nc\""},
        SettingsCase{"aValueThatIsNotUtf8IsReported", "[widget]\nscheme=\xff\xfe\n", {}, {}, {}, {}, {},
                     {R::notUTF8}, "scheme \"\\xff\\xfe\" is not UTF-8 text"},
        SettingsCase{"aBinaryFileIsOneBoundedLine", std::string(2000, '\x01') + "\n[\x1b]\n" + std::string(900, 'k') + "=\x02\n",
                     {}, {}, {}, {}, {}, {R::notAKeyFile}, "settings.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO at the path would block a plain open until a writer came; a folder is no file either.
TEST(SettingsFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
  brellan::testing::TempFolder folder;
  const auto fifo = folder.path() / "fifo.ini";
  // Without the FIFO the path would simply be missing, and the loop would test something else.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& path : {fifo, folder.path()}) {
    const SettingsFileResult result = readSettingsFile(path.string());
    // Something does exist at each path, so it must be reported as a problem and not passed over
    // like an absent file.
    EXPECT_FALSE(result.missing);
    ASSERT_EQ(result.problems.size(), 1u) << path;
    EXPECT_EQ(result.problems[0].reason, SettingsProblem::Reason::notARegularFile);
    EXPECT_EQ(describeProblems(result), "\"" + path.string() + "\": not a regular file");
  }
}

// The sources replace each other and are not merged: once the command line names a family, the
// file's list no longer counts.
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
  // Even numbers give large, so large is named first and the result keeps the order of first
  // mention. The file's list still holds small, then large; the reversed order shows that the
  // command line was used.
  for (int i = 0; i < 2000; ++i) options.families.push_back(i % 2 ? WidgetFamily::systemSmall : WidgetFamily::systemLarge);
  EXPECT_EQ(effectiveFamilies(options, settings), (std::vector<WidgetFamily>{WidgetFamily::systemLarge, WidgetFamily::systemSmall}));
}

}  // namespace
}  // namespace brellan::host

namespace brellan::host {
namespace {

// The settings follow $HOME as the shared container does, not the password database's home.
TEST(DefaultSettingsPathTest, FollowsHomeAndTheXdgRule) {
  // The values are copied because a later setenv may invalidate the pointer from getenv. An empty
  // optional records that the variable was not set, which differs from set but empty.
  const std::optional<std::string> oldHome = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  const std::optional<std::string> oldConfig =
      std::getenv("XDG_CONFIG_HOME") ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME")) : std::nullopt;
  setenv("HOME", "/home-from-environment", 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(defaultSettingsPath(), "/home-from-environment/.config/brellan-widget/settings.ini");
  setenv("XDG_CONFIG_HOME", "/config", 1);
  EXPECT_EQ(defaultSettingsPath(), "/config/brellan-widget/settings.ini");
  // The XDG rule accepts only absolute paths, so a relative one is ignored and the path falls back
  // to .config under HOME.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(defaultSettingsPath(), "/home-from-environment/.config/brellan-widget/settings.ini");
  // The environment belongs to the whole process, so later tests would see the changed values. The
  // checks above are EXPECTs, which do not return on failure, so the restoring still runs.
  oldHome ? setenv("HOME", oldHome->c_str(), 1) : unsetenv("HOME");
  oldConfig ? setenv("XDG_CONFIG_HOME", oldConfig->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace brellan::host
