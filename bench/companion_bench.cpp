// brellan-companion's two costs that matter, each against the floor it cannot beat:
//   - the first read of a Copilot folder of 200 sessions, one of whose logs is 500 MB, against the
//     floor program (only the system calls and SQLite work the same facts need; CPU time, pair by pair
//     too; target 1.15x or less), and against reading the same files whole to nowhere, as
//     `cat ... > /dev/null` does; the first read of that log alone against reading it whole;
//   - an event appended to a listed session until the renamed snapshot, with `brellan-companion run`
//     following, against the bare fsync'd replace of the same snapshot (wall time; target 2x or less).
// The folders are made in the working folder (bench/run runs this from build/default/bench); the
// 500 MB log is kept between runs.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/process_watch.h"
#include "bench/ratio_reporter.h"
#include "companion/copilot/copilot_folder.h"
#include "companion/copilot/folder_snapshot.h"
#include "model/snapshot_json.h"
#include "platform/foundation/atomic_file.h"
#include "store/shared_files.h"
#include "tests/companion/copilot_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace brellan::companion::fixture;
using json = nlohmann::json;

constexpr int sessionCount = 200;
constexpr std::uintmax_t longLogBytes = 500ull << 20;

const fs::path benchHome = fs::absolute("companion-bench/.copilot");

// An ordinary short session: a prompt and three finished turns, each an intent and a tool call with output.
std::vector<std::string> ordinaryLog(int index) {
  std::vector<std::string> lines{sessionStart("octo/repo-" + std::to_string(index % 7)),
                                 userMessage("Task " + std::to_string(index) + ": make the tests pass")};
  for (int call = 0; call < 3; ++call) {
    lines.push_back(turnStart());
    lines.push_back(toolStart("i" + std::to_string(call), "report_intent", {{"intent", "Step " + std::to_string(call)}}));
    lines.push_back(toolComplete("i" + std::to_string(call)));
    lines.push_back(toolStart("c" + std::to_string(call), "bash", {{"command", "make test"}}));
    lines.push_back(eventLine("tool.execution_complete",
                              {{"toolCallId", "c" + std::to_string(call)}, {"result", std::string(1500, 'o')}},
                              defaultTimestamp));
    lines.push_back(turnEnd());
  }
  return lines;
}

// 500 MB: a first prompt, then turns of tool calls with 1 MB outputs, and a current turn at the end.
void writeLongLog(const SessionFolder& session) {
  std::ofstream out(session.log(), std::ios::binary | std::ios::trunc);
  out << sessionStart() << userMessage("The first prompt of a long session");
  const std::string output = eventLine("tool.execution_complete", {{"toolCallId", "big"}, {"result", std::string(1 << 20, 'x')}},
                                       defaultTimestamp);
  std::uintmax_t written = 0;
  for (int turn = 0; written < longLogBytes; ++turn) {
    const std::string prompt = userMessage("prompt " + std::to_string(turn));
    out << prompt << toolStart("big", "bash", {{"command", "cat big"}}) << output << turnEnd();
    written += prompt.size() + output.size();
  }
  out << userMessage("the current prompt") << toolStart("q", "ask_user", {{"question", "Go on?"}});
}

// The 200 sessions, made once per run (the long log once for good), each with a workspace file, a
// to-do database and a lock file of this process, so that every part of every session is read.
void makeBenchFolder() {
  static bool made = false;
  if (made) return;
  made = true;
  for (int i = 0; i < sessionCount; ++i) {
    const fs::path folder = benchHome / "session-state" / ("session-" + std::to_string(i));
    fs::create_directories(folder);
    const SessionFolder session(folder);
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("inuse.", 0) == 0) fs::remove(entry.path());
    }
    session.addLock(::getpid());
    if (i == 0) {
      std::error_code error;
      const auto size = fs::file_size(session.log(), error);
      if (error || size < longLogBytes) writeLongLog(session);
    } else {
      session.writeLog(ordinaryLog(i));
    }
    session.writeWorkspace("id: session-" + std::to_string(i) + "\nname: Task " + std::to_string(i) + "\ncwd: /src\n");
    session.writeTodos({"done", "pending", "in_progress"});
  }
}

std::vector<fs::path> benchFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(benchHome)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

