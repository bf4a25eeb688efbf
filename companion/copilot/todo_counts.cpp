#include "companion/copilot/todo_counts.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace brellan::companion {
namespace {

// Bounds of one read. A real to-do list has tens of rows, each a few hundred bytes.
constexpr int maxValueBytes = 1000000;
// Steps of SQLite's machine between two looks at the clock, and the time a read may take: a real
// list of tens of rows takes well under a millisecond, and one step can cost a millisecond (a
// column computed on every row). Pending signals are looked at only once a read is slow.
constexpr int stepsPerCheck = 10;
constexpr auto readBudget = std::chrono::milliseconds(250);
constexpr auto slowRead = std::chrono::milliseconds(10);

// The database's name as a file: URI, so that mode=ro applies. The characters a URI gives a meaning
// are escaped.
std::string fileURI(const std::filesystem::path& database) {
  std::string uri = "file:";
  for (const char c : database.string()) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char digits[] = "0123456789abcdef";
      uri += '%';
      uri += digits[(static_cast<unsigned char>(c) >> 4) & 0xF];
      uri += digits[static_cast<unsigned char>(c) & 0xF];
    } else {
      uri += c;
    }
  }
  return uri + "?mode=ro";
}

// SQLite's memory statistics take a global lock on every allocation, and nothing here reads them.
// It can only be set before SQLite starts; in a process where it already has, this does nothing.
void configureOnce() {
  static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)configured;
}

// The default file system of SQLite with three changes, for reading a folder that is not ours:
//   - Every database, journal and log is opened read-only, and never created: the write-ahead log
//     SQLite would otherwise open for writing (creating it when missing, and waking every watcher of
//     the folder when it closes it) is opened for reading or not at all. Nothing is ever deleted.
//   - An absolute name is taken as it is given. The default walks the name a folder at a time (an
//     lstat for each, and a getcwd) to find the file a symbolic link stands for, so that the journal
//     and log beside that file are used. Here that walk finds nothing: a session.db that is a link
//     is refused before it is opened, and SQLite opens the file with O_NOFOLLOW besides, so the file
//     is the one named and its journal and log are the ones beside the name.
//   - Its name is its own, and it is never made the default.
constexpr const char* readOnlyFileSystem = "brellan-read-only";

// The file system it is made from; set once, before it is registered.
sqlite3_vfs* baseFileSystem = nullptr;

int fullPathnameAsNamed(sqlite3_vfs*, const char* name, int size, char* out) {
  const std::size_t length = std::strlen(name);
  if (name[0] != '/' || length >= static_cast<std::size_t>(size)) {
    return baseFileSystem->xFullPathname(baseFileSystem, name, size, out);
  }
  std::memcpy(out, name, length + 1);
  return SQLITE_OK;
}

// A file of Copilot's as SQLite sees it through this file system: opened for reading with our own
// call (the default file system opens a log or journal for writing when it can, and as root gives
// it the database's owner, both of which wake every watcher of the folder), never written, never
// locked (a lock would make a writer wait, and a write lock cannot be taken on a file opened for
// reading). With no shared-memory methods and the connection in exclusive locking mode, SQLite
// keeps a write-ahead log's index in its own memory.
struct ForeignFile {
  sqlite3_file base;
  int fd;  // -1 for a log that is not there
};

int descriptorOf(sqlite3_file* file) { return reinterpret_cast<ForeignFile*>(file)->fd; }

