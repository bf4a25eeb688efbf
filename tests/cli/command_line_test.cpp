// The brellan-widget program run as a user runs it: exit codes, stdout and stderr.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/program_run.h"

namespace brellan {
namespace {

using brellan::testing::TempFolder;
using brellan::testing::writeFile;
using brellan::testing::Outcome;
using json = nlohmann::json;

// Starts the built program as a child process and checks its exit code, what it prints and the
// files it leaves. Tables of cases feed parameterised tests: each test makes its own scratch
// folder, prepares files there, turns the placeholder argument TEMP into the folder's path, runs
// the program and compares the Outcome. The tables cannot hold that path, as the folder exists
// only while its test runs. Plain runs use this wrapper; tests that feed standard input or set a
// limit call testing::runProgram directly. Inside namespace brellan, testing:: names the project's
// helpers, so GoogleTest is spelled ::testing::.
Outcome runProgram(std::vector<std::string> args) {
  return testing::runProgram(BRELLAN_WIDGET_PROGRAM, std::move(args));
}

// The args are the command line without the program's name. The text in mentions is a piece that
// must occur in the message, not the whole message, so wording around it can change without
// breaking the row.
struct BadCase {
  const char* name;
  std::vector<std::string> args;
  const char* mentions;
};

class BadArgumentTest : public ::testing::TestWithParam<BadCase> {};

// A wrong command line must end before any work is done: exit 2, nothing on stdout, one line on
// stderr that names the offending argument, and a scratch folder still empty afterwards.
TEST_P(BadArgumentTest, OneLineOnStderrExitTwoNothingWritten) {
  TempFolder temp;
  std::vector<std::string> args = GetParam().args;
  for (auto& a : args) {
    // The comparison is with the whole argument, so a longer argument that merely contains TEMP is
    // passed on as written.
    if (a == "TEMP") a = temp.path().string();
  }
  const Outcome outcome = runProgram(args);
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_EQ(outcome.out, "");
  // One newline in all, which the next check wants as the last character, means one complete line:
  // neither a usage text after the message nor a message without its line end passes.
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(outcome.err.back(), '\n');
  EXPECT_NE(outcome.err.find(GetParam().mentions), std::string::npos) << outcome.err;
  // Rows that pass the folder as --container show here that not even a lock file is made before
  // the arguments have been checked.
  EXPECT_TRUE(brellan::testing::folderEntries(temp.path()).empty()) << "no file may be touched";
}

// The dates cover different ways to fail: "soon" is no number, "inf" is a number but not finite,
// and 1e19, -1e300 and @1e300 are finite but too large. NowTakesUnixSecondsAfterAnAt accepts
// -1e15, so together the tests place the limit on a date's size between 1e15 and 1e19. For an
// option put before the subcommand, the message must show the command line in its right order. The
// last argument names each test after its row, so row names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadArgumentTest,
    ::testing::Values(BadCase{"unknownOption", {"timeline", "--bogus"}, "--bogus"},
                      BadCase{"nowNotANumber", {"timeline", "--now", "soon"}, "--now"},
                      BadCase{"nowNotFinite", {"placeholder", "--now", "inf"}, "--now"},
                      BadCase{"nowWithoutValue", {"snapshot", "--now"}, "--now"},
                      BadCase{"emptyContainer", {"snapshot", "--container", ""}, "--container"},
                      BadCase{"bothContainerOptions", {"timeline", "--container", "TEMP", "--no-container"}, "--no-container"},
                      BadCase{"nowPastExactDates", {"timeline", "--now", "1e19"}, "--now"},
                      BadCase{"nowFarPastExactDates", {"snapshot", "--now", "-1e300"}, "--now"},
                      BadCase{"unixNowPastExactDates", {"timeline", "--now", "@1e300"}, "--now"},
                      BadCase{"unixNowNotANumber", {"timeline", "--now", "@soon"}, "--now"},
                      BadCase{"unknownSubcommand", {"frobnicate"}, "unknown subcommand 'frobnicate' (brellan-widget --help"},
                      BadCase{"optionBeforeTheSubcommand", {"--no-container", "snapshot"},
                              "options go after the subcommand: brellan-widget snapshot --no-container"},
                      BadCase{"noSubcommand", {}, "subcommand"},
                      BadCase{"pinWithoutID", {"pin", "--container", "TEMP"}, "ID"},
                      BadCase{"previewOnTimeline", {"timeline", "--preview"}, "--preview"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTest, HelpPrintsUsage) {
  const Outcome outcome = runProgram({"--help"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_NE(outcome.out.find("Usage"), std::string::npos);
  // A subcommand missing from the general help is reported by name through the streamed command.
  for (const char* command : {"placeholder", "snapshot", "timeline", "pin"}) {
    EXPECT_NE(outcome.out.find(command), std::string::npos) << command;
  }
  const Outcome sub = runProgram({"timeline", "--help"});
  EXPECT_EQ(sub.exitCode, 0);
  EXPECT_NE(sub.out.find("--container"), std::string::npos);
}

// Every help says where the container is, what a date is and how a command line looks, in words
// of its own rather than CLI11's validator names and exclusion lists.
TEST(CommandLineTest, EveryHelpExplainsContainerDatesAndGivesAnExample) {
  // The first row asks the program itself for its help and the others ask one subcommand each; a
  // new subcommand needs a row here to be held to the same rules.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--help"}, {"placeholder", "--help"}, {"snapshot", "--help"}, {"timeline", "--help"},
           {"pin", "--help"}, {"render", "--help"}, {"tree", "--help"}, {"run", "--help"},
           {"check", "--help"}, {"bar", "--help"}}) {
    const Outcome help = runProgram(args);
    SCOPED_TRACE(args.front());
    EXPECT_EQ(help.exitCode, 0);
    // The example is the help's last line, and there is one.
    std::string last = help.out.substr(0, help.out.find_last_not_of('\n') + 1);
    // The line above cut the trailing newlines, so what follows the last newline left is the last
    // line with text. "a\nExample: x\n" is first cut to "a\nExample: x" and then to "Example: x".
    // With no newline left, rfind gives npos, npos + 1 wraps to 0, and the whole text is kept.
    last = last.substr(last.rfind('\n') + 1);
    // Searching backwards from position 0 can match only at position 0, so this use of rfind asks
    // whether the line starts with the prefix.
    EXPECT_EQ(last.rfind("Example: brellan-widget ", 0), 0u) << help.out;
    // The first and the last occurrence are the same one, so the help holds a single example. The
    // check above rules out that both searches found nothing.
    EXPECT_EQ(help.out.find("Example: "), help.out.rfind("Example: ")) << help.out;
    EXPECT_NE(help.out.find("seconds since 2001-01-01 00:00:00 UTC"), std::string::npos);
    EXPECT_NE(help.out.find("@UNIX_SECONDS"), std::string::npos);
    EXPECT_NE(help.out.find("/.local/share/"), std::string::npos);
    EXPECT_EQ(help.out.find("Excludes:"), std::string::npos) << help.out;
    // An option's value is named once: CLI11 appends each validator's own name ("FILE:FILE",
    // "TEXT:small|medium", "INT in [0 - 1000]") to the type name.
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
      // Options are the lines indented by two spaces and starting with a dash; headings, prose and
      // subcommand lines are passed over.
      if (line.rfind("  -", 0) != 0) continue;
      std::istringstream words(line);
      std::string option;
      std::string value;
      // Reading by words skips the indentation: the first word is the option and the second is its
      // value's type or, for an option without a value, the start of its description.
      words >> option >> value;
      EXPECT_EQ(value.find(':'), std::string::npos) << line;
      // A range such as "INT in [0 - 1000]" spreads over several words, so the second word alone
      // would not show it and the whole line is searched.
      EXPECT_EQ(line.find(" in ["), std::string::npos) << line;
    }
  }
  const Outcome version = runProgram({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("brellan-widget ", 0), 0u) << version.out;
}

// Sets an environment variable of this test process, and so of the programs it runs, for a scope;
// none when `value` is empty.
class ScopedVariable {
 public:
  // The value is copied into old_ before the variable is changed, because the pointer from getenv
  // may no longer be valid after setenv or unsetenv. An empty value removes the variable, so this
  // class cannot set one to the empty string.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value.empty()) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value.c_str(), 1);
    }
  }
  // A variable that was set to the empty string is put back as set, and one that was not set is
  // removed again; the optional keeps these two cases apart.
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, at the end of its own scope, and undo
  // whatever was set in between.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Just the pointer is kept, so the name must outlive the object; the callers here pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// What the dynamic loader reported opening (LD_DEBUG=files, libraries opened later included), for
// every process that wrote into `folder`.
std::string loadedLibraries(const std::filesystem::path& folder) {
  std::string all;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    // The loader adds a dot and the process id to the path given in LD_DEBUG_OUTPUT, so a process
    // with id 12 writes "loader.12". Other files in the folder are ignored.
    if (file.path().filename().string().rfind("loader.", 0) != 0) continue;
    std::ifstream stream(file.path());
    std::ostringstream text;
    text << stream.rdbuf();
    all += text.str();
  }
  return all;
}

// GTK and the 30-odd libraries that come with it are loaded only to show the widget: `run` hands its
// command line to the desktop host program, and every other command does without.
TEST(CommandLineTest, OnlyRunLoadsTheDesktopToolkit) {
  // Each command runs with the dynamic loader's debug output sent to files, and those files are
  // searched for library names. The commands must not load the toolkit, while `run` must do so
  // where the desktop host is built in.
  TempFolder temp;
  const std::filesystem::path loader = temp / "loader";
  std::filesystem::create_directory(loader);
  // The loader reads its debug variables when a program starts, so this takes effect in the
  // programs started below and not in the running test.
  const ScopedVariable debug("LD_DEBUG", "files");
  const ScopedVariable output("LD_DEBUG_OUTPUT", (loader / "loader").string());
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"render", "--preview", "--out", (temp / "preview.png").string()},
           {"tree", "--preview"},
           {"timeline", "--no-container"},
           {"run", "--help"}}) {
    SCOPED_TRACE(args.front());
    // The reports of one command must not be counted for the next, so the folder is emptied before
    // each run. It is made again at once because the loader writes its files into it.
    std::filesystem::remove_all(loader);
    std::filesystem::create_directory(loader);
    const Outcome outcome = runProgram(args);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::string loaded = loadedLibraries(loader);
    // This control makes the checks below mean something: if no report had been written, no
    // toolkit name would be found and they would pass without proof. These commands are expected
    // to load cairo.
    EXPECT_NE(loaded.find("file=libcairo.so"), std::string::npos) << "the loader reported nothing";
    // "libatk-" is cut short before the version so that it matches the library whatever number
    // follows.
    for (const char* toolkit : {"libgtk-3.so", "libgdk-3.so", "libatk-"}) {
      EXPECT_EQ(loaded.find(toolkit), std::string::npos) << toolkit;
    }
  }

  // Without a display, `run` gets as far as the desktop host program, which says so.
  std::filesystem::remove_all(loader);
  std::filesystem::create_directory(loader);
  // Both variables are removed, so GTK finds neither an X11 nor a Wayland display even when the
  // tests run on a desktop. They come back when the test ends.
  const ScopedVariable noX11("DISPLAY", "");
  const ScopedVariable noWayland("WAYLAND_DISPLAY", "");
  const Outcome run = runProgram({"run", "--container", temp.path().string()});
