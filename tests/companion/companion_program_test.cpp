// brellan-companion run as a user runs it: its command line, `once` and `list`, access to a
// folder it may not read, and `run` following a writer that appends events, adds and removes
// sessions, kills a process and presses pins.

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "companion/copilot/format_drift.h"
#include "companion/core/pin_state.h"
#include "model/actions_json.h"
#include "store/actions_file.h"
#include "tests/companion/copilot_fixture.h"
#include "tests/companion/snapshot_watch.h"
#include "tests/reliability/child_process.h"
#include "tests/support/program_run.h"

namespace brellan::companion {
namespace {

using namespace fixture;
using testing::Outcome;

// Keeps the pin state of every run inside the test's folder.
class CompanionProgram : public ::testing::Test {
 protected:
  // Set in the test's own process, so that the programs it starts inherit it. pinFile() spells out
  // the same place: the two must change together.
  void SetUp() override { ::setenv("XDG_STATE_HOME", (state_ / "state").c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

  // Passes the arguments on as they are; a test that needs the fixture's folders wraps them in
  // folders() first.
  Outcome companion(std::vector<std::string> args) { return testing::runProgram(BRELLAN_COMPANION_PROGRAM, std::move(args)); }
  // The folder options go after the given arguments, so the subcommand stays first.
  std::vector<std::string> folders(std::vector<std::string> args) const {
    args.insert(args.end(), {"--copilot-home", home_.home().string(), "--container", container_.string()});
    return args;
  }
  std::filesystem::path pinFile() const { return state_ / "state" / "brellan-companion" / "pins.json"; }

  CopilotHome home_;
  testing::TempFolder state_;
  // Must stay below state_, which its initialiser reads: members are set up in the order they are
  // declared. Only the path is made here; a test that needs something in the folder before the
  // program runs creates it.
  std::filesystem::path container_ = state_ / "container";
};

TEST_F(CompanionProgram, ABadArgumentIsOneLineOnStderrAndExitTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // Beside plain text and missing values, the list holds values that C's number parsing takes
  // without complaint: `nan`, a negative number and 1e300. A check that only asks whether the text
  // parses would let them through. An empty path is refused as well, not read as the current
  // folder.
  const Case cases[] = {
      {{}, "subcommand"},
      {{"frobnicate"}, "frobnicate"},
      {{"run", "--bogus"}, "--bogus"},
      {{"once", "--now", "soon"}, "--now"},
      {{"list", "--now", "nan"}, "--now"},
      {{"list", "--recent", "-3"}, "--recent"},
      {{"list", "--now", "@"}, "--now"},
      {{"list", "--now", "@1e300"}, "--now"},
      {{"list", "--recent"}, "--recent"},
      {{"once", "--container", ""}, "--container"},
      {{"run", "--copilot-home", ""}, "--copilot-home"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = companion(c.args);
    EXPECT_EQ(outcome.exitCode, 2) << c.mentions;
    EXPECT_EQ(outcome.out, "") << c.mentions;
    // One newline in all: a usage text printed after the message would fail here.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_NE(outcome.err.find(c.mentions), std::string::npos) << outcome.err;
  }
  const Outcome version = companion({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // rfind with position 0 tests only the start of the text, so this asks for a prefix without
  // searching the rest.
  EXPECT_EQ(version.out.rfind("brellan-companion ", 0), 0u) << version.out;
}

TEST_F(CompanionProgram, EveryHelpNamesItsFoldersAndEndsWithAnExampleAndNowTakesAUnixTime) {
  ::setenv("COPILOT_HOME", home_.home().c_str(), 1);
  // COPILOT_HOME points at the fixture, which makes the "(here: ...)" folder in the help a known
  // one. The first list spells out its type because the loop's element type is deduced from it;
  // the bare braces after it give none.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"run", "--help"}, {"once", "--help"},
                                             {"list", "--help"}, {"open", "--help"}}) {
    const Outcome help = companion(args);
    EXPECT_EQ(help.exitCode, 0) << args[0];
    EXPECT_EQ(help.out.find(":DIR"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("S:S"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("(here: " + home_.home().string() + ")"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Writes the shared container"), std::string::npos) << help.out;
    // Cuts the newlines at the end, then keeps what follows the last one left: "a\nb\n\n" becomes
    // "a\nb", then "b". With an empty output both searches give npos, and npos + 1 is 0, so the
    // result is an empty string and the check below fails without an exception.
    std::string last = help.out.substr(0, help.out.find_last_not_of('\n') + 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_EQ(last.rfind("Example: brellan-companion ", 0), 0u) << help.out;
  }
  ::unsetenv("COPILOT_HOME");
  // The program's own line names every agent it follows.
  const std::string helpText = companion({"--help"}).out;
  // Only the text up to the first newline counts: an agent named further down, at an option for
  // instance, does not satisfy the check.
  const std::string summary = helpText.substr(0, helpText.find('\n'));
  for (const char* agent : {"Copilot CLI", "Claude Code", "Codex CLI", "Gemini CLI"}) {
    EXPECT_NE(summary.find(agent), std::string::npos) << summary;
  }
  // 2026-06-24T10:00:00Z as a Unix time.
  const Outcome listed = companion(folders({"list", "--now", "@1782295200"}));
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const auto printed = decodeSnapshot(listed.out);
  ASSERT_TRUE(printed.has_value()) << listed.out;
  // The snapshot counts from 2001-01-01, which is 978307200 in Unix time: 1782295200 - 978307200 =
  // 803988000, the fixture's defaultInstant. Without the "@" the number is taken as seconds since
  // 2001, as the other tests pass it.
  EXPECT_EQ(printed->savedAt.secondsSinceReferenceDate, defaultInstant);
}

TEST_F(CompanionProgram, ASessionOfANewerCLIThanTheTestedOneIsSaidOnceOnStderr) {
  idleSession(home_, "tested");
  // A session.start line that differs from run to run only in its version, the field the warning
  // is drawn from.
  const auto written = [](const std::string& version) {
    return eventLine("session.start", {{"sessionId", "s"}, {"copilotVersion", version}, {"context", {{"cwd", "/src/a"}}}},
                     defaultTimestamp);
  };
  // Versions at or below the tested one must leave stderr empty, not merely free of this warning.
  home_.session("older").writeLog({written("1.0.63")});
  const Outcome quiet = companion(folders({"list"}));
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");

  // Three more sessions, one warning: it names the highest version, 99.10.0-2, since 10 is more
  // than 1 in the second number. "next" is no version and must neither be named nor stop the
  // comparison.
  home_.session("newer").writeLog({written("99.1.0")});
  home_.session("newest").writeLog({written("99.10.0-2")});
  home_.session("nonsense").writeLog({written("next")});
  // Each command is a process of its own and both must warn: having warned in one run does not
  // silence the next.
  for (const char* command : {"list", "once"}) {
    const Outcome warned = companion(folders({command}));
    ASSERT_EQ(warned.exitCode, 0) << warned.err;
    EXPECT_EQ(std::count(warned.err.begin(), warned.err.end(), '\n'), 1) << warned.err;
    EXPECT_NE(warned.err.find("Copilot CLI 99.10.0-2, newer than " + std::string(newestTestedCopilotVersion())),
              std::string::npos)
        << warned.err;
  }
}

TEST_F(CompanionProgram, ListExplainTellsTheFileAndLineOfEachField) {
  const SessionFolder waiting = home_.session("waiting");
  waiting.writeLog({sessionStart(), userMessage("Fix the login"), turnStart(),
                    toolStart("c1", "bash", {{"command", "npm test"}, {"description", "Run the tests"}}),
                    permissionRequested("p1", {{"kind", "shell"}, {"fullCommandText", "npm test"}})});
  waiting.writeWorkspace("name: Login fix\n");
  waiting.writeTodos({"done", "pending"});
  const Outcome explained = companion(folders({"list", "--explain"}));
  ASSERT_EQ(explained.exitCode, 0) << explained.err;
  const std::string& text = explained.out;
  // Whether the source is told among the lines under that field, before the next field's.
  const auto after = [&](const std::string& field, const std::string& source) {
    // A field starts after exactly two spaces and ends at a space, so a longer name with the same
    // beginning is not taken for it.
    const auto at = text.find("\n  " + field + " ");
    if (at == std::string::npos) return false;
    auto end = at + 1;
    // Source lines are indented deeper than fields. `end` is at a newline, so end + 3 is the
    // character after two spaces: a third space there means another line of the same field, and
    // the search goes on. It stops at the next field, or at npos when this is the last one.
    do {
      end = text.find("\n  ", end + 1);
    } while (end != std::string::npos && end + 3 < text.size() && text[end + 3] == ' ');
    // Only the first match from the field on is looked at, and it must lie before `end`: the same
    // source told under a later field does not count.
    const auto found = text.find(source, at);
    return found != std::string::npos && found < end;
  };
  EXPECT_TRUE(after("title", "<- workspace.yaml: name")) << text;
  EXPECT_TRUE(after("repo", "<- events.jsonl line 1: context.repository")) << text;
  // The lock file carries this test's pid because home_.session() makes a live session unless told
  // otherwise, and this process does run.
  EXPECT_TRUE(after("status", "<- inuse." + std::to_string(::getpid()) + ".lock: its process runs")) << text;
  EXPECT_TRUE(after("status", "<- events.jsonl line 5: permission.requested")) << text;
  EXPECT_TRUE(after("question", "<- events.jsonl line 5")) << text;
  EXPECT_TRUE(after("activity", "<- events.jsonl line 4: the running tool call")) << text;
  EXPECT_TRUE(after("total", "<- session.db")) << text;
  EXPECT_TRUE(after("updatedAt", "<- events.jsonl line 5")) << text;
}

// A row of an agent whose source keeps no place per field is still shown, with its fields, beside
// the Copilot rows that are traced; no row at all is said, not left as an empty output.
TEST_F(CompanionProgram, ListExplainShowsEveryAgentsRows) {
  // With no row at all it says so, naming the window of closed sessions.
  const Outcome none = companion(folders({"list", "--agents", "copilot", "--explain", "--recent", "2"}));
  // An empty list is a valid answer, so the exit code stays 0 and the explanation goes to stdout.
  ASSERT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out.rfind("No session is listed", 0), 0u) << none.out;
  EXPECT_NE(none.out.find("within 2 hours (--recent)"), std::string::npos) << none.out;

  idleSession(home_, "copilot-one");
  testing::TempFolder claude;
  const nlohmann::json prompt{{"type", "user"},          {"message", {{"role", "user"}, {"content", "Run the tests"}}},
                              {"timestamp", defaultTimestamp}, {"cwd", "/src/api"},
                              {"sessionId", "s1"},       {"isSidechain", false},
                              {"entrypoint", "cli"}};
  // Claude Code names a project's folder after its working directory with the slashes turned into
  // dashes: /src/api, the cwd of the line above, becomes -src-api.
  std::filesystem::create_directories(claude / "projects" / "-src-api");
  testing::writeFile(claude / "projects" / "-src-api" / "s1.jsonl", prompt.dump() + "\n");
  // Both sessions are dated defaultTimestamp. A --now one minute later fixes their age, so the
  // rows do not depend on the day the test runs.
  const std::vector<std::string> args =
      folders({"list", "--agents", "copilot,claude-code", "--claude-home", claude.path().string(), "--now",
               std::to_string(defaultInstant + 60)});
  const Outcome listed = companion(args);
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  // Both rows must be in the plain list first; a row absent from the explained output is then the
  // fault of --explain and not of the fixture.
  ASSERT_EQ(decodeSnapshot(listed.out)->sessions.size(), 2u) << listed.out;
  std::vector<std::string> explainArgs = args;
  explainArgs.push_back("--explain");
  const Outcome explained = companion(explainArgs);
  ASSERT_EQ(explained.exitCode, 0) << explained.err;
  EXPECT_NE(explained.out.find("copilot-one  ("), std::string::npos) << explained.out;
  EXPECT_NE(explained.out.find("s1  (Claude Code: "), std::string::npos) << explained.out;
  EXPECT_NE(explained.out.find("  title      \"Run the tests\""), std::string::npos) << explained.out;
}

TEST(FormatDrift, VersionsAreOrderedByTheirNumbers) {
  struct Case {
    const char* version;
    const char* than;
    bool newer;
  };
  // Numbers are compared one by one, not as text: 102 is more than 63 although "1" sorts before
  // "6", and 1.1 beats 1.0.999 at the second number. A suffix after "-" adds nothing, so 1.0.64-1
  // is not newer than 1.0.64. Text with an empty or non-numeric part is never newer: "1.0." loses
  // even to 0.9.
  const Case cases[] = {{"1.0.102", "1.0.63", true}, {"1.0.63", "1.0.102", false}, {"1.0.102", "1.0.102", false},
                        {"1.1", "1.0.999", true},    {"2.0.0-1", "1.9.9", true},   {"1.0.64-1", "1.0.64", false},
                        {"", "1.0.0", false},        {"1.0.x", "1.0.0", false},    {"1..2", "1.0.0", false},
                        {"1.0.", "0.9", false}};
  for (const Case& c : cases) EXPECT_EQ(isNewerVersion(c.version, c.than), c.newer) << c.version << " vs " << c.than;
  // The tested version itself is no drift, and a log that names no version gives no ground for a
  // warning.
  EXPECT_FALSE(formatDriftWarning(newestTestedCopilotVersion()).has_value());
  EXPECT_FALSE(formatDriftWarning("").has_value());
}

TEST_F(CompanionProgram, ListPrintsWhatOnceWrites) {
  // beta is nine seconds newer than alpha, so alpha in first place below is the work of its pin.
  idleSession(home_, "alpha", "2026-06-24T10:00:00.000Z");
  idleSession(home_, "beta", "2026-06-24T10:00:09.000Z");
  // Closed four days, 96 hours, before --now: outside the default window, inside the 200 hours
  // asked for at the end.
  home_.session("old-closed", false).writeLog({sessionStart("o/old", "", "", "2026-06-20T10:00:00.000Z")});
  std::filesystem::create_directories(container_);
  // A press that waits for a companion: it is in the file before any run, so both commands meet
  // it.
  testing::writeFile(container_ / actionsFileName, R"({"togglePin":["alpha"]})");
  // One fixed time for both commands. With the real clock savedAt would differ between them and
  // the whole snapshots could not be compared.
  const std::string now = std::to_string(defaultInstant + 60);

  const Outcome listed = companion(folders({"list", "--now", now}));
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(testing::folderEntries(container_), std::vector<std::string>{actionsFileName}) << "list writes nothing";
  // With the press still in its file and no pin state made, the `once` below starts from the same
  // state that `list` saw.
  EXPECT_FALSE(std::filesystem::exists(pinFile()));
  const auto printed = decodeSnapshot(listed.out);
  ASSERT_TRUE(printed.has_value()) << listed.out;
  ASSERT_EQ(printed->sessions.size(), 2u) << "the closed session is older than the recent window";
  EXPECT_EQ(printed->sessions[0].id, "alpha") << "the pending press already counts";
  EXPECT_EQ(printed->sessions[0].pinned, true);
  EXPECT_EQ(printed->savedAt.secondsSinceReferenceDate, defaultInstant + 60);

  const Outcome once = companion(folders({"once", "--now", now}));
  ASSERT_EQ(once.exitCode, 0) << once.err;
  SnapshotWatch watch(container_);
  // Compares the optionals themselves: `printed` is known to hold a value, so a snapshot that is
  // missing or unreadable fails here too.
  EXPECT_EQ(watch.current(), printed);
  // The press has moved from the actions file into the pin state. It is a toggle: left in the
  // file, the next run would apply it again and take the pin away.
  EXPECT_TRUE(decodeActions(testing::readFile(container_ / actionsFileName).value())->togglePin.empty());
  EXPECT_EQ(loadPinState(pinFile()).pinned, std::set<std::string>{"alpha"});

  // A wider window lists the closed session too; a second `once` keeps the pin.
  const Outcome wide = companion(folders({"once", "--now", now, "--recent", "200"}));
  ASSERT_EQ(wide.exitCode, 0) << wide.err;
  const auto snapshot = watch.current();
  ASSERT_TRUE(snapshot.has_value());
  ASSERT_EQ(snapshot->sessions.size(), 3u);
  EXPECT_EQ(snapshot->sessions[0].pinned, true);
  EXPECT_EQ(snapshot->sessions[2].status.keyword(), "closed");
}

TEST_F(CompanionProgram, ASnapshotThatCannotBeWrittenIsOneLineThatSaysWhyAndExitOne) {
  idleSession(home_, "alpha");
  // A folder in the snapshot's place: the new file cannot be renamed over it.
  std::filesystem::create_directories(container_ / snapshotFileName / "inside");
  const Outcome once = companion(folders({"once"}));
  EXPECT_EQ(once.exitCode, 1);
  // Renaming a file onto a directory fails with EISDIR for every user. A folder without write
  // permission would not do, since root may write there and the test may run as root.
  const std::string expected = "brellan-companion: the snapshot could not be written to the shared container: cannot write " +
                               (container_ / snapshotFileName).string() + ": " + std::strerror(EISDIR) + "\n";
  EXPECT_NE(once.err.find(expected), std::string::npos) << once.err;
}

TEST_F(CompanionProgram, CopilotsFolderIsNeverChanged) {
  const SessionFolder session = idleSession(home_, "alpha");
  // With a database to read, a reader that left a journal or another side file next to it would
  // show up in the listing.
  session.writeTodos({"done", "pending"});
  session.writeWorkspace("name: Title\n");
  // One string of every path below the home with its size, 0 for what is not a regular file. It
  // tells of entries added, removed or resized; contents are not read.
  const auto fingerprint = [&] {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.home())) {
      all += entry.path().string() + ":" + std::to_string(entry.is_regular_file() ? entry.file_size() : 0) + ";";
    }
    return all;
  };
  const std::string before = fingerprint();
  ASSERT_EQ(companion(folders({"once"})).exitCode, 0);
  EXPECT_EQ(fingerprint(), before);
}

// Runs the program as the unprivileged user "nobody" (when the tests run as root), printing stdout.
Outcome runUnprivileged(const std::vector<std::string>& args, std::string& skipReason) {
  // Any user but root is already bound by the folders' permissions, so the program runs directly.
  // Root would read the locked folders and has to step down first.
  if (::geteuid() != 0) return testing::runProgram(BRELLAN_COMPANION_PROGRAM, args);
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    // The user is changed last: after setuid the process no longer has the right to change its
    // groups. 77 tells the parent that the switch was refused, apart from the 127 of a failed
    // exec.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
    // execv wants a null-terminated array of char*, with the program's own path first. The
    // pointers lead into `args`, which stays alive until the exec replaces the process.
    std::vector<char*> argv{const_cast<char*>(BRELLAN_COMPANION_PROGRAM)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  Outcome outcome;
  char buffer[4096];
  // Reads to the end before waiting: a child whose output fills the pipe would block on its write
  // and never exit. The end comes only because the parent has closed its own copy of the write
  // side.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) outcome.out.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal has no exit code and is told as -1, which no caller takes for
  // success.
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (outcome.exitCode == 77) skipReason = "cannot switch to the user nobody";
  return outcome;
}

TEST_F(CompanionProgram, AFolderThatCannotBeReadNeedsAccessOrIsSkipped) {
  idleSession(home_, "readable");
  idleSession(home_, "locked-away");
  // The test folders must be reachable by the unprivileged user, down to the Copilot folder.
  for (auto folder = home_.home().parent_path(); folder != folder.root_path() && folder != "/tmp"; folder = folder.parent_path()) {
    // Adds the two bits and leaves the others as they were. The walk stops at /tmp or the root,
    // which are not the test's to change.
    std::filesystem::permissions(folder, std::filesystem::perms::others_exec | std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
  }
  std::filesystem::permissions(home_.home(), std::filesystem::perms(0755));
  std::filesystem::permissions(home_.sessionState(), std::filesystem::perms(0755));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.sessionState())) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms(entry.is_directory() ? 0755 : 0644));
  }
  // Has to come after the loop above, which would open this folder again. It is now the only one
  // the program may not enter.
  std::filesystem::permissions(home_.sessionState() / "locked-away", std::filesystem::perms::none);
  std::string skip;
  // `list` writes nothing, so a container that does not exist is no obstacle, and the unprivileged
  // user needs no access to the test's own.
  const std::vector<std::string> args{"list", "--copilot-home", home_.home().string(), "--container", "/nonexistent"};
  const Outcome partly = runUnprivileged(args, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(partly.exitCode, 0);
  const auto some = decodeSnapshot(partly.out);
  ASSERT_TRUE(some.has_value()) << partly.out;
  // Its lock file names this test's pid, alive, which the unprivileged user may not signal: still alive.
  ASSERT_EQ(some->sessions.size(), 1u) << partly.out;
  EXPECT_EQ(some->sessions[0].id, "readable");
  // One locked session is left out without a notice; needsAccess is kept for the case below, where
  // the folder of all sessions is closed.
  EXPECT_EQ(some->needsAccess, std::nullopt);

  std::filesystem::permissions(home_.sessionState(), std::filesystem::perms::none);
  const Outcome denied = runUnprivileged(args, skip);
  // Missing access is told inside the snapshot, for the widget to show, and not by the exit code.
  ASSERT_EQ(denied.exitCode, 0);
  const auto none = decodeSnapshot(denied.out);
  ASSERT_TRUE(none.has_value()) << denied.out;
  EXPECT_TRUE(none->sessions.empty());
  EXPECT_EQ(none->needsAccess, true);
  // The outer folder first: without search permission on it, an ordinary user could not reach the
  // inner one to change it. Both are opened again so that the fixture can be deleted.
  std::filesystem::permissions(home_.sessionState(), std::filesystem::perms::owner_all);
  std::filesystem::permissions(home_.sessionState() / "locked-away", std::filesystem::perms::owner_all);
}

TEST_F(CompanionProgram, RunFollowsAppendsNewAndRemovedSessionsDeadProcessesAndPresses) {
  idleSession(home_, "alpha");
  // In place before the program starts, so that its first snapshot falls within the watch.
  SnapshotWatch watch(container_);
  const reliability::RunningProgram run =
      reliability::startProgram({BRELLAN_COMPANION_PROGRAM, "run", "--copilot-home", home_.home().string(), "--container",
                                 container_.string(), "--recent", "100000",  // the fixture's sessions are old
                                 "--no-notify"});  // its session's wait is not the desktop's business
  // A failed ASSERT leaves the test at once; this then ends the program, which would otherwise run
  // on. release() below comes after the program has been waited for, when its pid may belong to
  // another process.
  reliability::KillGroupOnExit stop(run.pid);
  const auto statusOf = [](const char* id, const char* status) {
    // Captures by value, because the returned function is used after statusOf has ended. A row
    // that is not there yet counts as "not yet", so the wait goes on.
    return [=](const WidgetSnapshot& snapshot) {
      const auto* row = rowIn(snapshot, id);
      return row != nullptr && row->status.keyword() == status;
    };
  };
  ASSERT_TRUE(watch.waitFor(statusOf("alpha", "idle")));

  // An appended prompt and permission request.
  SessionFolder alpha(home_.sessionState() / "alpha");
  alpha.appendLog({userMessage("next"), permissionRequested("p1", {{"kind", "shell"}, {"fullCommandText", "make"}})});
  const auto asking = watch.waitFor(statusOf("alpha", "needsInput"));
  ASSERT_TRUE(asking);
  EXPECT_EQ(rowIn(*asking, "alpha")->question, "Allow make?");

  // A new session, held by a process of its own; then that process is killed.
  const pid_t holder = ::fork();
  // The child and the parent both set the child's process group: whichever runs first, the group
  // exists before KillGroupOnExit may need it. The child then only sleeps, as the living owner of
  // a lock.
  if (holder == 0) {
    ::setpgid(0, 0);
    ::pause();
    ::_exit(0);
  }
  ::setpgid(holder, holder);
  reliability::KillGroupOnExit stopHolder(holder);  // also when an assertion fails on the way

  // Without the lock of this test's process, which outlives the holder and would keep the session
  // open after the kill.
  const SessionFolder beta = home_.session("beta", false);
  beta.writeLog({sessionStart(), userMessage("work")});
  beta.addLock(holder);
  ASSERT_TRUE(watch.waitFor(statusOf("beta", "working")));
  ::kill(holder, SIGKILL);
  // The holder is reaped only after this wait, so until then it is a zombie that still answers
  // kill(pid, 0). The companion has to take it for ended all the same, with its lock file still in
  // place.
  ASSERT_TRUE(watch.waitFor(statusOf("beta", "closed"))) << "a killed process is noticed without a change of files";
  ::waitpid(holder, nullptr, 0);
  stopHolder.release();

  // A press from the widget is drained and pins the session.
  recordPinToggle(foundation::FixedContainer(container_), "beta");
  const auto pinned = watch.waitFor([](const WidgetSnapshot& snapshot) {
    const auto* row = rowIn(snapshot, "beta");
    return row != nullptr && row->pinned == true;
  });
  ASSERT_TRUE(pinned);
  // beta is closed by now and still comes first: a pin outranks the status.
  EXPECT_EQ(pinned->sessions[0].id, "beta");
  // By the time the pinned row is on disk the press is gone from its file, so it cannot be applied
  // a second time.
  EXPECT_TRUE(decodeActions(testing::readFile(container_ / actionsFileName).value())->togglePin.empty());

  // A removed session leaves the list.
  std::filesystem::remove_all(alpha.path());
  ASSERT_TRUE(watch.waitFor([](const WidgetSnapshot& snapshot) { return rowIn(snapshot, "alpha") == nullptr; }));

  ::kill(run.pid, SIGTERM);
  const reliability::ChildOutcome ended = reliability::finishProgram(run, 30);
  stop.release();
  // Ended by its own exit and not by the signal: SIGTERM is caught and answered with code 0.
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.exitCode, 0);
}

}  // namespace
}  // namespace brellan::companion
