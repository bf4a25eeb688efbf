#pragma once
// The agent's to-do list in a session's session.db, counted.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace brellan::companion {

struct TodoCounts {
  std::int64_t done = 0;
  std::int64_t total = 0;
  std::string inProgressTitle;  // of the row "in_progress" changed last, or empty
  friend bool operator==(const TodoCounts&, const TodoCounts&) = default;
};

// Counts the to-do lists of session databases, one after another, through one connection of its
// own (in memory) that attaches each database read-only (mode=ro) for one query: a connection
// costs more to make than an attachment, and listed sessions are read in a row.
class TodoCounter {
 public:
  TodoCounter();

  // Rows of `todos` with status "done", and all rows; the database is never created or changed.
  // 0 and 0 when there is no readable database or table.
  TodoCounts count(const std::filesystem::path& database);

 private:
  std::string inProgressTitle();  // of the attached database
  struct CloseConnection {
    void operator()(sqlite3* connection) const;
  };
  struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const;
  };
  std::unique_ptr<sqlite3, CloseConnection> connection_;
  std::unique_ptr<sqlite3_stmt, FinalizeStatement> attach_;
  std::unique_ptr<sqlite3_stmt, FinalizeStatement> detach_;
};

}  // namespace brellan::companion