#ifdef BRELLAN_DESKTOP_HOST
  // Exit 3 belongs to the host's failure to open a display. The loader report must show GTK this
  // time, which proves that the command line got as far as the host.
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_NE(run.err.find("cannot open a display"), std::string::npos) << run.err;
  EXPECT_NE(loadedLibraries(loader).find("file=libgtk-3.so"), std::string::npos);
#else
  // Built without the host, `run` fails with exit 1 and names the build option that left the host
  // out.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("BRELLAN_BUILD_HOST=OFF"), std::string::npos) << run.err;
#endif
}

// Dates count from 2001-01-01 UTC, which is 978307200 in Unix seconds, so @978308200.5 must come
// back as 978308200.5 - 978307200 = 1000.5. The half second shows that fractions survive the
// change of origin.
TEST(CommandLineTest, NowTakesUnixSecondsAfterAnAt) {
  const Outcome timeline = runProgram({"timeline", "--no-container", "--now", "@978308200.5"});
  ASSERT_EQ(timeline.exitCode, 0) << timeline.err;
  EXPECT_EQ(json::parse(timeline.out)["entries"][0]["date"], 1000.5);
  // The accepted side of the size limit, and a negative number given as the option's value: it
  // must not be taken for an option because of its dash.
  const Outcome edge = runProgram({"placeholder", "--now", "-1e15"});
  ASSERT_EQ(edge.exitCode, 0) << edge.err;
  EXPECT_EQ(json::parse(edge.out)["date"], -1e15);
}

