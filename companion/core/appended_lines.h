#pragma once
// Follows one file that an agent appends lines to: each read hands over only the complete lines
// written since the last one, and starts again from the top when the file was replaced or shrank.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"

namespace brellan::companion {

struct AppendedLinesLimits {
  std::uint64_t maxLineBytes = 32u << 20;  // a longer line is skipped whole
};

class AppendedLines {
 public:
  AppendedLines() = default;
  explicit AppendedLines(AppendedLinesLimits limits) : limits_(limits) {}

  enum class Read { unchanged, appended, restarted, failed };

  // Reads what was appended. `restart` is called before the lines of a file read again from its
  // start (the caller forgets what it folded); `line` for each complete line, without its "\n".
  // A last line without its "\n" waits for the next read.
  Read read(const std::filesystem::path& file, const std::function<void()>& restart,
            const std::function<void(std::string_view)>& line);

  std::uint64_t bytesRead() const { return bytesRead_; }
  // The file's modification time at the last read.
  std::optional<foundation::Date> modified() const { return modified_; }

 private:
  AppendedLinesLimits limits_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::uint64_t offset_ = 0;  // of the first byte not yet handed over (a partial line stays unread)
  bool known_ = false;
  bool skipping_ = false;  // inside a line longer than the limit
  std::uint64_t bytesRead_ = 0;
  std::optional<foundation::Date> modified_;
};

// Reads a small whole file (a registry entry, an index), at most `maxBytes`; absent when it cannot be
// read, is not a regular file, or is longer.
std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace brellan::companion
