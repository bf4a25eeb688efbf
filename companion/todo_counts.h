#pragma once
// The agent's to-do list in a session's session.db, counted.

#include <cstdint>
#include <filesystem>

namespace brellan::companion {

struct TodoCounts {
  std::int64_t done = 0;
  std::int64_t total = 0;
  friend bool operator==(const TodoCounts&, const TodoCounts&) = default;
};

// Rows of `todos` with status "done", and all rows, through a read-only connection (mode=ro) that
// never creates or changes the database. 0 and 0 when there is no readable database or table.
TodoCounts countTodos(const std::filesystem::path& database);

}  // namespace brellan::companion