// A date of "1e9" is written back as "1000000000.0": the snapshot loads, and encoded again it passes
// the shared files' read limit. Standard output is no shared file: it is printed whole.
// The length of every "sessions" list in a JSON text, in order; empty if the text is not JSON.
// Read as events rather than into a document: the text is 35 MB, and a document of it (a node per
// value) took nearly half of this test's time under the address sanitizer.
std::vector<std::size_t> sessionListSizes(const std::string& text) {
  // The open stack has one entry for each container the parser is in, so its last entry says
  // whether the next value is an element of a "sessions" list. For {"sessions":[{},{}]} the array
  // pushes a count of 0, each {} raises it by one, and sizes ends as {2}.
  struct Counter : json::json_sax_t {
    std::vector<std::size_t> sizes;
    std::string lastKey;
    // For each open container: whether it is a "sessions" list (its elements are counted).
    std::vector<bool> open;
    // Each value counts toward the innermost container only, so the members of a session add
    // nothing. The count goes to the newest list, which is right as long as one "sessions" list
    // does not lie within another. Returning true tells the parser to go on.
    bool value() {
      if (!open.empty() && open.back()) ++sizes.back();
      return true;
    }
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(json::number_integer_t) override { return value(); }
    bool number_unsigned(json::number_unsigned_t) override { return value(); }
    bool number_float(json::number_float_t, const std::string&) override { return value(); }
    bool string(std::string&) override { return value(); }
    bool binary(json::binary_t&) override { return value(); }
    bool start_object(std::size_t) override {
      // The object is itself an element of the container around it, so it is counted before its
      // own entry goes on the stack; after the push it would be measured against itself.
      value();
      open.push_back(false);
      return true;
    }
    bool key(std::string& name) override {
      lastKey = name;
      return true;
    }
    bool end_object() override {
      open.pop_back();
      return true;
    }
    bool start_array(std::size_t) override {
      value();
      // The last key read is the name of this array when the array is a member's value. The test
      // of the enclosing entry keeps an array lying directly in a "sessions" list from being taken
      // for another such list, as lastKey still holds the old name there.
      const bool sessions = lastKey == "sessions" && !open.empty() && !open.back();
      if (sessions) sizes.push_back(0);
      open.push_back(sessions);
      return true;
    }
    bool end_array() override {
      open.pop_back();
      return true;
    }
    // Returning false stops the parse and makes sax_parse return false, which leads to the empty
    // result below.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
  } counter;
  if (!json::sax_parse(text, &counter)) return {};
  return counter.sizes;
}

