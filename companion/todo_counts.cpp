#include "companion/todo_counts.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace brellan::companion {
namespace {

// The database's name as a file: URI, so that mode=ro applies; the characters a URI gives a
// meaning are escaped.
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

// The default file system of SQLite but for one step: an absolute name is taken as it is given.
// The default one walks the name a folder at a time (an lstat for each, a dozen for a database in
// ~/.copilot/session-state/<id>/) to find the file a symbolic link stands for, so that the journal
// and write-ahead log beside that file are used. Here that walk finds nothing: count() refuses a
// session.db that is a link, and SQLite opens the file with O_NOFOLLOW besides, so the file is the
// one named, and its journal and log are the ones beside the name (links among the folders above
// lead the kernel to the same folder for all three). Locking and reading stay SQLite's own.
constexpr const char* asNamedFileSystem = "brellan-as-named";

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

// Registered once for the process, never made the default. A copy of the default with its own
// name: SQLite's Unix file systems (unix, unix-excl, unix-none...) are such copies of one another,
// whose functions take their settings from the object they are called with.
const char* registerAsNamedFileSystemOnce() {
  static const bool registered = [] {
    baseFileSystem = sqlite3_vfs_find(nullptr);
    if (baseFileSystem == nullptr) return false;
    static sqlite3_vfs asNamed = *baseFileSystem;
    asNamed.pNext = nullptr;
    asNamed.zName = asNamedFileSystem;
    asNamed.xFullPathname = fullPathnameAsNamed;
    return sqlite3_vfs_register(&asNamed, 0) == SQLITE_OK;
  }();
  return registered ? asNamedFileSystem : nullptr;
}

}  // namespace

void TodoCounter::CloseConnection::operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
void TodoCounter::FinalizeStatement::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

TodoCounter::TodoCounter() {
  configureOnce();
  sqlite3* raw = nullptr;
  // SQLITE_OPEN_URI makes the names given to ATTACH URIs too, so that mode=ro applies to them; the
  // attached databases are opened through this connection's file system.
  const int opened = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI,
                                     registerAsNamedFileSystemOnce());
  connection_.reset(raw);
  if (opened != SQLITE_OK) {
    connection_.reset();
    return;
  }
  // The CLI may be writing: wait a little for its lock rather than report nothing.
  sqlite3_busy_timeout(connection_.get(), 100);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection_.get(), "ATTACH ?1 AS session", -1, &statement, nullptr) == SQLITE_OK) {
    attach_.reset(statement);
  }
  statement = nullptr;
  if (sqlite3_prepare_v2(connection_.get(), "DETACH session", -1, &statement, nullptr) == SQLITE_OK) {
    detach_.reset(statement);
  }
}

// A query of its own, so that a table without these columns still gives its counts.
std::string TodoCounter::inProgressTitle() {
  sqlite3_stmt* raw = nullptr;
  std::string title;
  if (sqlite3_prepare_v2(connection_.get(),
                         "SELECT title FROM session.todos WHERE status = 'in_progress' "
                         "ORDER BY updated_at DESC LIMIT 1",
                         -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return title;
  }
  const std::unique_ptr<sqlite3_stmt, FinalizeStatement> query(raw);
  if (sqlite3_step(query.get()) == SQLITE_ROW && sqlite3_column_type(query.get(), 0) == SQLITE_TEXT) {
    const auto* text = sqlite3_column_text(query.get(), 0);
    const int bytes = sqlite3_column_bytes(query.get(), 0);
    // More than a row's activity could ever show is not copied.
    title.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(std::min(bytes, 4096)));
  }
  return title;
}

TodoCounts TodoCounter::count(const std::filesystem::path& database) {
  std::error_code error;
  if (!attach_ || !detach_ || !std::filesystem::is_regular_file(std::filesystem::symlink_status(database, error))) {
    return {};
  }
  const std::string uri = fileURI(database);
  sqlite3_bind_text(attach_.get(), 1, uri.c_str(), static_cast<int>(uri.size()), SQLITE_STATIC);
  const bool attached = sqlite3_step(attach_.get()) == SQLITE_DONE;
  sqlite3_reset(attach_.get());
  sqlite3_clear_bindings(attach_.get());
  if (!attached) return {};

  TodoCounts counts;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(connection_.get(),
                         "SELECT count(*) FILTER (WHERE status = 'done'), count(*) FROM session.todos", -1, &raw,
                         nullptr) == SQLITE_OK) {
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> query(raw);
    if (sqlite3_step(query.get()) == SQLITE_ROW) {
      counts = TodoCounts{sqlite3_column_int64(query.get(), 0), sqlite3_column_int64(query.get(), 1), {}};
    }
  }
  counts.inProgressTitle = inProgressTitle();
  // The query is finalized by now, so the database can be let go; if it cannot, a new connection
  // keeps the next count from failing on a name still in use.
  const bool detached = sqlite3_step(detach_.get()) == SQLITE_DONE;
  sqlite3_reset(detach_.get());
  if (!detached) *this = TodoCounter();
  return counts;
}

}  // namespace brellan::companion