void BM_CatTheFolder(benchmark::State& state) {
  makeBenchFolder();
  const auto files = benchFiles();
  std::vector<char> buffer(128 * 1024);  // cat's own buffer size
  for (auto _ : state) {
    std::uintmax_t total = 0;
    for (const fs::path& file : files) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::uintmax_t>(n);
      ::close(fd);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_CatTheFolder)->Unit(benchmark::kMillisecond);

void BM_FirstReadOfTheFolder(benchmark::State& state) {
  makeBenchFolder();
  std::uint64_t logBytes = 0;
  for (auto _ : state) {
    brellan::companion::CopilotFolder folder(benchHome);
    folder.rescan();
    auto snapshot = brellan::companion::snapshotOf(folder, {}, {brellan::foundation::Date{0}, 1e9});
    benchmark::DoNotOptimize(snapshot);
    logBytes = folder.logBytesRead();
  }
  state.counters["log_MB_read"] = static_cast<double>(logBytes) / (1 << 20);
}
BENCHMARK(BM_FirstReadOfTheFolder)->Unit(benchmark::kMillisecond);

// The floor of a first read: only the system calls and the SQLite work that the same facts need, with
// none of the companion's own work (no decoding, no snapshot). It lists session-state/, opens each
// session's folder and lists it for its lock files (each pid asked once whether it lives), reads each
// log's head and tail (a short log whole; of a long one its first and last MiB, the 2 MB the companion
// reads of the 500 MB log), and for the 50 sessions a snapshot lists, reads the workspace file whole
// and counts the to-dos with one read-only query on a connection of the database's own. SQLite is
// given the database's name as it is (no walk of its folders, as the companion does).
namespace floor_program {

sqlite3_vfs* base = nullptr;

int fullPathnameAsGiven(sqlite3_vfs*, const char* name, int size, char* out) {
  const std::size_t length = std::strlen(name);
  if (name[0] != '/' || length >= static_cast<std::size_t>(size)) return base->xFullPathname(base, name, size, out);
  std::memcpy(out, name, length + 1);
  return SQLITE_OK;
}

const char* fileSystem() {
  static const char* name = [] {
    base = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs asGiven = *base;
    asGiven.pNext = nullptr;
    asGiven.zName = "bench-floor-as-given";
    asGiven.xFullPathname = fullPathnameAsGiven;
    return sqlite3_vfs_register(&asGiven, 0) == SQLITE_OK ? asGiven.zName : nullptr;
  }();
  return name;
}

constexpr std::size_t listedSessions = 50;
constexpr off_t endBytes = 1 << 20;

std::int64_t readRange(int fd, std::vector<char>& buffer, off_t from, off_t length) {
  if (static_cast<off_t>(buffer.size()) < length) buffer.resize(static_cast<std::size_t>(length));
  return ::pread(fd, buffer.data(), static_cast<std::size_t>(length), from);
}

std::int64_t readSession(int stateFolder, const char* name, bool listed, std::vector<char>& buffer,
                         std::set<long>& judged, const std::string& statePath) {
  std::int64_t facts = 0;
  const int folder = ::openat(stateFolder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return 0;
  if (DIR* entries = ::fdopendir(::dup(folder))) {
    while (const dirent* entry = ::readdir(entries)) {
      long pid = 0;
      if (std::sscanf(entry->d_name, "inuse.%ld.lock", &pid) == 1 && judged.insert(pid).second) facts += ::kill(static_cast<pid_t>(pid), 0) == 0;
    }
    ::closedir(entries);
  }
  if (const int log = ::openat(folder, "events.jsonl", O_RDONLY | O_NOFOLLOW | O_CLOEXEC); log >= 0) {
    struct stat status {};
    ::fstat(log, &status);
    if (status.st_size <= 2 * endBytes) {
      facts += readRange(log, buffer, 0, status.st_size);
    } else {
      facts += readRange(log, buffer, 0, endBytes);
      facts += readRange(log, buffer, status.st_size - endBytes, endBytes);
    }
    ::close(log);
  }
  if (listed) {
    if (const int workspace = ::openat(folder, "workspace.yaml", O_RDONLY | O_NOFOLLOW | O_CLOEXEC); workspace >= 0) {
      struct stat status {};
      ::fstat(workspace, &status);
      facts += readRange(workspace, buffer, 0, status.st_size);
      ::close(workspace);
    }
    const std::string database = statePath + "/" + name + "/session.db";
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(database.c_str(), &connection, SQLITE_OPEN_READONLY, fileSystem()) == SQLITE_OK) {
      sqlite3_stmt* count = nullptr;
      if (sqlite3_prepare_v2(connection, "SELECT count(*) FILTER (WHERE status = 'done'), count(*) FROM todos", -1,
                             &count, nullptr) == SQLITE_OK &&
          sqlite3_step(count) == SQLITE_ROW) {
        facts += sqlite3_column_int64(count, 0) + sqlite3_column_int64(count, 1);
      }
      sqlite3_finalize(count);
    }
    sqlite3_close_v2(connection);
  }
  ::close(folder);
  return facts;
}

std::int64_t readFolder(const fs::path& home) {
  const std::string statePath = (home / "session-state").string();
  const int stateFolder = ::open(statePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (stateFolder < 0) return 0;
  std::vector<std::string> names;
  if (DIR* entries = ::fdopendir(::dup(stateFolder))) {
    while (const dirent* entry = ::readdir(entries)) {
      if (entry->d_type == DT_DIR && entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    ::closedir(entries);
  }
  std::vector<char> buffer;
  std::set<long> judged;
  std::int64_t facts = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    facts += readSession(stateFolder, names[i].c_str(), i < listedSessions, buffer, judged, statePath);
  }
  ::close(stateFolder);
  return facts;
}

}  // namespace floor_program

void BM_FloorOfTheFirstRead(benchmark::State& state) {
  makeBenchFolder();
  for (auto _ : state) benchmark::DoNotOptimize(floor_program::readFolder(benchHome));
}
BENCHMARK(BM_FloorOfTheFirstRead)->Unit(benchmark::kMillisecond);

// The to-do databases of the 200 sessions, three ways: the way this reader once went (one in-memory
// connection that attaches each database read-only, queries it and detaches it, SQLite's own file
// system and locks, the statements compiled anew each time), the reader now (its own file system,
// no lock, no -shm, the attach and detach statements kept, the counts, the title and the schema's
// check), and a rescan of databases that did not change (two lstats each).
std::vector<fs::path> benchDatabases() {
  std::vector<fs::path> databases;
  for (int i = 0; i < sessionCount; ++i) {
    databases.push_back(benchHome / "session-state" / ("session-" + std::to_string(i)) / "session.db");
  }
  return databases;
}

void BM_TodosAsOnceRead(benchmark::State& state) {
  makeBenchFolder();
  const auto databases = benchDatabases();
  sqlite3* connection = nullptr;
  sqlite3_open_v2(":memory:", &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
  sqlite3_stmt* attach = nullptr;
  sqlite3_stmt* detach = nullptr;
  sqlite3_prepare_v2(connection, "ATTACH ?1 AS session", -1, &attach, nullptr);
  sqlite3_prepare_v2(connection, "DETACH session", -1, &detach, nullptr);
  for (auto _ : state) {
    std::int64_t total = 0;
    for (const fs::path& database : databases) {
      const std::string uri = "file:" + database.string() + "?mode=ro";
      sqlite3_bind_text(attach, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(attach);
      sqlite3_reset(attach);
      sqlite3_stmt* query = nullptr;
      sqlite3_prepare_v2(connection, "SELECT count(*) FILTER (WHERE status = 'done'), count(*) FROM session.todos", -1,
                         &query, nullptr);
      if (sqlite3_step(query) == SQLITE_ROW) total += sqlite3_column_int64(query, 1);
      sqlite3_finalize(query);
      sqlite3_step(detach);
      sqlite3_reset(detach);
    }
    benchmark::DoNotOptimize(total);
  }
  sqlite3_finalize(attach);
  sqlite3_finalize(detach);
  sqlite3_close(connection);
}
BENCHMARK(BM_TodosAsOnceRead)->Unit(benchmark::kMillisecond);

void BM_TodosAsTheCompanionReads(benchmark::State& state) {
  makeBenchFolder();
  const auto databases = benchDatabases();
  brellan::companion::TodoCounter counter;
  for (auto _ : state) {
    std::int64_t total = 0;
    for (const fs::path& database : databases) total += counter.count(database).total;
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_TodosAsTheCompanionReads)->Unit(benchmark::kMillisecond);

void BM_TodosRescanUnchanged(benchmark::State& state) {
  makeBenchFolder();
  const auto databases = benchDatabases();
  brellan::companion::TodoCounter counter;
  std::vector<std::optional<brellan::companion::TodoFilesStamp>> stamps(databases.size());
  for (std::size_t i = 0; i < databases.size(); ++i) counter.readIfChanged(databases[i], stamps[i]);
  for (auto _ : state) {
    std::size_t read = 0;
    for (std::size_t i = 0; i < databases.size(); ++i) read += counter.readIfChanged(databases[i], stamps[i]).has_value();
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_TodosRescanUnchanged)->Unit(benchmark::kMillisecond);

// The 500 MB log alone: its first read against reading it whole.
const fs::path longLog = benchHome / "session-state" / "session-0" / "events.jsonl";

void BM_CatTheLongLog(benchmark::State& state) {
  makeBenchFolder();
  std::vector<char> buffer(128 * 1024);
  for (auto _ : state) {
    std::uintmax_t total = 0;
    const int fd = ::open(longLog.c_str(), O_RDONLY | O_CLOEXEC);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::uintmax_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_CatTheLongLog)->Unit(benchmark::kMillisecond);

void BM_FirstReadOfTheLongLog(benchmark::State& state) {
  makeBenchFolder();
  brellan::companion::EventDecoder decoder;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    brellan::companion::EventLog log;
    log.update(longLog, decoder);
    benchmark::DoNotOptimize(log.facts());
    bytes = log.bytesRead();
  }
  state.counters["MB_read"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_FirstReadOfTheLongLog)->Unit(benchmark::kMillisecond);

// `brellan-companion run` on a folder of its own, with a container that this process watches.
class FollowingCompanion {
 public:
  FollowingCompanion() {
    fs::remove_all(root_);
    fs::create_directories(container_);
    for (int i = 0; i < 20; ++i) {
      const fs::path folder = root_ / ".copilot" / "session-state" / ("s" + std::to_string(i));
      fs::create_directories(folder);
      const SessionFolder session(folder);
      session.writeLog(ordinaryLog(i));
      session.addLock(::getpid());
    }
    ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    watch_ = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch_, container_.c_str(), IN_MOVED_TO);
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string home = (root_ / ".copilot").string(), container = container_.string();
      ::execl(BRELLAN_COMPANION_PROGRAM, BRELLAN_COMPANION_PROGRAM, "run", "--copilot-home", home.c_str(), "--container",
              container.c_str(), "--recent", "1000000", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    waitForSnapshot();
  }
  ~FollowingCompanion() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(watch_);
  }

  SessionFolder session() const { return SessionFolder(root_ / ".copilot" / "session-state" / "s3"); }
  const fs::path& container() const { return container_; }

  // Blocks until the snapshot file is renamed into the container.
  bool waitForSnapshot() const {
    return brellan::bench::waitForName(watch_, brellan::snapshotFileName, 10000);
  }

 private:
  fs::path root_ = fs::absolute("companion-bench/follow");
  fs::path container_ = root_ / "container";
  int watch_ = -1;
  pid_t pid_ = -1;
};

void BM_AppendedEventToRenamedSnapshot(benchmark::State& state) {
  FollowingCompanion companion;
  const SessionFolder session = companion.session();
  long events = 0;
  for (auto _ : state) {
    // Each event reports a new intent, so each one changes the session's row.
    ++events;
    session.appendLog({toolStart("n" + std::to_string(events), "report_intent", {{"intent", "Step " + std::to_string(events)}})});
    if (!companion.waitForSnapshot()) {
      state.SkipWithError("the companion wrote no snapshot");
      break;
    }
  }
}
BENCHMARK(BM_AppendedEventToRenamedSnapshot)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareReplaceOfTheSnapshot(benchmark::State& state) {
  FollowingCompanion companion;  // the same folder and disk, the companion idle meanwhile
  const fs::path file = companion.container() / "bare-snapshot.json";
  const std::string bytes = brellan::testing::readFile(companion.container() / brellan::snapshotFileName).value_or("{}");
  for (auto _ : state) benchmark::DoNotOptimize(brellan::foundation::replaceFileAtomically(file, bytes));
}
BENCHMARK(BM_BareReplaceOfTheSnapshot)->Unit(benchmark::kMicrosecond)->UseRealTime();

double threadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The companion's first read and the floor program in turn, pair by pair (which goes first
// alternating), CPU time of each: the ratio's median and spread (target 1.15x). BRELLAN_FLOOR_PAIRS
// sets the number of pairs (default 40; 0 leaves it out).
void firstReadAgainstTheFloorPairByPair() {
  const char* setting = std::getenv("BRELLAN_FLOOR_PAIRS");
  const int pairs = setting != nullptr ? std::atoi(setting) : 40;
  if (pairs <= 0) return;
  makeBenchFolder();
  const auto companion = [] {
    brellan::companion::CopilotFolder folder(benchHome);
    folder.rescan();
    benchmark::DoNotOptimize(brellan::companion::snapshotOf(folder, {}, {brellan::foundation::Date{0}, 1e9}));
  };
  const auto floor = [] { benchmark::DoNotOptimize(floor_program::readFolder(benchHome)); };
  const auto timed = [](const auto& work) {
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
  };
  std::vector<double> ratios;
  for (int i = 0; i < pairs; ++i) {
    double ours = 0;
    double bare = 0;
    if (i % 2 == 0) {
      ours = timed(companion);
      bare = timed(floor);
    } else {
      bare = timed(floor);
      ours = timed(companion);
    }
    ratios.push_back(ours / bare);
  }
  std::sort(ratios.begin(), ratios.end());
  const auto at = [&](double q) { return ratios[static_cast<std::size_t>(q * static_cast<double>(ratios.size() - 1) + 0.5)]; };
  std::printf("%-58s median %.2fx (p10 %.2fx, p90 %.2fx, %d pairs; target 1.15x)\n",
              "companion: first read / the floor program, pair by pair", at(0.5), at(0.1), at(0.9), pairs);
}

// One kind of first read alone, for a profiler: BRELLAN_PROFILE_FIRST_READ=companion or floor runs it
// BRELLAN_PROFILE_REPEAT times (default 1) once the folder is made, after a line "profiled reads start"
// on stderr (where a system-call trace begins to count), and ends the program.
int profileFirstReadAlone(const char* which) {
  makeBenchFolder();
  const char* setting = std::getenv("BRELLAN_PROFILE_REPEAT");
  const int repeat = setting != nullptr ? std::max(1, std::atoi(setting)) : 1;
  const bool floor = std::strcmp(which, "floor") == 0;
  if (!floor && std::strcmp(which, "companion") != 0) {
    std::fprintf(stderr, "BRELLAN_PROFILE_FIRST_READ must be companion or floor, not %s\n", which);
    return 2;
  }
  static constexpr char marker[] = "profiled reads start\n";
  (void)!::write(STDERR_FILENO, marker, sizeof marker - 1);
  for (int i = 0; i < repeat; ++i) {
    if (floor) {
      benchmark::DoNotOptimize(floor_program::readFolder(benchHome));
    } else {
      brellan::companion::CopilotFolder folder(benchHome);
      folder.rescan();
      benchmark::DoNotOptimize(brellan::companion::snapshotOf(folder, {}, {brellan::foundation::Date{0}, 1e9}));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // SQLite set up as in brellan-companion, whose first use of it is the companion's own (here the
  // folder's to-do databases are written first).
  brellan::companion::TodoCounter sqliteConfiguredAsInTheCompanion;
  if (const char* which = std::getenv("BRELLAN_PROFILE_FIRST_READ")) return profileFirstReadAlone(which);
  return brellan::bench::runThenPrintRatios(argc, argv, [](const brellan::bench::RatioReporter& reporter) {
    reporter.printRatio("companion: first read of 200 sessions (500 MB log) / cat", "BM_FirstReadOfTheFolder",
                        "BM_CatTheFolder", 3);
    reporter.printRatio("companion: first read / the floor program", "BM_FirstReadOfTheFolder",
                        "BM_FloorOfTheFirstRead");
    reporter.printRatio("the floor program / cat", "BM_FloorOfTheFirstRead", "BM_CatTheFolder", 3);
    reporter.printRatio("to-dos of 200 databases: the reader now / as once read", "BM_TodosAsTheCompanionReads",
                        "BM_TodosAsOnceRead");
    reporter.printRatio("to-dos of 200 databases: a rescan of unchanged ones / reading them",
                        "BM_TodosRescanUnchanged", "BM_TodosAsTheCompanionReads", 3);
    firstReadAgainstTheFloorPairByPair();
    reporter.printRatio("companion: first read of the 500 MB log alone / cat of it", "BM_FirstReadOfTheLongLog",
                        "BM_CatTheLongLog", 4);
    reporter.printWallRatio("companion: appended event to renamed snapshot / bare replace",
                            "BM_AppendedEventToRenamedSnapshot/real_time", "BM_BareReplaceOfTheSnapshot/real_time");
  });
}