// The snapshot file stays just under 16 MiB, and what the program prints from it goes over. Exit 0
// and complete lists show that output is neither refused nor cut at that size.
TEST(CommandLineTest, PrintsASnapshotThatGrowsPastTheReadLimitWhole) {
  TempFolder temp;
  const std::string session =
      R"({"id":"","title":"","repo":"","status":"","activity":"","done":0,"total":0,"updatedAt":1e9})";
  // Each session takes 91 bytes and a comma, and 64 bytes are kept back for the text around the
  // list, which needs 27. That gives 16777152 / 92 = 182360 sessions and a file of 16777146 bytes,
  // 70 below 16 MiB. Printed, each date grows from 3 characters to 12, which adds about 1.6 MB.
  const std::size_t count = (16u * 1024 * 1024 - 64) / (session.size() + 1);
  std::string sessions;
  for (std::size_t i = 0; i < count; ++i) sessions += (i > 0 ? "," : "") + session;
  writeFile(temp / "widget-snapshot.json", R"({"sessions":[)" + sessions + R"(],"savedAt":1})");
  // The snapshot command prints the snapshot once, the timeline command once per entry.
  for (const auto& [command, snapshots] : {std::pair{"snapshot", 1u}, std::pair{"timeline", 2u}}) {
    const Outcome printed = runProgram({command, "--container", temp.path().string(), "--now", "7"});
    ASSERT_EQ(printed.exitCode, 0) << command << ": " << printed.err;
    EXPECT_GT(printed.out.size(), 16u * 1024 * 1024);
    // Parentheses matter here: they make a vector of `snapshots` elements that each equal count,
    // where braces would make a list of the two numbers.
    EXPECT_EQ(sessionListSizes(printed.out), std::vector<std::size_t>(snapshots, count)) << command;
  }
}

// The dates 5.5 and 4.25 are exact in binary, so comparing them after a round trip needs no
// tolerance. The tests expect the members given here, "mine" among them, to come back unchanged.
const std::string oneSession =
    R"({"sessions":[{"id":"1","title":"T","repo":"r","status":"working","activity":"a","done":1,"total":2,)"
    R"("updatedAt":5.5,"mine":true}],"savedAt":4.25})";

