#pragma once
// Reading a file whole, in one go.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace brellan::foundation {

// The file's bytes, or absent when it is missing, unreadable, not a regular file (a FIFO would
// block the reader) or longer than maxBytes.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes);

// The same read, telling a file that does not exist apart from one that exists but cannot be read.
struct WholeFileRead {
  std::optional<std::string> bytes;
  bool missing = false;  // nothing at the path (ENOENT)
};
WholeFileRead readWholeFileTellingMissing(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace brellan::foundation
