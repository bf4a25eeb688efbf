// Hostile inputs of brellan-companion, through the real program: its pin state and the folder it
// lives in, Copilot's session databases, lock files and logs, and the signals a desktop sends.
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
#include <sqlite3.h>

#include "tests/companion/copilot_fixture.h"
#include "tests/companion/snapshot_watch.h"
#include "tests/reliability/companion_run.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability {
namespace {

namespace fs = std::filesystem;
using namespace companion::fixture;

// Generous for the sanitizers; a row that needs its program to be quick says so itself.
constexpr int watchdogSeconds = 120;

// The program under test; BRELLAN_COMPANION_UNDER_TEST names another build of it (an older one, to
// show that a row fails there).
std::string companionProgram() {
  const char* other = std::getenv("BRELLAN_COMPANION_UNDER_TEST");
  return other != nullptr && *other != '\0' ? other : BRELLAN_REAL_COMPANION;
}

// One Copilot folder with sessions "a" and "b", a container, and a state folder, all the test's own.
struct Folders {
  CopilotHome home;
  ScratchFolder scratch;
  fs::path container = scratch / "container";
  fs::path stateHome = scratch / "state";
  fs::path pinFile = stateHome / "brellan-companion" / "pins.json";

  Folders() {
    fs::create_directories(container);
    idleSession(home, "a");
    idleSession(home, "b");
  }
  CompanionLaunch launch(const char* command) const {
    CompanionLaunch launch;
    launch.argv = {companionProgram(), command, "--copilot-home", home.home().string(), "--container",
                   container.string(), "--now", std::to_string(defaultInstant + 60)};
    launch.environment = {{"XDG_STATE_HOME", stateHome.string()}};
    launch.watchdogSeconds = watchdogSeconds;
    return launch;
  }
  CompanionOutcome run(const char* command) const { return runCompanion(launch(command), scratch.path()); }
  void press(const std::vector<std::string>& ids) const {
    WidgetActions actions;
    actions.togglePin = ids;
    writeBytes(container / actionsFileName, encodeActions(actions).value());
  }
  std::vector<std::string> pendingPresses() const {
    const auto bytes = readBytes(container / actionsFileName);
    if (!bytes) return {};
    const auto actions = decodeActions(*bytes);
    return actions ? actions->togglePin : std::vector<std::string>{"(undecodable)"};
  }
  // The pinned sessions of a snapshot text.
  static std::set<std::string> pinnedIn(const std::string& text) {
    std::set<std::string> pinned;
    if (const auto snapshot = decodeSnapshot(text)) {
      for (const auto& session : snapshot->sessions) {
        if (session.pinned.value_or(false)) pinned.insert(session.id);
      }
    }
    return pinned;
  }
  std::set<std::string> pinnedInSnapshot() const { return pinnedIn(readBytes(container / snapshotFileName).value_or("")); }
};

// A program's stderr as a user reads it: lines, each checked to be one plain line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string describe(const CompanionOutcome& outcome) {
  return "exit " + std::to_string(outcome.exitCode) + ", signal " + std::to_string(outcome.signal) +
         (outcome.timedOut ? ", timed out" : "") + ", peak " + std::to_string(outcome.peakKilobytes / 1024) +
         " MB, stderr: " + outcome.err;
}

// ---- The pin state and its folder ----

struct StateRow {
  const char* name;
  // Sets the state folder and the presses up; may change the launch's environment.
  std::function<void(Folders&, std::map<std::string, std::string>& environment)> setUp;
  // Checked after `once` (and whatever the row runs after it).
  std::function<void(Folders&, const CompanionOutcome& once)> check;
  long peakMegabytes;  // bound on `once`'s peak, plain build
};

std::string manyIDs(std::size_t count, std::vector<std::string>& ids) {
  for (std::size_t i = 0; i < count; ++i) ids.push_back("pressed-" + std::to_string(1000000 + i));
  return {};
}

