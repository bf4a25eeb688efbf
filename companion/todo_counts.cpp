#include "companion/todo_counts.h"

#include <sqlite3.h>

#include <memory>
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

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

}  // namespace

TodoCounts countTodos(const std::filesystem::path& database) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(database, error))) return {};
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(fileURI(database).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  const std::unique_ptr<sqlite3, CloseDatabase> db(raw);
  if (opened != SQLITE_OK) return {};
  // The CLI may be writing: wait a little for its lock rather than report nothing.
  sqlite3_busy_timeout(db.get(), 100);
  sqlite3_stmt* rawStatement = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT count(*) FILTER (WHERE status = 'done'), count(*) FROM todos", -1,
                         &rawStatement, nullptr) != SQLITE_OK) {
    return {};
  }
  const std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(rawStatement);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return {};
  return TodoCounts{sqlite3_column_int64(statement.get(), 0), sqlite3_column_int64(statement.get(), 1)};
}

}  // namespace brellan::companion