// Runs the three printing commands against a folder with one session and without a container, and
// compares parsed JSON, so that the order of members does not matter.
TEST(CommandLineTest, PrintsTheProviderAnswersAsJSON) {
  TempFolder temp;
  writeFile(temp / "widget-snapshot.json", oneSession);
  const std::string folder = temp.path().string();

  const Outcome timeline = runProgram({"timeline", "--container", folder, "--now", "1000.5"});
  ASSERT_EQ(timeline.exitCode, 0) << timeline.err;
  EXPECT_EQ(timeline.err, "");
  const json t = json::parse(timeline.out);
  // With the time set to 1000.5, the second entry comes 1560 seconds later at 2560.5 and the
  // reload is asked for 900 seconds after the start, at 1900.5. Both entries carry the same
  // snapshot.
  EXPECT_EQ(t, json({{"entries",
                      {{{"date", 1000.5}, {"snapshot", json::parse(oneSession)}},
                       {{"date", 2560.5}, {"snapshot", json::parse(oneSession)}}}},
                     {"policy", {{"after", 1900.5}}}}));
  // The output has the length of the library's compact dump plus one newline, which leaves no room
  // for spaces between members.
  EXPECT_EQ(timeline.out.size(), t.dump().size() + 1) << "compact, one line";
  EXPECT_EQ(timeline.out.find('\n'), timeline.out.size() - 1) << "compact, one line";

  // A snapshot that can be read wins over --preview: the stored session is printed, not the
  // sample.
  const Outcome snapshot = runProgram({"snapshot", "--container", folder, "--now", "7", "--preview"});
  ASSERT_EQ(snapshot.exitCode, 0);
  EXPECT_EQ(json::parse(snapshot.out), json({{"date", 7.0}, {"snapshot", json::parse(oneSession)}}));

  // A container left out on purpose is no error: the answer is a snapshot without sessions, and
  // exit 0.
  const Outcome empty = runProgram({"snapshot", "--no-container", "--now", "7"});
  ASSERT_EQ(empty.exitCode, 0);
  EXPECT_EQ(json::parse(empty.out), json::parse(R"({"date":7.0,"snapshot":{"sessions":[],"savedAt":-63114076800.0}})"));

  // With nothing to read, --preview falls back to the sample. The placeholder command shows that
  // same sample although its folder holds a snapshot, so the two outputs must match byte for byte.
  const Outcome preview = runProgram({"snapshot", "--no-container", "--now", "7", "--preview"});
  const Outcome placeholder = runProgram({"placeholder", "--container", folder, "--now", "7"});
  ASSERT_EQ(preview.exitCode, 0);
  ASSERT_EQ(placeholder.exitCode, 0);
  EXPECT_EQ(preview.out, placeholder.out) << "both show the sample, made at the same fixed time";
  EXPECT_EQ(json::parse(placeholder.out)["snapshot"]["sessions"].size(), 3u);
}

// One press changes two files: the session in the snapshot gets "pinned", and the id is added to
// the list of presses in the actions file.
TEST(CommandLineTest, PinFlipsThePinAndRecordsThePress) {
  TempFolder temp;
  writeFile(temp / "widget-snapshot.json", oneSession);
  const Outcome pin = runProgram({"pin", "--container", temp.path().string(), "1"});
  ASSERT_EQ(pin.exitCode, 0) << pin.err;
  EXPECT_EQ(pin.out, "");
  // The expected snapshot is the original with one member added, so a press that lost or changed
  // anything else would fail the comparison.
  json expected = json::parse(oneSession);
  expected["sessions"][0]["pinned"] = true;
  EXPECT_EQ(json::parse(*brellan::testing::readFile(temp / "widget-snapshot.json")), expected);
  EXPECT_EQ(json::parse(*brellan::testing::readFile(temp / "widget-actions.json")), json({{"togglePin", {"1"}}}));

  // The "--" ends the options, so "-x" is read as an ID. No session has it, yet the command exits
  // 0 and the id is added after the first one, which shows that presses are kept in order.
  const Outcome dashed = runProgram({"pin", "--container", temp.path().string(), "--", "-x"});
  ASSERT_EQ(dashed.exitCode, 0) << dashed.err;
  EXPECT_EQ(json::parse(*brellan::testing::readFile(temp / "widget-actions.json")), json({{"togglePin", {"1", "-x"}}}));
}

// What went wrong with a press, told in one line each on stderr; exit 1 exactly when the press
// was not recorded. The id is recorded even when no session has it.
struct PinCase {
  const char* name;
  // A plain function pointer, so a row may use a named function or a lambda without captures. It
  // runs before the program does and lays out the folder.
  void (*prepare)(const std::filesystem::path& folder);
  std::vector<std::string> args;  // TEMP: the scratch folder
  int exitCode;
  std::vector<std::string> lines;  // each a piece of one stderr line, in order
};

class PinFailureTest : public ::testing::TestWithParam<PinCase> {};

// Splits stderr into lines and matches them one to one, in order, with the pieces in the row; a
// surplus line fails the test just as a missing one does.
TEST_P(PinFailureTest, OneLinePerFailureAndExitOneWhenNothingWasRecorded) {
  const PinCase& row = GetParam();
  TempFolder temp;
  row.prepare(temp.path());
  std::vector<std::string> args{"pin"};
  for (std::string arg : row.args) args.push_back(arg == "TEMP" ? temp.path().string() : arg);
  const Outcome pin = runProgram(args);
  EXPECT_EQ(pin.exitCode, row.exitCode) << pin.err;
  EXPECT_EQ(pin.out, "");
  std::vector<std::string> lines;
  // Each round takes the text up to the next newline: "a\nb\n" gives "a" and "b". Text after the
  // last newline is not collected, so a message without its line end shows up as a missing line.
  for (std::size_t start = 0, end; (end = pin.err.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(pin.err.substr(start, end - start));
  }
  // A fatal check, because the loop below uses one index for both lists.
  ASSERT_EQ(lines.size(), row.lines.size()) << pin.err;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("brellan-widget: pin: ", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(row.lines[i]), std::string::npos) << lines[i];
  }
}

