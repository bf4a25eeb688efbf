// Copilot's session databases through the real brellan-companion: write-ahead logs and rollback
// journals, on a read-only mount too, and hostile ones (views, generated columns, triggers, virtual
// tables); each row is counted or refused within its bounds, and Copilot's folder is left as it was.
// Under `run`, a write-ahead-log database is followed without waking the companion itself, and
// SIGTERM is obeyed while slow databases are read.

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
#include "tests/reliability/companion_folders.h"
#include "tests/reliability/companion_run.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability {
namespace {

using namespace hostile_companion;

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
    {"TriggerOnAnotherTableOnly",
     [](const fs::path& folder) {
       makeDatabase(folder / "session.db", std::string(todosTable) +
                                               "CREATE TABLE notes(id TEXT);"
                                               "CREATE TRIGGER t AFTER INSERT ON notes BEGIN SELECT 1; END;"
                                               "INSERT INTO todos(id, status) VALUES('t0', 'done'), ('t1', 'pending');");
     },
     1, 2},
    {"TableNamedInAnotherCase",
     [](const fs::path& folder) {
       makeDatabase(folder / "session.db", "CREATE TABLE Todos(id TEXT, status TEXT); INSERT INTO Todos VALUES('t0', 'done');");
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

// The companion reads every database through one connection it keeps, attaching each in turn: a read
// that was refused, cut off by its budget or failed must leave that connection able to read the next.
// Every row's database in one folder, read by one `once`, each as its own row says.
TEST(HostileDatabases, OneAfterAnotherThroughOneConnectionEachReadsAsAlone) {
  Folders folders;
  std::vector<std::pair<std::string, const DatabaseRow*>> sessions;
  for (const DatabaseRow& row : databaseRows) {
    if (row.readOnlyMount) continue;
    for (const char* turn : {"1", "2"}) {  // each twice, so that every row follows some other
      const std::string id = std::string(row.name) + "-" + turn;
      idleSession(folders.home, id);
      row.make(folders.home.sessionState() / id);
      sessions.emplace_back(id, &row);
    }
  }
  const CompanionOutcome once = folders.run("once");
  ASSERT_FALSE(once.timedOut) << describe(once);
  EXPECT_EQ(once.exitCode, 0) << describe(once);
  SnapshotWatch watch(folders.container);
  const auto snapshot = watch.current();
  ASSERT_TRUE(snapshot.has_value());
  for (const auto& [id, row] : sessions) {
    const auto* listed = rowIn(*snapshot, id);
    ASSERT_NE(listed, nullptr) << id;
    EXPECT_EQ(std::make_pair(listed->done, listed->total), std::make_pair(row->done, row->total)) << id;
  }
}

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

}  // namespace
}  // namespace brellan::reliability