const StateRow stateRows[] = {
    {"SixHundredThousandPressedIdsKeepTheRealPins",
     [](Folders& folders, auto&) {
       std::vector<std::string> ids{"a"};
       manyIDs(600000, ids);
       folders.press(ids);
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 0) << describe(once);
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
       writeBytes(folders.stateHome, "a file, not a folder");
       folders.press({"a"});
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 1) << describe(once);
       EXPECT_EQ(linesOf(once.err).size(), 1u) << once.err;
       EXPECT_NE(once.err.find("pin"), std::string::npos) << once.err;
       EXPECT_EQ(folders.pinnedInSnapshot(), std::set<std::string>{"a"}) << "the snapshot took the press back";
       EXPECT_EQ(folders.pendingPresses(), std::vector<std::string>{"a"}) << "an unsaved press was dropped";
     },
     100},
    {"UndecodableStateIsMovedAsideWhole",
     [](Folders& folders, auto&) {
       fs::create_directories(folders.pinFile.parent_path());
       writeBytes(folders.pinFile, "{\"pinned\": [\"a\"");
       folders.press({"b"});
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 0) << describe(once);
       EXPECT_EQ(linesOf(once.err).size(), 1u) << "the state was replaced in silence: " << once.err;
       std::vector<std::string> aside;
       for (const auto& entry : fs::directory_iterator(folders.pinFile.parent_path())) {
         if (entry.path().filename().string().rfind("pins.json.unreadable-", 0) == 0) aside.push_back(entry.path());
       }
       ASSERT_EQ(aside.size(), 1u);
       EXPECT_EQ(readBytes(aside[0]), "{\"pinned\": [\"a\"");
       EXPECT_EQ(folders.pinnedInSnapshot(), std::set<std::string>{"b"});
     },
     100},
    {"StateOverTheReadLimitIsMovedAsideWhole",
     [](Folders& folders, auto&) {
       fs::create_directories(folders.pinFile.parent_path());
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
       for (int i = 0; text.size() < (16u << 20) - 64; ++i) text += ",\"gone-" + std::to_string(1000000 + i) + "\"";
       writeBytes(folders.pinFile, text + "],\"drainGeneration\":1}");
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 0) << describe(once);
       EXPECT_EQ(folders.pinnedInSnapshot(), std::set<std::string>{"a"});
       const CompanionOutcome list = folders.run("list");
       EXPECT_EQ(list.exitCode, 0) << describe(list);
       EXPECT_EQ(Folders::pinnedIn(list.out), std::set<std::string>{"a"});
       if (!sanitizedBuild) {
         EXPECT_LT(list.peakKilobytes / 1024, 120) << "list: " << describe(list);
       }
     },
     120},
};

void PrintTo(const StateRow& row, std::ostream* out) { *out << row.name; }

class HostileCompanionState : public ::testing::TestWithParam<StateRow> {};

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

// ---- Copilot's session databases ----

