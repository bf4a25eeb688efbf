#pragma once
// The agent's to-do list in a session's session.db, counted.
//
// Copilot's folder is read, never written: each database is attached read-only, for one read, to a
// connection of the counter's own that lives in memory, through a file system of our own that never
// opens a file for writing, never creates or deletes one (no -wal, no -shm, no -journal of ours),
// and takes no lock. A database in write-ahead-log mode is read with the log's index in the
// connection's own memory instead of the -shm file, so it reads the same on a read-only mount. The
// file is not trusted: `todos` must be a plain table with no trigger, views and triggers are
// switched off, each value is capped at 1 MB, the cache at SQLite's default 2 MB, a query at
// 100,000 rows and a bounded time, and a stop signal pending (SIGTERM, SIGINT, SIGHUP) ends the
// read at once.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace brellan::companion {

struct TodoCounts {
  std::int64_t done = 0;
  std::int64_t total = 0;
  std::string inProgressTitle;  // of the row "in_progress" changed last, or empty
  friend bool operator==(const TodoCounts&, const TodoCounts&) = default;
};

// What tells whether a database may have changed without reading it: the file and its -wal.
struct TodoFilesStamp {
  struct File {
    bool present = false;
    bool regular = false;  // a plain file, not a link, folder or other kind
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    friend bool operator==(const File&, const File&) = default;
  };
  File database;
  File writeAheadLog;
  friend bool operator==(const TodoFilesStamp&, const TodoFilesStamp&) = default;
};

class TodoCounter {
 public:
  // Sets SQLite up for these reads, once per process: it takes only before SQLite's first use.
  TodoCounter();

  // Rows of `todos` with status "done", and all rows; the database is never created or changed.
  // 0 and 0 when there is no readable database or table, or it is refused.
  TodoCounts count(const std::filesystem::path& database);

  // The counts, read only when the database or its log changed since `stamp` was taken (which is
  // then brought up to date). Absent when nothing changed, or when the database cannot be read
  // just now (a writer's hot journal, a stop signal): the counts known so far then stand.
  std::optional<TodoCounts> readIfChanged(const std::filesystem::path& database, std::optional<TodoFilesStamp>& stamp);

  // Reads made and skipped, for the benchmarks.
  std::uint64_t reads() const { return reads_; }

  struct Reader;  // the connection the databases are read through, made at the first read
  struct ReaderDeleter {
    void operator()(Reader* reader) const;
  };

 private:
  enum class Outcome { counted, refused, notNow };
  // `plainFile`: the caller has just seen that the name is a plain file (the stamp's lstat).
  Outcome read(const std::filesystem::path& database, TodoCounts& counts, bool plainFile = false);
  std::unique_ptr<Reader, ReaderDeleter> reader_;
  std::uint64_t reads_ = 0;
  bool stopped_ = false;  // the last read was ended by a stop signal
};

// The stamp of a database and its log, taken without following a link (one lstat each).
TodoFilesStamp todoFilesStamp(const std::filesystem::path& database);

}  // namespace brellan::companion
