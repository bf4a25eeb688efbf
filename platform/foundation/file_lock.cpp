#include "platform/foundation/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/foundation/file_calls.h"

namespace brellan::foundation {

std::optional<ExclusiveFileLock> ExclusiveFileLock::acquire(const std::filesystem::path& lockFile) {
  const FileCalls& calls = fileCalls();
  const int fd = calls.open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (calls.fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    calls.close(fd);
    return std::nullopt;
  }
  for (;;) {
    if (calls.flock(fd, LOCK_EX) == 0) return ExclusiveFileLock(fd);
    if (errno != EINTR) break;
  }
  calls.close(fd);
  return std::nullopt;
}

ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ExclusiveFileLock::~ExclusiveFileLock() { release(); }

// Closing the only descriptor of the open file description drops the lock.
void ExclusiveFileLock::release() {
  if (fd_ >= 0) fileCalls().close(std::exchange(fd_, -1));
}

}  // namespace brellan::foundation