int closeFile(sqlite3_file* file) {
  if (const int fd = descriptorOf(file); fd >= 0) ::close(fd);
  return SQLITE_OK;
}
int readFile(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  const int fd = descriptorOf(file);
  auto* bytes = static_cast<char*>(buffer);
  std::size_t filled = 0;
  while (fd >= 0 && filled < static_cast<std::size_t>(amount)) {
    const ssize_t got = ::pread(fd, bytes + filled, static_cast<std::size_t>(amount) - filled,
                                static_cast<off_t>(offset) + static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return SQLITE_IOERR_READ;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled == static_cast<std::size_t>(amount)) return SQLITE_OK;
  std::memset(bytes + filled, 0, static_cast<std::size_t>(amount) - filled);
  return SQLITE_IOERR_SHORT_READ;
}
int refuseWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int refuseTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int skipSync(sqlite3_file*, int) { return SQLITE_OK; }
int fileSize(sqlite3_file* file, sqlite3_int64* size) {
  *size = 0;
  struct stat info {};
  const int fd = descriptorOf(file);
  if (fd < 0) return SQLITE_OK;
  if (::fstat(fd, &info) != 0) return SQLITE_IOERR_FSTAT;
  *size = info.st_size;
  return SQLITE_OK;
}
int noLock(sqlite3_file*, int) { return SQLITE_OK; }
int noReservedLock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int noFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int sectorSize(sqlite3_file*) { return 4096; }
int deviceCharacteristics(sqlite3_file*) { return 0; }

const sqlite3_io_methods foreignFileMethods = {
    1,       closeFile, readFile, refuseWrite, refuseTruncate, skipSync, fileSize, noLock, noLock, noReservedLock,
    noFileControl, sectorSize, deviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int openReadOnly(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  constexpr int foreignFiles = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL;
  file->pMethods = nullptr;
  // The connection's own temporary files: none are made (temp_store=MEMORY), and none may be.
  if (name == nullptr || !(flags & foreignFiles)) return SQLITE_CANTOPEN;
  const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(fd);
    return SQLITE_CANTOPEN;
  }
  // A database in write-ahead-log mode whose log is gone (the writer checkpointed and closed): SQLite
  // still wants a log, and an empty one is what it would have made.
  if (fd < 0 && !(errno == ENOENT && (flags & SQLITE_OPEN_WAL))) return SQLITE_CANTOPEN;
  reinterpret_cast<ForeignFile*>(file)->fd = fd;
  file->pMethods = &foreignFileMethods;
  if (outFlags != nullptr) *outFlags = SQLITE_OPEN_READONLY | (flags & foreignFiles);
  return SQLITE_OK;
}

int neverDelete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }

// Registered once for the process. A copy of the default with its own name and its own files.
const char* registerReadOnlyFileSystemOnce() {
  static const bool registered = [] {
    baseFileSystem = sqlite3_vfs_find(nullptr);
    if (baseFileSystem == nullptr) return false;
    static sqlite3_vfs readOnly = *baseFileSystem;
    readOnly.pNext = nullptr;
    readOnly.zName = readOnlyFileSystem;
    readOnly.szOsFile = sizeof(ForeignFile);
    readOnly.xFullPathname = fullPathnameAsNamed;
    readOnly.xOpen = openReadOnly;
    readOnly.xDelete = neverDelete;
    return sqlite3_vfs_register(&readOnly, 0) == SQLITE_OK;
  }();
  return registered ? readOnlyFileSystem : nullptr;
}

struct CloseConnection {
  void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Ends a query past its budget, or as soon as a stop signal waits (the follower blocks them and
// reads them from a signalfd; a read must not keep it from them).
struct Budget {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool stopped = false;
};

bool isStopSignalPending() {
  sigset_t pending;
  return ::sigpending(&pending) == 0 && (sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1 ||
                                         sigismember(&pending, SIGHUP) == 1);
}

int checkBudget(void* context) {
  auto& budget = *static_cast<Budget*>(context);
  const auto spent = std::chrono::steady_clock::now() - budget.start;
  if (spent > readBudget) return 1;
  if (spent > slowRead && isStopSignalPending()) {
    budget.stopped = true;
    return 1;
  }
  return 0;
}

Statement prepare(sqlite3* connection, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(connection, sql, -1, &raw, nullptr) != SQLITE_OK) return nullptr;
  return Statement(raw);
}

bool execute(sqlite3* connection, const char* sql) {
  return sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The name a database is attached under, and the statements that attach it and take it away: kept
// with the connection for all the reads it makes.
constexpr const char* attachStatement = "ATTACH ?1 AS todo_file";
constexpr const char* detachStatement = "DETACH todo_file";

}  // namespace

// One connection, in memory, that can do nothing but read within the bounds above, and to which each
// database is attached in turn for one read and taken away after it. A connection of its own for
// each database cost a quarter more: SQLite sets each one up (its functions, its full-text and
// R-tree modules) and takes it down again.
struct TodoCounter::Reader {
  Connection connection;
  Statement attach;
  Statement detach;
};

void TodoCounter::ReaderDeleter::operator()(Reader* reader) const { delete reader; }

namespace {

std::unique_ptr<TodoCounter::Reader, TodoCounter::ReaderDeleter> openReader() {
  configureOnce();
  const char* fileSystem = registerReadOnlyFileSystemOnce();
  if (fileSystem == nullptr) return nullptr;
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2("file::memory:?mode=ro", &raw,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, fileSystem);
  Connection connection(raw);
  if (opened != SQLITE_OK) return nullptr;
  sqlite3* db = connection.get();
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, maxValueBytes);
  sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 100000);
  sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 100);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 1);  // the one database read at a time
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  // Exclusive locking mode, set before any database is attached, is every attached database's: a
  // write-ahead log's index is kept in this connection's memory, and no -shm is opened or made. Its
  // locks are the file system's, which lock nothing: no writer ever waits for us (a read that races
  // a write fails or counts a moment's state, and the write's own events read it again). A database
  // is attached for one read only, so the connection's memory of it is never stale.
  // The page cache stays at SQLite's default bound (2 MB) a database; temporary files, which a
  // count of one table never needs, cannot be made (the file system refuses them).
  if (!execute(db, "PRAGMA locking_mode=EXCLUSIVE")) return nullptr;
  Statement attach = prepare(db, attachStatement);
  Statement detach = prepare(db, detachStatement);
  if (!attach || !detach) return nullptr;
  return std::unique_ptr<TodoCounter::Reader, TodoCounter::ReaderDeleter>(
      new TodoCounter::Reader{std::move(connection), std::move(attach), std::move(detach)});
}

