/*
 * Follows a growing file by remembering which file it was and how far its lines were handed over.
 * Each read opens it anew, starts over if it was replaced or is now shorter than that offset, and
 * then takes it in chunks, joining lines that cross a chunk's end. The offset moves past ended
 * lines only, except inside a line too long to keep, where skipping_ carries over to the next
 * read.
 */
#include "companion/core/appended_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/foundation/file_descriptor.h"

namespace brellan::companion {
namespace {

constexpr std::size_t chunkBytes = 256 * 1024;

foundation::Date dateOf(const struct stat& status) {
  return foundation::Date{static_cast<double>(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec / 1e9 -
                          foundation::unixEpochToReferenceDate};
}

}  // namespace

AppendedLines::Read AppendedLines::read(const std::filesystem::path& file, const std::function<void()>& restart,
                                        const std::function<void(std::string_view)>& line) {
  // O_NOFOLLOW refuses a link and O_NONBLOCK keeps the open from waiting on a pipe. The kind is
  // then checked on the open descriptor, so the file checked is the file read.
  const foundation::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return Read::failed;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return Read::failed;
  modified_ = dateOf(status);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  bool restarted = false;
  if (!known_ || status.st_dev != device_ || status.st_ino != inode_ || size < offset_) {
    // The first read of a file also calls `restart`, but only a file known before is reported as
    // restarted.
    restarted = known_;
    known_ = true;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    offset_ = 0;
    skipping_ = false;
    if (restart) restart();
  }
  if (size == offset_) return restarted ? Read::restarted : Read::unchanged;

  std::string pending;  // the start of a line that the chunk read so far did not end
  bool& skipping = skipping_;
  std::vector<char> buffer(chunkBytes);
  // Runs ahead of offset_ by the bytes of a line not yet ended.
  std::uint64_t at = offset_;
  bool any = false;
  while (at < size) {
    const ssize_t got = ::pread(fd.get(), buffer.data(), buffer.size(), static_cast<off_t>(at));
    // An error or an early end stops here without failing the read; the next one goes on from
    // offset_.
    if (got <= 0) break;
    bytesRead_ += static_cast<std::uint64_t>(got);
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    at += static_cast<std::uint64_t>(got);
    while (!chunk.empty()) {
      const auto newline = chunk.find('\n');
      if (newline == std::string_view::npos) {
        if (!skipping && pending.size() + chunk.size() <= limits_.maxLineBytes) {
          pending.append(chunk);
        } else {
          // Over the limit, the part gathered is dropped and everything up to the next newline is
          // passed over.
          skipping = true;
          pending.clear();
        }
        break;
      }
      if (!skipping) {
        if (pending.empty()) {
          // A line that lies within one chunk is handed over without a copy. The view points into
          // the buffer, which the next chunk overwrites, so `line` must not keep it.
          line(chunk.substr(0, newline));
        } else if (pending.size() + newline <= limits_.maxLineBytes) {
          pending.append(chunk.substr(0, newline));
          line(pending);
        }
      }
      pending.clear();
      skipping = false;
      chunk.remove_prefix(newline + 1);
      // The first byte after the newline: with `at` at 300 and 20 bytes of the chunk left, 280.
      offset_ = at - chunk.size();
      any = true;
    }
  }
  // A line still unended is read again whole next time, unless it is already too long to keep: its
  // rest is then passed over up to its end.
  if (skipping) offset_ = at;
  return restarted ? Read::restarted : (any ? Read::appended : Read::unchanged);
}

std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::size_t maxBytes) {
  const foundation::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::string text;
  std::array<char, 16384> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    // Counted on the bytes read, not on the size reported, so a file that grows meanwhile stays
    // bounded; a longer one is refused, not cut.
    if (text.size() + static_cast<std::size_t>(got) > maxBytes) return std::nullopt;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace brellan::companion
