// `brellan-widget render` and `tree` run as a user runs them: exit codes, stderr, the tree's root keys
// and the files written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/program_run.h"

namespace brellan {
namespace {

using brellan::testing::TempFolder;
using brellan::testing::Outcome;
using json = nlohmann::json;

using testing::AllocationStacks;

// Runs the program with `input` on its standard input.
Outcome run(std::vector<std::string> args, const std::string& input = "",
            AllocationStacks stacks = AllocationStacks::ownCode) {
  // BRELLAN_WIDGET_PROGRAM has to be defined at compile time as the path of the program to start.
  return testing::runProgram(BRELLAN_WIDGET_PROGRAM, std::move(args), input, stacks);
}

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and the
// file closed before a program started afterwards reads it. An existing file is overwritten.
void writeText(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

// Trims the buffer to what was really read, so a shorter file gives fewer bytes and a file that
// cannot be opened gives an empty string instead of zero bytes.
std::string firstBytes(const std::filesystem::path& file, std::size_t count) {
  std::ifstream stream(file, std::ios::binary);
  std::string bytes(count, '\0');
  stream.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(stream.gcount()));
  return bytes;
}

// The two raw literals join into one JSON object. Its updatedAt lies 60 seconds before the date of
// the entry that InputsChooseTheEntry wraps around it.
const std::string sessionJSON =
    R"({"id":"a","title":"Ship it","repo":"web","status":"working","activity":"Editing","done":1,"total":2,)"
    R"("updatedAt":788961540})";

// A command line that must be refused. An argument starting with "TEMP/" stands for a file in the
// test's own folder, and mentions is text the error message has to contain.
struct BadCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  const char* mentions;
};

// gtest finds this overload by argument type and prints the case's name; without it a failure
// would show the struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

// An entry whose snapshot holds arrays nested 100,000 deep under an unknown key.
std::string nestedEntry() {
  // The brackets balance, so the JSON is well formed and it is the depth that has to be refused.
  return R"({"date":0,"snapshot":{"sessions":[],"savedAt":0,"x":)" + std::string(100000, '[') +
         std::string(100000, ']') + "}}";
}

class BadRenderArguments : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadRenderArguments, OneLineOnStderrAndExitTwo) {
  TempFolder temp;
  // Works on a copy because the parameter is const, and fills in the folder only now because the
  // cases are built before any test has one. "TEMP/out.png" loses its first five characters and
  // becomes out.png inside the folder.
  std::vector<std::string> args = GetParam().args;
  for (auto& a : args) {
    if (a.rfind("TEMP/", 0) == 0) a = (temp.path() / a.substr(5)).string();
  }
  // Valid JSON whose sessions is a number instead of a list, so it parses but cannot be decoded as
  // an entry.
  writeText(temp / "garbage.json", "{\"date\": 1, \"snapshot\": {\"sessions\": 3}}");
  const Outcome outcome = run(args, GetParam().input);
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_EQ(outcome.out, "");
  // Has to stop the test here: on an empty string find gives npos, which equals size() - 1 after
  // wrapping round, and the next check would pass.
  ASSERT_FALSE(outcome.err.empty());
  // The first newline must also be the last character, which means exactly one line, properly
  // ended.
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  EXPECT_NE(outcome.err.find(GetParam().mentions), std::string::npos) << outcome.err;
  EXPECT_FALSE(std::filesystem::exists(temp / "out.png"));
}