void nothing(const std::filesystem::path&) {}
void withSnapshot(const std::filesystem::path& folder) { writeFile(folder / "widget-snapshot.json", oneSession); }

// The first three rows exit 0: the snapshot could not be changed, but the press was recorded. In
// the others the record itself fails: there is no container, the lock is a folder, a link or a
// FIFO, or the actions file is a folder. The byte FF cannot occur in UTF-8, so that id is shown as
// U+FFFD, the bytes EF BF BD, and two lines are expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, PinFailureTest,
    ::testing::Values(
        PinCase{"unknownID", withSnapshot, {"--container", "TEMP", "zzz"}, 0,
                {"no session with the id \"zzz\" is in the snapshot"}},
        PinCase{"noSnapshot", nothing, {"--container", "TEMP", "1"}, 0, {"there is no snapshot file"}},
        PinCase{"refusedSnapshot", [](const std::filesystem::path& f) { writeFile(f / "widget-snapshot.json", "{}"); },
                {"--container", "TEMP", "1"}, 0, {"is refused"}},
        PinCase{"noContainer", nothing, {"--no-container", "1"}, 1,
                {"the press was not recorded: the shared container cannot be found"}},
        PinCase{"missingFolder", nothing, {"--container", "TEMP/missing", "1"}, 1, {"missing does not exist"}},
        PinCase{"lockFileIsAFolder",
                [](const std::filesystem::path& f) { std::filesystem::create_directory(f / "widget-files.lock"); },
                {"--container", "TEMP", "1"}, 1, {"not recorded: cannot use the lock file"}},
        PinCase{"lockFileIsASymlink",
                [](const std::filesystem::path& f) { std::filesystem::create_symlink(f / "x", f / "widget-files.lock"); },
                {"--container", "TEMP", "1"}, 1, {"not recorded: cannot use the lock file"}},
        PinCase{"lockFileIsAFifo", [](const std::filesystem::path& f) { mkfifo((f / "widget-files.lock").c_str(), 0600); },
                {"--container", "TEMP", "1"}, 1, {"not recorded: cannot use the lock file"}},
        PinCase{"actionsFileIsAFolder",
                [](const std::filesystem::path& f) {
                  // A good snapshot leaves the actions file as the one thing to complain about, to
                  // match the single expected line.
                  withSnapshot(f);
                  std::filesystem::create_directory(f / "widget-actions.json");
                },
                {"--container", "TEMP", "1"}, 1, {"not recorded: the actions file"}},
        PinCase{"idNotUTF8", withSnapshot, {"--container", "TEMP", "\xFF"}, 1,
                {"no session with the id \"\xEF\xBF\xBD\" is in the snapshot", "the id is not valid UTF-8"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan

namespace brellan {
namespace {

// Memory running out ends a command with one line and exit 1, not an abort. The address space is
// limited to a little more than the program needs to start, and the snapshot needs far more than that.
// (The sanitizers reserve terabytes of address space up front: they cannot run under such a limit.)
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool underSanitizer = true;
#else
// A constant rather than a missing test: the test is compiled in either case and reports itself as
// skipped under a sanitizer.
constexpr bool underSanitizer = false;
#endif

class OutOfMemory : public ::testing::TestWithParam<std::vector<std::string>> {};

// Writes a large but valid snapshot and starts the program through prlimit, which sets the limit
// and then runs the command that follows it.
TEST_P(OutOfMemory, OneLineOnStderrAndExitOne) {
  if (underSanitizer) GTEST_SKIP() << "a sanitizer cannot run under an address-space limit";
  TempFolder temp;
  std::string sessions;
  // Sessions with different ids are added until the text reaches 12 MiB. That is below the 16 MiB
  // used in the read limit test, so the file should not be turned away for its size before memory
  // runs out.
  for (int i = 0; sessions.size() < (12u << 20); ++i) {
    sessions += (i > 0 ? "," : "") + std::string(R"({"id":"s)") + std::to_string(i) +
                R"(","title":"T","repo":"r","status":"working","activity":"a","done":1,"total":2,"updatedAt":5})";
  }
  writeFile(temp / "widget-snapshot.json", R"({"sessions":[)" + sessions + R"(],"savedAt":4})");
  // The limit is 110 MiB, or 115343360 bytes, of address space. It must stay above what the
  // program needs to start and below what a 12 MiB snapshot needs once parsed, so a change in the
  // program's libraries may call for another value.
  std::vector<std::string> args{"--as=" + std::to_string(110u << 20), BRELLAN_WIDGET_PROGRAM};
  for (const std::string& arg : GetParam()) args.push_back(arg == "TEMP" ? temp.path().string() : arg);
  const Outcome outcome = testing::runProgram("/usr/bin/prlimit", args);
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(outcome.err.rfind("brellan-widget: ", 0), 0u) << outcome.err;
}

// The first argument is the subcommand and serves as the test's name, so a subcommand can appear
// in this list once.
INSTANTIATE_TEST_SUITE_P(Commands, OutOfMemory,
                         ::testing::Values(std::vector<std::string>{"snapshot", "--container", "TEMP"},
                                           std::vector<std::string>{"timeline", "--container", "TEMP"},
                                           std::vector<std::string>{"tree", "--container", "TEMP"},
                                           std::vector<std::string>{"render", "--container", "TEMP", "--out",
                                                                    "TEMP/o.png"}),
                         [](const auto& info) { return info.param[0]; });

// `check` prints "ok" or the first reason the widget refuses a file (path, reason, byte), and exits 0
// or 1; render and tree give the same reason for a refused entry.
struct CheckCase {
  const char* name;
  const char* file;  // its name in the scratch folder; tells a snapshot from an actions file
  std::string text;
  int exitCode;
  std::string out;
};

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

// The verdict, good or bad, belongs on stdout, and stderr stays empty even when the file is
// refused.
TEST_P(CheckTest, SaysOkOrTheFirstReason) {
  const CheckCase& row = GetParam();
  TempFolder temp;
  writeFile(temp / row.file, row.text);
  const Outcome check = runProgram({"check", (temp / row.file).string()});
  EXPECT_EQ(check.exitCode, row.exitCode) << check.err;
  EXPECT_EQ(check.out, row.out);
  EXPECT_EQ(check.err, "");
}

// Bytes count from 0 to the start of the value. In {"togglePin":["a",7]} the 7 follows 18
// characters, so it is at byte 18. The file's name picks the rules: names that start with
// widget-actions.json, even with a suffix, are checked as actions files, while any-name.json is
// checked as a snapshot and so lacks "sessions".
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckTest,
    ::testing::Values(
        CheckCase{"validSnapshot", "widget-snapshot.json", oneSession, 0, "ok\n"},
        CheckCase{"doneAString", "widget-snapshot.json",
                  R"({"sessions":[{"id":"1","title":"T","repo":"r","status":"s","activity":"a","done":"1","total":2,)"
                  R"("updatedAt":5}],"savedAt":4})",
                  1, "sessions[0].done: expected an integer, found a string (at byte 81)\n"},
        CheckCase{"emptyObject", "any-name.json", "{}", 1, "sessions: missing (at byte 0)\n"},
        CheckCase{"validActions", "widget-actions.json", R"({"togglePin":["a"]})", 0, "ok\n"},
        CheckCase{"actionsWithANumber", "widget-actions.json", R"({"togglePin":["a",7]})", 1,
                  "togglePin[1]: expected a string, found an integer (at byte 18)\n"},
        CheckCase{"movedAsideActions", "widget-actions.json.unreadable-20261218T210512Z",
                  "\xEF\xBB\xBF{\"togglePin\":[]}", 1, "(top level): starts with a byte-order mark (at byte 0)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a path, both files of the container are checked. A missing snapshot gives exit 1, but a
// missing actions file is a normal state, so the folder is in order as soon as a valid snapshot is
// there.
TEST(CheckTest, DefaultsToTheContainersFiles) {
  TempFolder temp;
  const std::string folder = temp.path().string();
  const Outcome empty = runProgram({"check", "--container", folder});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_EQ(empty.out, folder + "/widget-snapshot.json: no such file\n" + folder +
                           "/widget-actions.json: ok (no file yet: the first press creates it)\n");
  writeFile(temp / "widget-snapshot.json", oneSession);
  const Outcome valid = runProgram({"check", "--container", folder});
  EXPECT_EQ(valid.exitCode, 0) << valid.out;
}

TEST(CheckTest, RenderAndTreeGiveTheSameReasonForARefusedEntry) {
  const std::string entry =
      R"({"date":1,"snapshot":{"sessions":[{"id":"1","title":"T","repo":"r","status":"s","activity":"a",)"
      R"("done":"1","total":2,"updatedAt":5}],"savedAt":4}})";
  // The byte is worked out from the text: the position of the "done" member plus 7, the length of
  // "done": with its quotes and colon, is where the wrong value starts. It counts from the start
  // of the entry, and the path gains the prefix "snapshot." accordingly.
  const std::string reason = "snapshot.sessions[0].done: expected an integer, found a string (at byte " +
                             std::to_string(entry.find(R"("done":"1")") + 7) + ")";
  TempFolder temp;
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"tree", "--entry", "-"}, {"render", "--entry", "-", "--out", (temp / "x.png").string()}}) {
    // The "-" after --entry stands for standard input, which is why this goes past the wrapper and
    // hands the entry over as the third argument. The exit code is 2 here, where `check` gives 1.
    const Outcome refused = testing::runProgram(BRELLAN_WIDGET_PROGRAM, args, entry);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find(reason), std::string::npos) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1);
  }
}

