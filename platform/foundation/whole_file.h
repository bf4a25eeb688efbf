#pragma once
// Reading a file whole, in one go.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace brellan::foundation {

// Room the bytes' string leaves in its buffer after them: a JSON parser that reads ahead in blocks
// (simdjson) can read them in place instead of copying them to a padded buffer first.
inline constexpr std::size_t wholeFileRoomAfterBytes = 64;

// Whether a symbolic link as the file's own name is followed, or refuses the read (in the same call
// that opens the file, so no check can be raced).
enum class FinalLink { follow, refuse };

// The file's bytes, or absent when it is missing, unreadable, not a regular file (a FIFO would
// block the reader) or longer than maxBytes. Their string's capacity leaves wholeFileRoomAfterBytes
// after them.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes,
                                         FinalLink link = FinalLink::follow);

// The same read, telling a file that does not exist apart from one that exists but cannot be read.
struct WholeFileRead {
  std::optional<std::string> bytes;
  bool missing = false;  // nothing at the path (ENOENT)
};
WholeFileRead readWholeFileTellingMissing(const std::filesystem::path& file, std::size_t maxBytes,
                                          FinalLink link = FinalLink::follow);

}  // namespace brellan::foundation