// Where two options exclude each other, the message is expected to name the one given second:
// --preview after --entry, --placeholder after --preview.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRenderArguments,
    ::testing::Values(
        BadCase{"UnknownFamily", {"tree", "--family", "huge"}, "", "--family"},
        BadCase{"UnknownScheme", {"tree", "--scheme", "sepia"}, "", "--scheme"},
        BadCase{"UnknownMode", {"render", "--mode", "tinted", "--out", "TEMP/out.png"}, "", "--mode"},
        BadCase{"ScaleFour", {"render", "--scale", "4", "--out", "TEMP/out.png"}, "", "--scale"},
        BadCase{"UnknownExtension", {"render", "--no-container", "--out", "TEMP/out.gif"}, "", "--out"},
        BadCase{"NoOut", {"render", "--no-container"}, "", "--out"},
        BadCase{"MissingEntryFile", {"render", "--entry", "TEMP/none.json", "--out", "TEMP/out.png"}, "", "none.json"},
        BadCase{"UndecodableEntryFile", {"tree", "--entry", "TEMP/garbage.json"}, "", "garbage.json"},
        BadCase{"UndecodableStdin", {"tree", "--entry", "-"}, "{\"date\": \"today\"}", "entry"},
        BadCase{"EntryAndPreview", {"tree", "--entry", "-", "--preview"}, "", "--preview"},
        BadCase{"PreviewAndPlaceholder", {"tree", "--preview", "--placeholder"}, "", "--placeholder"},
        BadCase{"NowNotANumber", {"tree", "--now", "soon"}, "", "--now"},
        BadCase{"EntryNestedBeyondTheLimit", {"tree", "--entry", "-"}, nestedEntry(), "entry"},
        BadCase{"RenderEntryNestedBeyondTheLimit", {"render", "--entry", "-", "--out", "TEMP/out.png"}, nestedEntry(),
                "entry"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(TreeCommand, RootCarriesTheEnvironmentSizeAndBackground) {
  const Outcome outcome =
      run({"tree", "--no-container", "--now", "1000", "--family", "systemLarge", "--scheme", "dark", "--mode", "vibrant"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const json tree = json::parse(outcome.out);
  EXPECT_EQ(tree["family"], "systemLarge");
  EXPECT_EQ(tree["scheme"], "dark");
  EXPECT_EQ(tree["mode"], "vibrant");
  // nlohmann compares numbers by value, so 364 also matches 364.0 in the output.
  EXPECT_EQ(tree["size"], json({{"width", 364}, {"height", 382}}));
  EXPECT_EQ(tree["background"], json({{"r", 0.075}, {"g", 0.075}, {"b", 0.085}, {"a", 1.0}}));
  EXPECT_TRUE(tree["root"].is_object());
  // No container: the empty snapshot, shown as the app not running.
  EXPECT_NE(outcome.out.find("\"Not running\""), std::string::npos);
}

// A broken snapshot in the container is tolerated with exit code 0, unlike a broken file named by
// --entry, which ends with 2 in the cases above.
TEST(TreeCommand, AnUndecodableSnapshotFileIsTheEmptySnapshot) {
  TempFolder temp;
  writeText(temp / "widget-snapshot.json", "{not json");
  const Outcome outcome = run({"tree", "--container", temp.path().string(), "--now", "1000"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("\"Not running\""), std::string::npos);
}

TEST(TreeCommand, InputsChooseTheEntry) {
  TempFolder temp;
  const std::string entry = R"({"date":788961600,"snapshot":{"savedAt":788961600,"sessions":[)" + sessionJSON + "]}}";
  writeText(temp / "entry.json", entry);
  // The container's snapshot differs from the entry file on purpose: it has no sessions and asks
  // for access, so the text shown tells which input was used. Passing --container along with
  // --preview or --placeholder checks that the sample wins over the stored snapshot.
  writeText(temp / "widget-snapshot.json", R"({"savedAt":788961000,"sessions":[],"needsAccess":true})");
  const std::string now = "788961600";
  const std::string container = temp.path().string();

  struct Input {
    std::vector<std::string> args;
    std::string input;
    const char* shows;
  };
  for (const Input& c : {
           Input{{"--container", container}, "", "\"Allow access\""},  // the timeline's first entry
           Input{{"--container", container, "--preview"}, "", "\"Redesign onboarding flow\""},  // the sample
           Input{{"--container", container, "--placeholder"}, "", "\"Fix dark mode colours\""},
           Input{{"--entry", (temp / "entry.json").string()}, "", "\"Ship it\""},
           Input{{"--entry", "-"}, entry, "\"Ship it\""},
       }) {
    std::vector<std::string> args{"tree", "--now", now};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = run(args, c.input);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find(c.shows), std::string::npos) << c.shows;
  }
}

// The small preview's label ("need you" with the sample's one session waiting) in the language chosen by
// --locale or by the environment, as gettext programs choose it. The test machine has no locales but
// C.UTF-8 installed, which the choice does not need.
TEST(TreeCommand, LocaleOptionAndEnvironmentChooseTheLanguage) {
  struct Case {
    std::vector<std::string> environment;
    std::vector<std::string> options;
    const char* label;
  };
  for (const Case& c : {
           // Read together, the cases give the order of precedence: --locale beats LANGUAGE, which
           // beats LANG, and both LC_ALL and LC_MESSAGES beat LANG.
           Case{{"LANG=C"}, {"--locale", "de_DE"}, "warten auf dich"},
           Case{{"LANG=ja_JP.UTF-8"}, {}, "\xE5\xAF\xBE\xE5\xBF\x9C\xE5\xBE\x85\xE3\x81\xA1"},
           Case{{"LANG=de_DE.UTF-8", "LC_MESSAGES=fr_FR.UTF-8"}, {}, "vous attendent"},
           Case{{"LANG=de_DE.UTF-8", "LC_ALL=es_ES.UTF-8"}, {}, "te necesitan"},
           Case{{"LANG=de_DE.UTF-8", "LANGUAGE=es"}, {}, "te necesitan"},  // the user's preference list
           Case{{"LANG=de_DE.UTF-8", "LANGUAGE=es"}, {"--locale", "fr_FR"}, "vous attendent"},
           Case{{"LANG=de_DE.UTF-8"}, {"--locale", "sv_SE"}, "need you"},  // no Swedish catalog: the key
           Case{{"LANG=C.UTF-8"}, {}, "need you"},
       }) {
    // The -u options come first and clear the language settings inherited from whoever runs the
    // tests. env then takes assignments up to the first argument without an equals sign, which it
    // runs as the program, so the case's variables must stand before the program's path.
    std::vector<std::string> args{"-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LANGUAGE", "-u", "LANG"};
    args.insert(args.end(), c.environment.begin(), c.environment.end());
    args.insert(args.end(), {BRELLAN_WIDGET_PROGRAM, "tree", "--now", "788961600", "--preview", "--no-container",
                             "--family", "small"});
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome outcome = testing::runProgram("/usr/bin/env", args);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // Matching the "text" field keeps an untranslated key elsewhere in the tree from passing for
    // the label. It also ties the test to the dump's space after the colon and to non-ASCII
    // letters being written as plain UTF-8, not as escapes.
    EXPECT_NE(outcome.out.find("\"text\": \"" + std::string(c.label) + "\""), std::string::npos)
        << ::testing::PrintToString(c.environment) << " " << ::testing::PrintToString(c.options);
  }
}

TEST(RenderCommand, WritesTheFormatTheExtensionNames) {
  TempFolder temp;
  struct Output {
    const char* file;
    std::string magic;
  };
  // Each format is recognised by its opening bytes, four for PNG and PDF and five for SVG. The
  // upper-case "w.PDF" checks that the extension's case does not matter.
  for (const Output& c : {Output{"w.png", "\x89PNG"}, Output{"w.svg", "<?xml"}, Output{"w.PDF", "%PDF"}}) {
    // cairo's SVG surface loses a pattern of ours; its suppression names our frame, beneath cairo's.
    const Outcome outcome =
        run({"render", "--no-container", "--preview", "--now", "1000", "--out", (temp / c.file).string()}, "",
            c.magic == "<?xml" ? AllocationStacks::throughSystemLibraries : AllocationStacks::ownCode);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(firstBytes(temp / c.file, c.magic.size()), c.magic) << c.file;
  }
}

TEST(RenderCommand, PngMeasuresTheFamilyAtTheScale) {
  TempFolder temp;
  const auto file = temp / "small.png";
  // The expected 510 pixels are the small family's 170 points times the scale of 3.
  ASSERT_EQ(run({"render", "--no-container", "--family", "small", "--scale", "3", "--out", file.string()}).exitCode, 0);
  // The PNG header's IHDR holds width and height as big-endian 32-bit numbers at bytes 16 to 23.
  const std::string header = firstBytes(file, 24);
  // Guards the indexing below, which reads up to byte 23.
  ASSERT_EQ(header.size(), 24u);
  // Joins four bytes, the highest first: 510 is stored as 0, 0, 1, 254, and 1 * 256 + 254 gives it
  // back. The casts matter where char is signed, since 254 would otherwise be read as -2.
  auto number = [&](std::size_t at) {
    return (static_cast<unsigned char>(header[at]) << 24) | (static_cast<unsigned char>(header[at + 1]) << 16) |
           (static_cast<unsigned char>(header[at + 2]) << 8) | static_cast<unsigned char>(header[at + 3]);
  };
  EXPECT_EQ(number(16), 510);
  EXPECT_EQ(number(20), 510);
}

}  // namespace
}  // namespace brellan