// `render --out` replaces the image whole, and follows a link only into a folder of the user's own.
struct RenderOutCase {
  const char* name;
  // Makes what lies at --out; returns the file that must keep its old bytes, or an empty path.
  std::string (*prepare)(const std::filesystem::path& temp, std::filesystem::path& out);
  bool sizeLimited;  // run under a file size limit far below the image's size
  int exitCode;
  const char* mentions;  // in stderr; null: nothing said
};

const RenderOutCase renderOutCases[] = {
    {"AFullDiskLeavesTheOldImageWhole",
     [](const std::filesystem::path& temp, std::filesystem::path& out) {
       // The old image is a few known bytes, so any partial write to it would show in the
       // comparison afterwards.
       out = temp / "widget.png";
       writeFile(out, "the old image");
       return out.string();
     },
     true, 1, "cannot write"},
    {"ALinkIntoAFolderOfAnotherUserIsRefused",
     [](const std::filesystem::path& temp, std::filesystem::path& out) {
       const auto theirs = temp / "theirs";
       std::filesystem::create_directories(theirs);
       writeFile(theirs / "target.png", "their file");
       // Giving a folder away needs root. Without that right the row returns the word "skip",
       // which the test turns into a skipped test.
       if (::chown(theirs.c_str(), 65534, 65534) != 0) return std::string("skip");
       out = temp / "widget.png";
       std::filesystem::create_symlink(theirs / "target.png", out);
       return (theirs / "target.png").string();
     },
     false, 1, "symbolic link"},
    {"ALinkIntoAFolderOfTheUsersOwnWritesItsTarget",
     [](const std::filesystem::path& temp, std::filesystem::path& out) {
       std::filesystem::create_directories(temp / "mine");
       out = temp / "widget.png";
       // The link's target does not exist yet, so there are no old bytes to keep and the returned
       // path is empty. The program must create the target through the link.
       std::filesystem::create_symlink(temp / "mine" / "target.png", out);
       return std::string();
     },
     false, 0, nullptr},
};

