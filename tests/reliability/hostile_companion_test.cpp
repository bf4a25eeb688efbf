// Hostile inputs of brellan-companion, through the real program: its pin state and the folder it
// lives in, workspace files, lock files, logs, the limit of inotify watches, and the signals a desktop
// sends (the session databases have a file of their own, hostile_database_test.cpp).
// Every row has a bound on time (the watchdog) and on memory (the program's peak), and says what
// the program must make of its input: the snapshot it writes, what it says, what it leaves alone.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/actions_json.h"
#include "model/snapshot_json.h"
#include "store/shared_files.h"
#include "tests/companion/copilot_fixture.h"
#include "tests/companion/snapshot_watch.h"
#include "tests/reliability/companion_folders.h"
#include "tests/reliability/companion_run.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability {
namespace {

using namespace hostile_companion;

// ---- The pin state and its folder ----

struct StateRow {
  // Becomes the suffix of the test's name through the generator at INSTANTIATE_TEST_SUITE_P, so it
  // must be unique in the table and hold only letters, digits and underscores.
  const char* name;
  // Sets the state folder and the presses up; may change the launch's environment.
  std::function<void(Folders&, std::map<std::string, std::string>& environment)> setUp;
  // Checked after `once` (and whatever the row runs after it).
  std::function<void(Folders&, const CompanionOutcome& once)> check;
  long peakMegabytes;  // bound on `once`'s peak, plain build
};

// Appends to `ids` and leaves what is already there in front; the result is in `ids`, not in the
// returned string. Counting from 1000000 keeps the ids at one length: 600000 of them run from
// pressed-1000000 to pressed-1599999.
std::string manyIDs(std::size_t count, std::vector<std::string>& ids) {
  for (std::size_t i = 0; i < count; ++i) ids.push_back("pressed-" + std::to_string(1000000 + i));
  return {};
}

const StateRow stateRows[] = {
    {"SixHundredThousandPressedIdsKeepTheRealPins",
     [](Folders& folders, auto&) {
       // "a" is a session that the snapshot lists, while the pressed- ids match no session, so
       // just "a" can show up as a pin.
       std::vector<std::string> ids{"a"};
       manyIDs(600000, ids);
       folders.press(ids);
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 0) << describe(once);
       // 600000 ids of 15 characters are 9 million bytes before any quotes or commas, so a file
       // below 1 MiB cannot have kept them all.
       EXPECT_LT(fs::file_size(folders.pinFile), 1u << 20) << "the pin state follows the presses' size";
       // The next drain reads the state the first one saved, and keeps its real pin.
       folders.press({"b"});
       const CompanionOutcome next = folders.run("once");
       EXPECT_EQ(next.exitCode, 0) << describe(next);
       EXPECT_EQ(folders.pinnedInSnapshot(), (std::set<std::string>{"a", "b"}));
     },
     200},
    {"StateHomeIsAFileFailsTheDrainAloudAndKeepsThePress",
     [](Folders& folders, auto&) {
       // A plain file where a folder is expected makes creating anything beneath it fail, even for
       // root, which removing permissions would not do.
       writeBytes(folders.stateHome, "a file, not a folder");
       folders.press({"a"});
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 1) << describe(once);
       EXPECT_EQ(linesOf(once.err).size(), 1u) << once.err;
       EXPECT_NE(once.err.find("pin"), std::string::npos) << once.err;
       // A failed save must not cost the user the press: it shows in this snapshot, and it stays
       // pending so that a later drain can still save it.
       EXPECT_EQ(folders.pinnedInSnapshot(), std::set<std::string>{"a"}) << "the snapshot took the press back";
       EXPECT_EQ(folders.pendingPresses(), std::vector<std::string>{"a"}) << "an unsaved press was dropped";
     },
     100},
    {"UndecodableStateIsMovedAsideWhole",
     [](Folders& folders, auto&) {
       fs::create_directories(folders.pinFile.parent_path());
       // The text stops before its closing brackets, so it is not valid JSON. The folder is
       // created by hand because no run has made it yet.
       writeBytes(folders.pinFile, "{\"pinned\": [\"a\"");
       folders.press({"b"});
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 0) << describe(once);
       EXPECT_EQ(linesOf(once.err).size(), 1u) << "the state was replaced in silence: " << once.err;
       std::vector<std::string> aside;
       for (const auto& entry : fs::directory_iterator(folders.pinFile.parent_path())) {
         // rfind with position 0 can match only at the start of the name, so this is a prefix
         // test; whatever follows the prefix is left open.
         if (entry.path().filename().string().rfind("pins.json.unreadable-", 0) == 0) aside.push_back(entry.path());
       }
       // Must be an ASSERT, since the next line reads aside[0]. The bytes are then compared whole,
       // and the pins checked below hold only "b": nothing is salvaged from the cut text.
       ASSERT_EQ(aside.size(), 1u);
       EXPECT_EQ(readBytes(aside[0]), "{\"pinned\": [\"a\"");
       EXPECT_EQ(folders.pinnedInSnapshot(), std::set<std::string>{"b"});
     },
     100},
    {"StateOverTheReadLimitIsMovedAsideWhole",
     [](Folders& folders, auto&) {
       fs::create_directories(folders.pinFile.parent_path());
       // Trailing spaces are legal JSON, so this state would decode to a pin of "a"; its 17 MiB
       // are the sole ground for refusing it. The next row stays just under 16 MiB and has to be
       // accepted.
       writeBytes(folders.pinFile, "{\"pinned\":[\"a\"]}" + std::string(17u << 20, ' '));
       folders.press({"b"});
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 0) << describe(once);
       EXPECT_TRUE(fs::exists(folders.pinFile));
       EXPECT_LT(fs::file_size(folders.pinFile), 1u << 20) << "the refused state was not moved aside";
       std::size_t aside = 0;
       for (const auto& entry : fs::directory_iterator(folders.pinFile.parent_path())) {
         aside += entry.path().filename().string().rfind("pins.json.unreadable-", 0) == 0;
       }
       EXPECT_EQ(aside, 1u);
     },
     100},
    {"SixteenMebibytesOfStateCostASmallMultiple",
     [](Folders& folders, auto&) {
       fs::create_directories(folders.pinFile.parent_path());
       std::string text = "{\"pinned\":[\"a\"";
       // Each entry adds 15 bytes, so the loop ends at 16777154 bytes, and the 22 that close the
       // object bring the file to 16777176, 40 below 16 MiB. A longer entry or ending has to fit
       // in that margin, or the row would test refusal instead of cost.
       for (int i = 0; text.size() < (16u << 20) - 64; ++i) text += ",\"gone-" + std::to_string(1000000 + i) + "\"";
       writeBytes(folders.pinFile, text + "],\"drainGeneration\":1}");
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 0) << describe(once);
       EXPECT_EQ(folders.pinnedInSnapshot(), std::set<std::string>{"a"});
       // The table's bound covers `once` alone, so `list`, which runs on the state that `once`
       // left, gets its own bound here.
       const CompanionOutcome list = folders.run("list");
       EXPECT_EQ(list.exitCode, 0) << describe(list);
       EXPECT_EQ(Folders::pinnedIn(list.out), std::set<std::string>{"a"});
       if (!sanitizedBuild) {
         EXPECT_LT(list.peakKilobytes / 1024, 120) << "list: " << describe(list);
       }
     },
     120},
};

// GoogleTest finds this overload through the row's namespace and uses it to print the parameter;
// without it, it would dump the struct's raw bytes.
void PrintTo(const StateRow& row, std::ostream* out) { *out << row.name; }

class HostileCompanionState : public ::testing::TestWithParam<StateRow> {};

// The launch is built before setUp so that a row can still change its environment. A timeout stops
// the test before the row's check, whose failures would only hide the cause. The memory bound is
// skipped under the sanitizers, which add memory of their own.
TEST_P(HostileCompanionState, PressesAreNeverLostNorTheStateReplacedInSilence) {
  Folders folders;
  CompanionLaunch launch = folders.launch("once");
  GetParam().setUp(folders, launch.environment);
  const CompanionOutcome once = runCompanion(launch, folders.scratch.path());
  ASSERT_FALSE(once.timedOut) << describe(once);
  GetParam().check(folders, once);
  if (!sanitizedBuild) {
    EXPECT_LT(once.peakKilobytes / 1024, GetParam().peakMegabytes) << describe(once);
  }
  std::printf("[figure] hostile_companion.%s once_peak_mb=%ld once_cpu_s=%.2f\n", GetParam().name,
              once.peakKilobytes / 1024, once.cpuSeconds);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileCompanionState, ::testing::ValuesIn(stateRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Lock files ----

// Processes of the test's own that wait until killed.
class WaitingProcesses {
 public:
  // A failed fork is not reported, it only leaves fewer pids, so the caller has to check the size
  // of pids().
  explicit WaitingProcesses(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = ::fork();
      // The child must not return into the test: pause comes back only after a handled signal, and
      // _exit then skips the exit handlers and the stdio buffers copied from the parent.
      if (pid == 0) {
        ::pause();
        ::_exit(0);
      }
      // The -1 of a failed fork must stay out of the list, because kill with pid -1 signals every
      // process the user is allowed to signal.
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~WaitingProcesses() {
    for (const pid_t pid : pids_) end(pid);
  }
  const std::vector<pid_t>& pids() const { return pids_; }
  // Reaping matters as much as killing: until waitpid, a killed child remains as a zombie whose
  // pid still exists, and it would look alive to a check by pid. pids_ keeps the pid, so the
  // destructor calls this again for it; the wait is reached only if kill succeeded.
  void end(pid_t pid) {
    if (::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
  }

 private:
  std::vector<pid_t> pids_;
};

TEST(HostileLockFiles, MoreLiveProcessesThanDescriptorsLeaveTheWritesAndThePressesWorking) {
  Folders folders;
  WaitingProcesses processes(120);
  ASSERT_EQ(processes.pids().size(), 120u);
  // Session held-(1000 + i) is locked by pids()[i], so held-1000, pressed below, belongs to
  // pids()[0], the process that is ended later.
  for (std::size_t i = 0; i < processes.pids().size(); ++i) {
    const SessionFolder session = folders.home.session("held-" + std::to_string(1000 + i), false);
    session.writeLog({sessionStart(), userMessage("go"), turnStart(), turnEnd()});
    session.addLock(processes.pids()[i]);
  }
  SnapshotWatch watch(folders.container);
  CompanionLaunch launch = folders.launch("run");
  // Past the two sessions' own locks, each session has a live process of its own: with one
  // descriptor each, 64 would be gone before the first write.
  launch.openFileLimit = 64;
  const StartedCompanion run = startCompanion(launch, folders.scratch.path());
  // The 120 held sessions and the two that Folders brings make 122, yet the snapshot is expected
  // to list exactly 50.
  EXPECT_TRUE(watch.waitFor([](const WidgetSnapshot& s) { return s.sessions.size() == 50; }, std::chrono::seconds(60)))
      << "no snapshot was written";
  folders.press({"held-1000"});
  const auto pinned = watch.waitFor(
      [](const WidgetSnapshot& s) {
        // The row can be missing from a snapshot, and `pinned` can be unset; both count as not
        // pinned yet, and the wait goes on.
        const auto* row = rowIn(s, "held-1000");
        return row != nullptr && row->pinned.value_or(false);
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(pinned.has_value()) << "the press was not drained";
  // A process past the cap that ends is seen by the fallback's look.
  processes.end(processes.pids()[0]);
  const auto closed = watch.waitFor(
      [](const WidgetSnapshot& s) {
        const auto* row = rowIn(s, "held-1000");
        return row != nullptr && row->status == SessionStatus::closed;
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(closed.has_value()) << "the ended process was never seen: "
                                  << (watch.current() && rowIn(*watch.current(), "held-1000")
                                          ? rowIn(*watch.current(), "held-1000")->status.keyword()
                                          : std::string("not listed"));
  const CompanionOutcome ended = signalAndFinish(run, SIGTERM, 30);
  EXPECT_TRUE(ended.exited && ended.exitCode == 0) << describe(ended);
  // With 120 locked sessions and 64 descriptors, one line at most means that the shortage is not
  // reported session by session.
  EXPECT_LE(linesOf(ended.err).size(), 1u) << ended.err;
}

// ---- Workspace files ----

struct WorkspaceRow {
  const char* name;
  // A plain function pointer, so the lambdas capture nothing, and the text of about a mebibyte is
  // built when its test runs, not when the table is initialised.
  std::string (*text)();
};

// All four texts end just below 1 MiB (1048576 bytes): the brackets take 1048575, the braces
// 1048561 with their 17 bytes of prefix. Keep new rows under that size too if they are to be
// compared with these.
const WorkspaceRow workspaceRows[] = {
    {"AMebibyteOfOpenBrackets", [] { return std::string((1u << 20) - 1, '['); }},
    {"AMebibyteOfOpenBraces", [] { return "name: x\nsummary: " + std::string((1u << 20) - 32, '{'); }},
    {"DeepBlockNesting", [] {
       std::string text;
       // The indent climbs from 0 to 399 spaces and then drops back to 0. One such climb is 81000
       // bytes, so the text holds nearly 13 of them, and the 4096 spare bytes cover the last line,
       // at most 402 long.
       for (int depth = 0; text.size() < (1u << 20) - 4096; ++depth) text += std::string(static_cast<std::size_t>(depth % 400), ' ') + "- \n";
       return text;
     }},
    {"ThousandsOfAliases", [] {
       // The key is the text's length so far, which grows with each line, so no key repeats; the
       // first is k1016. Over 80,000 aliases of a 1000-character value would come to more than 80
       // million bytes if each were copied out, past the 60 MB bound below.
       std::string text = "a: &a " + std::string(1000, 'x') + "\nname: *a\n";
       while (text.size() < (1u << 20) - 16) text += "k" + std::to_string(text.size()) + ": *a\n";
       return text;
     }},
};

void PrintTo(const WorkspaceRow& row, std::ostream* out) { *out << row.name; }

class HostileWorkspace : public ::testing::TestWithParam<WorkspaceRow> {};

TEST_P(HostileWorkspace, CostsASmallMultipleOfItsSize) {
  Folders folders;
  writeBytes(folders.home.sessionState() / "a" / "workspace.yaml", GetParam().text());
  const CompanionOutcome once = folders.run("once");
  ASSERT_FALSE(once.timedOut) << describe(once);
  EXPECT_EQ(once.exitCode, 0) << describe(once);
  // A missing snapshot becomes an empty one and fails as 0 against 2, without a bad access. Two
  // means that session "a" is still listed in spite of its workspace file.
  EXPECT_EQ(SnapshotWatch(folders.container).current().value_or(WidgetSnapshot{}).sessions.size(), 2u);
  if (!sanitizedBuild) {
    EXPECT_LT(once.peakKilobytes / 1024, 60) << describe(once);
    EXPECT_LT(once.cpuSeconds, 5) << describe(once);
  }
  std::printf("[figure] hostile_companion.Workspace%s once_peak_mb=%ld once_cpu_s=%.2f\n", GetParam().name,
              once.peakKilobytes / 1024, once.cpuSeconds);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileWorkspace, ::testing::ValuesIn(workspaceRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The limit of inotify watches ----

TEST(HostileFolder, SessionsPastTheLimitOfWatchesAreFollowedWithinSeconds) {
  Folders folders;
  for (int i = 0; i < 30; ++i) idleSession(folders.home, "many-" + std::to_string(100 + i));
  SnapshotWatch watch(folders.container);
  CompanionLaunch launch = folders.launch("run");
  // 30 sessions made here and the two from Folders make 32, so 12 watches leave at least 20
  // sessions without one of their own.
  launch.inotifyWatchLimit = 12;
  const StartedCompanion run = startCompanion(launch, folders.scratch.path());
  const auto first = watch.waitFor([](const WidgetSnapshot& s) { return s.sessions.size() == 32; }, std::chrono::seconds(60));
  // Exit codes are read only from a run that has already ended. The one code that means the
  // condition could not be set up skips the test; any other falls through to the assertion and
  // fails.
  if (!first && !stillRunning(run)) {
    const CompanionOutcome ended = finishCompanion(run, 1);
    if (ended.exitCode == conditionUnavailableExitCode) GTEST_SKIP() << ended.err;
  }
  ASSERT_TRUE(first.has_value()) << "no first snapshot";
  // Every session asks a question: those without a watch too must show it.
  for (int i = 0; i < 30; ++i) {
    SessionFolder(folders.home.sessionState() / ("many-" + std::to_string(100 + i)))
        .appendLog({userMessage("next"), toolStart("q1", "ask_user", {{"question", "Which branch?"}})});
  }
  const auto asked = watch.waitFor(
      [](const WidgetSnapshot& s) {
        // Sessions "a" and "b" are asked nothing, so exactly 30 of the 32 should be waiting.
        int waiting = 0;
        for (const auto& session : s.sessions) waiting += session.status == SessionStatus::needsInput;
        return waiting == 30;
      },
      std::chrono::seconds(60));
  // GoogleTest evaluates what is streamed only when the expectation fails, so this list of the
  // sessions still not waiting costs nothing otherwise.
  EXPECT_TRUE(asked.has_value()) << "a question of a session without a watch was not shown: " << [&] {
    std::string ids;
    if (const auto now = watch.current()) {
      for (const auto& session : now->sessions) {
        if (session.status != SessionStatus::needsInput) ids += session.id + "=" + session.status.keyword() + " ";
      }
    }
    return ids;
  }();
  const CompanionOutcome ended = signalAndFinish(run, SIGTERM, 30);
  EXPECT_TRUE(ended.exited && ended.exitCode == 0) << describe(ended);
  const auto lines = linesOf(ended.err);
  // At least 20 sessions lack a watch, but the limit is to be reported once, not per session.
  // ASSERT guards the access to lines[0].
  ASSERT_EQ(lines.size(), 1u) << ended.err;
  EXPECT_NE(lines[0].find("fs.inotify.max_user_watches"), std::string::npos) << lines[0];
}

// ---- Logs ----

TEST(HostileLogs, ASparseGrowthOfFortyGigabytesStallsNoOtherSession) {
  Folders folders;
  SnapshotWatch watch(folders.container);
  const StartedCompanion run = startCompanion(folders.launch("run"), folders.scratch.path());
  ASSERT_TRUE(watch.waitFor([](const WidgetSnapshot& s) { return s.sessions.size() == 2; }, std::chrono::seconds(60)));
  // Session "a" grows by 40 GB of holes and one line; then "b" asks a question.
  const fs::path grown = folders.home.sessionState() / "a" / "events.jsonl";
  // The ull suffix is needed: 40 << 30 does not fit in a 32-bit int. Extending the file writes no
  // data; the gap reads back as zero bytes.
  fs::resize_file(grown, fs::file_size(grown) + (40ull << 30));
  // The leading newline ends the run of zeros, so that the message stands on a line of its own.
  SessionFolder(folders.home.sessionState() / "a").appendLog({"\n", userMessage("after the gap")});
  // The clock starts before the append, so the figure includes writing the question. The wait
  // below allows 120 seconds, far over the bound, so a slow answer is still measured.
  const auto asked = std::chrono::steady_clock::now();
  SessionFolder(folders.home.sessionState() / "b")
      .appendLog({userMessage("next"), toolStart("q1", "ask_user", {{"question", "Which branch?"}})});
  const auto shown = watch.waitFor(
      [](const WidgetSnapshot& s) {
        const auto* row = rowIn(s, "b");
        return row != nullptr && row->status == SessionStatus::needsInput;
      },
      std::chrono::seconds(120));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_TRUE(shown.has_value()) << "the question was never shown";
  // Well under a second as a rule; reading the 40 GB would take tens of seconds.
  EXPECT_LT(seconds, sanitizedBuild ? 10.0 : 3.0) << "the other session waited for the growth to be read";
  const CompanionOutcome ended = signalAndFinish(run, SIGTERM, 30);
  EXPECT_TRUE(ended.exited && ended.exitCode == 0) << describe(ended);
  std::printf("[figure] hostile_companion.SparseGrowth question_shown_after_s=%.2f\n", seconds);
}

// ---- Signals a desktop sends ----

TEST(CompanionSignals, SighupRereadsEverythingAndRewritesTheSnapshot) {
  Folders folders;
  SnapshotWatch watch(folders.container);
  const StartedCompanion run = startCompanion(folders.launch("run"), folders.scratch.path());
  // The wait comes before the signal for two reasons: stat below needs a snapshot to exist, and
  // SIGHUP ends a process that has not yet installed a handler.
  ASSERT_TRUE(watch.waitFor([](const WidgetSnapshot& s) { return s.sessions.size() == 2; }, std::chrono::seconds(60)));
  struct stat first {};
  ASSERT_EQ(::stat((folders.container / snapshotFileName).c_str(), &first), 0);
  // A session the companion could not have seen through its watches: made while it holds no watch
  // there would be the real case; a removed watch is the same to it.
  ::kill(run.pid, SIGHUP);
  const auto rewritten = watch.waitFor(
      [&](const WidgetSnapshot&) {
        struct stat now {};
        // The sessions have not changed, so the content proves nothing; a new inode does, as it
        // shows a new file put in the old one's place. A rewrite in place would keep the inode and
        // time out here.
        return ::stat((folders.container / snapshotFileName).c_str(), &now) == 0 && now.st_ino != first.st_ino;
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(rewritten.has_value()) << "SIGHUP did not rewrite the snapshot";
  EXPECT_TRUE(stillRunning(run)) << "SIGHUP ended the companion";
  const CompanionOutcome ended = signalAndFinish(run, SIGTERM, 30);
  EXPECT_TRUE(ended.exited && ended.exitCode == 0) << describe(ended);
}

}  // namespace
}  // namespace brellan::reliability