// The counts of at most 100,000 rows, and the title of the row "in_progress" changed last.
constexpr const char* countQuery =
    "SELECT count(*) FILTER (WHERE status = 'done'), count(*), "
    "(SELECT substr(title, 1, 4096) FROM todo_file.todos WHERE status = 'in_progress' ORDER BY updated_at DESC LIMIT 1) "
    "FROM (SELECT status FROM todo_file.todos LIMIT 100000)";
// The same without the title, for a table that lacks its columns.
constexpr const char* countOnlyQuery =
    "SELECT count(*) FILTER (WHERE status = 'done'), count(*), NULL FROM (SELECT status FROM todo_file.todos LIMIT 100000)";
// What the file declares, to check that `todos` is a plain table on which no trigger is declared.
constexpr const char* schemaQuery = "SELECT type, name, tbl_name, sql FROM todo_file.sqlite_schema";

std::string_view textOf(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text == nullptr ? std::string_view()
                         : std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// SQLite's NOCASE: ASCII letters folded, nothing else.
bool equalIgnoringCase(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

// One row of sqlite_schema that makes `todos` something other than a plain table: anything else
// named so in any case (a view, an index, a virtual table, a table whose name differs in case), or a
// trigger on it. Comparing here costs less than the same test in the query: the statement is
// compiled anew for every database, and the test's expressions were a sixth of a read.
bool spoilsTodos(sqlite3_stmt* row) {
  const std::string_view type = textOf(row, 0), name = textOf(row, 1), sql = textOf(row, 3);
  const bool declaredVirtual = sql.size() >= 14 && equalIgnoringCase(sql.substr(0, 14), "create virtual");
  if (equalIgnoringCase(name, "todos") && (type != "table" || name != "todos" || declaredVirtual)) return true;
  return type == "trigger" && equalIgnoringCase(textOf(row, 2), "todos");
}

TodoFilesStamp::File stampOf(const char* name) {
  TodoFilesStamp::File file;
  struct stat info {};
  if (::fstatat(AT_FDCWD, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return file;
  file.present = true;
  file.regular = S_ISREG(info.st_mode);
  file.device = file.regular ? info.st_dev : 0;  // a link or a folder is told apart by its inode
  file.inode = info.st_ino;
  file.size = info.st_size;
  file.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return file;
}

bool changedJustNow(const TodoFilesStamp& stamp) {
  timespec clock{};
  ::clock_gettime(CLOCK_REALTIME, &clock);
  const std::int64_t now = static_cast<std::int64_t>(clock.tv_sec) * 1000000000 + clock.tv_nsec;
  for (const TodoFilesStamp::File* file : {&stamp.database, &stamp.writeAheadLog}) {
    if (file->present && now - file->modifiedNanoseconds < 1000000000) return true;
  }
  return false;
}

}  // namespace

TodoFilesStamp todoFilesStamp(const std::filesystem::path& database) {
  TodoFilesStamp stamp;
  stamp.database = stampOf(database.c_str());
  stamp.writeAheadLog = stampOf((database.string() + "-wal").c_str());
  return stamp;
}

TodoCounter::TodoCounter() { configureOnce(); }

TodoCounter::Outcome TodoCounter::read(const std::filesystem::path& database, TodoCounts& counts, bool plainFile) {
  counts = {};
  struct stat info {};
  if (!plainFile &&
      (::fstatat(AT_FDCWD, database.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))) {
    return Outcome::refused;
  }
  // While a stop signal that ended a read waits, the reads after it do not start.
  if (stopped_ && isStopSignalPending()) return Outcome::notNow;
  stopped_ = false;
  ++reads_;
  if (!reader_) reader_ = openReader();
  if (!reader_) return Outcome::refused;
  sqlite3* db = reader_->connection.get();
  Budget budget;
  sqlite3_progress_handler(db, stepsPerCheck, checkBudget, &budget);
  // Attaching reads the file's schema. The counts and the title of the row "in_progress" changed
  // last are then read in one read transaction, and the check of the schema in the same one, while
  // the count's statement is still at its row, so that all of them see one state of the file. A
  // write-ahead log's index, read at the attach and kept in this connection's memory, holds that
  // state from the attach on; in rollback-journal mode the query's transaction reads the file anew,
  // and a schema changed since the attach is read again (SQLite compares the schema's cookie).
  Outcome outcome = Outcome::refused;
  const std::string uri = fileURI(database);
  sqlite3_bind_text(reader_->attach.get(), 1, uri.c_str(), static_cast<int>(uri.size()), SQLITE_STATIC);
  const bool attached = sqlite3_step(reader_->attach.get()) == SQLITE_DONE;
  int error = sqlite3_extended_errcode(db);
  sqlite3_reset(reader_->attach.get());
  sqlite3_clear_bindings(reader_->attach.get());
  if (attached) {
    {
      Statement query = prepare(db, countQuery);
      if (!query) query = prepare(db, countOnlyQuery);
      if (query && sqlite3_step(query.get()) == SQLITE_ROW) {
        Statement schema = prepare(db, schemaQuery);
        int step = schema ? sqlite3_step(schema.get()) : SQLITE_ERROR;
        for (; step == SQLITE_ROW && !spoilsTodos(schema.get()); step = sqlite3_step(schema.get())) {
        }
        if (step == SQLITE_DONE) {
          counts = TodoCounts{sqlite3_column_int64(query.get(), 0), sqlite3_column_int64(query.get(), 1), {}};
          if (sqlite3_column_type(query.get(), 2) == SQLITE_TEXT) counts.inProgressTitle = textOf(query.get(), 2);
          outcome = Outcome::counted;
        }
      }
      error = sqlite3_extended_errcode(db);
    }
    // The statements are finalized: the database can be taken away, outside the read's budget. A
    // connection that cannot let it go is not used again.
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    const bool detached = sqlite3_step(reader_->detach.get()) == SQLITE_DONE;
    sqlite3_reset(reader_->detach.get());
    if (!detached) reader_.reset();
  } else {
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
  }
  stopped_ = budget.stopped;
  if (outcome == Outcome::counted) return outcome;
  counts = {};
  // A writer's moment (busy, a hot journal to roll back, a cut read) or a stop: try again later.
  if (budget.stopped || isStopSignalPending() || (error & 0xFF) == SQLITE_BUSY || (error & 0xFF) == SQLITE_LOCKED ||
      error == SQLITE_READONLY_ROLLBACK || error == SQLITE_READONLY_RECOVERY || error == SQLITE_READONLY_CANTINIT ||
      (error & 0xFF) == SQLITE_IOERR) {
    return Outcome::notNow;
  }
  return Outcome::refused;
}

TodoCounts TodoCounter::count(const std::filesystem::path& database) {
  TodoCounts counts;
  read(database, counts);
  return counts;
}

std::optional<TodoCounts> TodoCounter::readIfChanged(const std::filesystem::path& database,
                                                     std::optional<TodoFilesStamp>& stamp) {
  const TodoFilesStamp now = todoFilesStamp(database);
  if (stamp && *stamp == now) return std::nullopt;
  TodoCounts counts;
  // A name that is not a plain file is no database: the stamp's lstat has told.
  if (now.database.regular && read(database, counts, true) == Outcome::notNow) {
    stamp.reset();
    return std::nullopt;
  }
  // A file changed within the last second may change again without its stamp changing: the
  // kernel's file times move in ticks of a few milliseconds, and a write in the same tick keeps
  // the size too (the CLI makes its database and fills it in one go). Such a stamp is not kept,
  // so the next change notified reads the file again.
  stamp = changedJustNow(now) ? std::nullopt : std::optional<TodoFilesStamp>(now);
  return counts;
}

}  // namespace brellan::companion