class RenderOut : public ::testing::TestWithParam<RenderOutCase> {};

// Each row prepares the output path, then the test renders to it and checks the old file, the link
// and the folder for leftovers.
TEST_P(RenderOut, ReplacesTheImageWholeAndFollowsALinkOnlyIntoTheUsersOwnFolder) {
  const RenderOutCase& c = GetParam();
  TempFolder temp;
  std::filesystem::path out;
  const std::string kept = c.prepare(temp.path(), out);
  if (kept == "skip") GTEST_SKIP() << "cannot give a folder to another user here (not root)";
  // Read before the program runs, as the comparison below needs the old bytes. Without a file to
  // keep, this stays empty.
  const std::optional<std::string> before = kept.empty() ? std::nullopt : testing::readFile(kept);
  // The shell sets the file size limit for itself, and exec then replaces it with the program,
  // which keeps the limit. Writing past it raises SIGXFSZ, which by default kills a process, yet
  // the row expects an ordinary exit 1 with a message. The paths are put in single quotes, so they
  // must not contain one.
  const std::string command = std::string(c.sizeLimited ? "ulimit -f 1; " : "") + "exec '" + BRELLAN_WIDGET_PROGRAM +
                              "' render --preview --family large --out '" + out.string() + "'";
  const Outcome rendered = testing::runProgram("/bin/sh", {"-c", command});
  EXPECT_EQ(rendered.exitCode, c.exitCode) << rendered.err;
  if (c.mentions != nullptr) {
    EXPECT_NE(rendered.err.find(c.mentions), std::string::npos) << rendered.err;
    EXPECT_EQ(std::count(rendered.err.begin(), rendered.err.end(), '\n'), 1) << rendered.err;
  }
  if (!kept.empty()) {
    EXPECT_EQ(testing::readFile(kept), before) << "the old file was changed";
  }
  // One row expects success, and the path of its target is written out below; another successful
  // row would need its own path here.
  if (c.exitCode == 0) {
    EXPECT_TRUE(std::filesystem::is_symlink(out)) << "the link was replaced";
    const auto image = testing::readFile(temp.path() / "mine" / "target.png");
    ASSERT_TRUE(image.has_value());
    // A PNG file begins with the byte 89 and the letters PNG, which is enough to tell that an
    // image was written through the link.
    EXPECT_EQ(image->substr(0, 4), "\x89PNG");
  }
  // The search goes into subfolders because an unfinished file could be left beside the link or
  // beside its target. It applies to failed runs as well.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderOut, ::testing::ValuesIn(renderOutCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan
