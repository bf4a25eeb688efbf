/*
 * Opens a file once, checks the open descriptor rather than the path, and reads to end of file
 * into a growing string with a size cap. Every file call goes through the one table fetched at the
 * start.
 */
#include "platform/foundation/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/foundation/file_calls.h"

namespace brellan::foundation {

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes, FinalLink link) {
  return readWholeFileTellingMissing(file, maxBytes, link).bytes;
}

WholeFileRead readWholeFileTellingMissing(const std::filesystem::path& file, std::size_t maxBytes, FinalLink link) {
  const FileCalls& calls = fileCalls();
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; the S_ISREG check then
  // turns it away.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (link == FinalLink::refuse ? O_NOFOLLOW : 0);
  const int fd = calls.open(file.c_str(), flags, 0);
  if (fd < 0) return WholeFileRead{std::nullopt, errno == ENOENT};

  std::optional<std::string> result;
  struct stat info {};
  if (calls.fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
      static_cast<std::size_t>(info.st_size) <= maxBytes) {
    std::string bytes;
    // The size is only a hint: the file may change between fstat and read.
    bytes.reserve(static_cast<std::size_t>(info.st_size) + 1 + wholeFileRoomAfterBytes);
    // The extra byte lets end of file show without growing: a 10-byte file fills 10 of 11, and the
    // next read returns 0.
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t filled = 0;
    bool failed = false;
    for (;;) {
      if (filled == bytes.size()) {
        // Filling byte maxBytes + 1 proves the file too long. With maxBytes 100 and a hint of 60,
        // the buffer goes from 61 to 101 and no further.
        if (bytes.size() > maxBytes) break;
        bytes.resize(bytes.size() * 2 < maxBytes + 1 ? bytes.size() * 2 : maxBytes + 1);
      }
      const ssize_t count = calls.read(fd, bytes.data() + filled, bytes.size() - filled);
      if (count < 0) {
        if (errno == EINTR) continue;
        failed = true;
        break;
      }
      if (count == 0) break;
      filled += static_cast<std::size_t>(count);
    }
    if (!failed && filled <= maxBytes) {
      // A file that grew past its size hint was read into a larger buffer, which may lack the room.
      if (bytes.capacity() < filled + wholeFileRoomAfterBytes) bytes.reserve(filled + wholeFileRoomAfterBytes);
      // Shrinking leaves the capacity alone, so the room stays.
      bytes.resize(filled);
      result = std::move(bytes);
    }
  }
  calls.close(fd);
  return WholeFileRead{std::move(result), false};
}

}  // namespace brellan::foundation