// Runs SQL on a database of the test's own making, through a connection that stays open until the
// writer goes: in write-ahead-log mode its commits stay in session.db-wal until then.
class Writer {
 public:
  explicit Writer(const fs::path& database) {
    if (sqlite3_open(database.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("sqlite open");
  }
  ~Writer() { sqlite3_close(db_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  void run(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string why = error == nullptr ? "?" : error;
      sqlite3_free(error);
      throw std::runtime_error("sqlite: " + why);
    }
  }

 private:
  sqlite3* db_ = nullptr;
};

constexpr const char* todosTable =
    "CREATE TABLE todos(id TEXT PRIMARY KEY, title TEXT, description TEXT, "
    "status TEXT CHECK(status IN ('pending','in_progress','done','blocked')), created_at TEXT, updated_at TEXT);";

void makeDatabase(const fs::path& database, const std::string& sql) { Writer(database).run(sql); }

// A database whose last commits are only in its log, with no -shm beside it: what a writer that
// was killed leaves, and what a read that must not make a -shm meets.
void makeLogOnlyCommits(const fs::path& folder) {
  ScratchFolder elsewhere;
  {
    Writer writer(elsewhere / "session.db");
    writer.run(std::string("PRAGMA journal_mode=WAL;") + todosTable +
               "INSERT INTO todos(id, status) VALUES('t0', 'done'); PRAGMA wal_checkpoint(TRUNCATE);"
               "PRAGMA wal_autocheckpoint=0; INSERT INTO todos(id, status) VALUES('t1', 'done'), ('t2', 'pending');");
    fs::copy_file(elsewhere / "session.db", folder / "session.db");
    fs::copy_file(elsewhere / "session.db-wal", folder / "session.db-wal");
  }
}

// A plain table of 100,000 rows whose status is computed on every read, at a millisecond a row: the
// rows are written first and the column declared afterwards, as a hostile file can hold them.
// Under the sanitizers each large allocation costs a thousand times more, so the text is shorter.
void makeSlowDatabase(const fs::path& database) {
  const std::string length = sanitizedBuild ? "20000" : "900000";
  makeDatabase(database,
               "CREATE TABLE todos(id INTEGER);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 100000) "
               "INSERT INTO todos(id) SELECT i FROM n;"
               "PRAGMA writable_schema=ON;"
               "UPDATE sqlite_schema SET sql = 'CREATE TABLE todos(id INTEGER, status TEXT AS "
               "(length(printf(''%.*c'', " + length + " + id % 7, ''x''))))' WHERE name = 'todos';");
}

struct DatabaseRow {
  const char* name;
  std::function<void(const fs::path& sessionFolder)> make;
  std::int64_t done;
  std::int64_t total;
  bool readOnlyMount = false;
};

void PrintTo(const DatabaseRow& row, std::ostream* out) { *out << row.name; }

const DatabaseRow databaseRows[] = {
    {"WriteAheadLogWithCommitsOnlyInTheLog", makeLogOnlyCommits, 2, 3},
    {"WriteAheadLogOnAReadOnlyMount", makeLogOnlyCommits, 2, 3, true},
    {"WriteAheadModeWithTheLogCheckpointedAway",
     [](const fs::path& folder) {
       makeDatabase(folder / "session.db", std::string("PRAGMA journal_mode=WAL;") + todosTable +
                                               "INSERT INTO todos(id, status) VALUES('t0', 'done'), ('t1', 'blocked');");
     },
     1, 2},
    {"WriteAheadModeWithoutALogOnAReadOnlyMount",
     [](const fs::path& folder) {
       makeDatabase(folder / "session.db", std::string("PRAGMA journal_mode=WAL;") + todosTable +
                                               "INSERT INTO todos(id, status) VALUES('t0', 'done'), ('t1', 'blocked');");
     },
     1, 2, true},
    {"RollbackJournalPersisted",
     [](const fs::path& folder) {
       makeDatabase(folder / "session.db", std::string("PRAGMA journal_mode=PERSIST;") + todosTable +
                                               "INSERT INTO todos(id, status) VALUES('t0', 'done'), ('t1', 'pending');");
     },
     1, 2},
    {"RollbackJournalOnAReadOnlyMount",
     [](const fs::path& folder) {
       makeDatabase(folder / "session.db", std::string("PRAGMA journal_mode=TRUNCATE;") + todosTable +
                                               "INSERT INTO todos(id, status) VALUES('t0', 'done'), ('t1', 'pending');");
     },
     1, 2, true},
    {"EndlessRecursiveView",
     [](const fs::path& folder) {
       makeDatabase(folder / "session.db",
                    "CREATE VIEW todos AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                    "SELECT 'done' AS status FROM n;");
     },
     0, 0},
    {"ViewOfAGigabyteBlob",
     [](const fs::path& folder) {
       makeDatabase(folder / "session.db", "CREATE VIEW todos AS SELECT randomblob(999000000) AS status;");
     },
     0, 0},
    {"GeneratedColumnOfAGigabyteBlob",
     [](const fs::path& folder) {
       makeDatabase(folder / "session.db",
                    "CREATE TABLE todos(id TEXT, status BLOB AS (zeroblob(999000000))); INSERT INTO todos(id) VALUES('t');");
     },
     0, 0},
    {"GeneratedColumnSlowOnEveryRow",
     [](const fs::path& folder) {
       makeSlowDatabase(folder / "session.db");
     },
     0, 0},
    {"TriggerOnTodos",
     [](const fs::path& folder) {
       makeDatabase(folder / "session.db", std::string(todosTable) +
                                               "INSERT INTO todos(id, status) VALUES('t0', 'done');"
                                               "CREATE TRIGGER t AFTER INSERT ON todos BEGIN SELECT 1; END;");
     },
     0, 0},
    {"VirtualTable",
     [](const fs::path& folder) {
       makeDatabase(folder / "session.db", "CREATE VIRTUAL TABLE todos USING fts5(status); INSERT INTO todos VALUES('done');");
     },
     0, 0},
};

class HostileDatabase : public ::testing::TestWithParam<DatabaseRow> {};

TEST_P(HostileDatabase, IsCountedOrRefusedQuicklyAndNothingIsCreatedOrChanged) {
  const DatabaseRow& row = GetParam();
  Folders folders;
  const fs::path session = folders.home.sessionState() / "a";
  row.make(session);
  const std::string before = fingerprint(session);
  CompanionLaunch launch = folders.launch("once");
  if (row.readOnlyMount) launch.readOnlyFolder = folders.home.home();
  const CompanionOutcome once = runCompanion(launch, folders.scratch.path());
  if (row.readOnlyMount && once.exitCode == conditionUnavailableExitCode) GTEST_SKIP() << once.err;
  ASSERT_FALSE(once.timedOut) << describe(once);
  EXPECT_EQ(once.exitCode, 0) << describe(once);
  SnapshotWatch watch(folders.container);
  const auto snapshot = watch.current();
  ASSERT_TRUE(snapshot.has_value());
  const auto* listed = rowIn(*snapshot, "a");
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(std::make_pair(listed->done, listed->total), std::make_pair(row.done, row.total));
  EXPECT_EQ(fingerprint(session), before) << "the read created or changed a file in Copilot's folder";
  if (!sanitizedBuild) {
    EXPECT_LT(once.peakKilobytes / 1024, 100) << describe(once);
    EXPECT_LT(once.cpuSeconds, 10) << describe(once);
  }
  std::printf("[figure] hostile_companion.%s once_peak_mb=%ld once_cpu_s=%.2f\n", row.name, once.peakKilobytes / 1024,
              once.cpuSeconds);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileDatabase, ::testing::ValuesIn(databaseRows),
                         [](const auto& info) { return std::string(info.param.name); });

// User plus system seconds a running process has used so far.
double cpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15) ticks += std::stod(field);
    if (index == 15) break;
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TEST(HostileDatabaseUnderRun, AWriteAheadLogDatabaseIsFollowedWithoutWakingItself) {
  Folders folders;
  const fs::path database = folders.home.sessionState() / "a" / "session.db";
  Writer writer(database);
  writer.run(std::string("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;") + todosTable +
             "INSERT INTO todos(id, status) VALUES('t0', 'done'), ('t1', 'pending');");
  SnapshotWatch watch(folders.container);
  const StartedCompanion run = startCompanion(folders.launch("run"), folders.scratch.path());
  const auto counted = [&](std::int64_t done, std::int64_t total) {
    return [=](const WidgetSnapshot& snapshot) {
      const auto* row = rowIn(snapshot, "a");
      return row != nullptr && row->done == done && row->total == total;
    };
  };
  EXPECT_TRUE(watch.waitFor(counted(1, 2), std::chrono::seconds(60)).has_value()) << "the log's rows were not read";
  // Settled, it sleeps: its own reads of the database wake nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double settled = cpuSecondsOf(run.pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double idle = cpuSecondsOf(run.pid) - settled;
  EXPECT_LT(idle, 0.5) << "the companion kept waking itself";
  // A later commit, still in the log only, is read.
  writer.run("UPDATE todos SET status = 'done' WHERE id = 't1'; INSERT INTO todos(id, status) VALUES('t2', 'blocked');");
  EXPECT_TRUE(watch.waitFor(counted(2, 3), std::chrono::seconds(60)).has_value()) << "a later commit was not read";
  const CompanionOutcome ended = signalAndFinish(run, SIGTERM, 30);
  EXPECT_TRUE(ended.exited && ended.exitCode == 0) << describe(ended);
  std::printf("[figure] hostile_companion.WriteAheadLogUnderRun idle_cpu_s_in_2s=%.2f\n", idle);
}

TEST(HostileDatabaseUnderRun, StopsAtSigtermWhileReadingSlowDatabases) {
  Folders folders;
  for (int i = 0; i < 20; ++i) {
    const SessionFolder session = idleSession(folders.home, "slow-" + std::to_string(i));
    makeSlowDatabase(session.path() / "session.db");
  }
  const StartedCompanion run = startCompanion(folders.launch("run"), folders.scratch.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto asked = std::chrono::steady_clock::now();
  const CompanionOutcome ended = signalAndFinish(run, SIGTERM, 30);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_TRUE(ended.exited && ended.exitCode == 0) << describe(ended);
  // Under a second as a rule; the bound leaves room for a loaded machine, and is far below the
  // 20 reads of a second or more each that ignoring the signal would take.
  EXPECT_LT(seconds, sanitizedBuild ? 10.0 : 3.0) << "SIGTERM waited for the reads";
  std::printf("[figure] hostile_companion.SigtermDuringSlowReads seconds_to_exit=%.2f\n", seconds);
}

// ---- Lock files ----

// Processes of the test's own that wait until killed.
class WaitingProcesses {
 public:
  explicit WaitingProcesses(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::pause();
        ::_exit(0);
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~WaitingProcesses() {
    for (const pid_t pid : pids_) end(pid);
  }
  const std::vector<pid_t>& pids() const { return pids_; }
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
  EXPECT_TRUE(watch.waitFor([](const WidgetSnapshot& s) { return s.sessions.size() == 50; }, std::chrono::seconds(60)))
      << "no snapshot was written";
  folders.press({"held-1000"});
  const auto pinned = watch.waitFor(
      [](const WidgetSnapshot& s) {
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
        return row != nullptr && row->status == "closed";
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(closed.has_value()) << "the ended process was never seen: "
                                  << (watch.current() && rowIn(*watch.current(), "held-1000")
                                          ? rowIn(*watch.current(), "held-1000")->status
                                          : std::string("not listed"));
  const CompanionOutcome ended = signalAndFinish(run, SIGTERM, 30);
  EXPECT_TRUE(ended.exited && ended.exitCode == 0) << describe(ended);
  EXPECT_LE(linesOf(ended.err).size(), 1u) << ended.err;
}

// ---- Workspace files ----

struct WorkspaceRow {
  const char* name;
  std::string (*text)();
};

const WorkspaceRow workspaceRows[] = {
    {"AMebibyteOfOpenBrackets", [] { return std::string((1u << 20) - 1, '['); }},
    {"AMebibyteOfOpenBraces", [] { return "name: x\nsummary: " + std::string((1u << 20) - 32, '{'); }},
    {"DeepBlockNesting", [] {
       std::string text;
       for (int depth = 0; text.size() < (1u << 20) - 4096; ++depth) text += std::string(static_cast<std::size_t>(depth % 400), ' ') + "- \n";
       return text;
     }},
    {"ThousandsOfAliases", [] {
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
  launch.inotifyWatchLimit = 12;
  const StartedCompanion run = startCompanion(launch, folders.scratch.path());
  const auto first = watch.waitFor([](const WidgetSnapshot& s) { return s.sessions.size() == 32; }, std::chrono::seconds(60));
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
        int waiting = 0;
        for (const auto& session : s.sessions) waiting += session.status == "needsInput";
        return waiting == 30;
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(asked.has_value()) << "a question of a session without a watch was not shown: " << [&] {
    std::string ids;
    if (const auto now = watch.current()) {
      for (const auto& session : now->sessions) {
        if (session.status != "needsInput") ids += session.id + "=" + session.status + " ";
      }
    }
    return ids;
  }();
  const CompanionOutcome ended = signalAndFinish(run, SIGTERM, 30);
  EXPECT_TRUE(ended.exited && ended.exitCode == 0) << describe(ended);
  const auto lines = linesOf(ended.err);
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
  fs::resize_file(grown, fs::file_size(grown) + (40ull << 30));
  SessionFolder(folders.home.sessionState() / "a").appendLog({"\n", userMessage("after the gap")});
  const auto asked = std::chrono::steady_clock::now();
  SessionFolder(folders.home.sessionState() / "b")
      .appendLog({userMessage("next"), toolStart("q1", "ask_user", {{"question", "Which branch?"}})});
  const auto shown = watch.waitFor(
      [](const WidgetSnapshot& s) {
        const auto* row = rowIn(s, "b");
        return row != nullptr && row->status == "needsInput";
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
  ASSERT_TRUE(watch.waitFor([](const WidgetSnapshot& s) { return s.sessions.size() == 2; }, std::chrono::seconds(60)));
  struct stat first {};
  ASSERT_EQ(::stat((folders.container / snapshotFileName).c_str(), &first), 0);
  // A session the companion could not have seen through its watches: made while it holds no watch
  // there would be the real case; a removed watch is the same to it.
  ::kill(run.pid, SIGHUP);
  const auto rewritten = watch.waitFor(
      [&](const WidgetSnapshot&) {
        struct stat now {};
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
