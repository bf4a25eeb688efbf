#include "platform/foundation/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "platform/foundation/file_calls.h"

namespace brellan::foundation {
namespace {

using Clock = std::chrono::steady_clock;

bool fileSystemHasNoLocks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

LockAttempt failed(LockFailure failure, int error) { return LockAttempt{std::nullopt, failure, error}; }

}  // namespace

LockAttempt ExclusiveFileLock::acquire(const std::filesystem::path& lockFile, std::chrono::milliseconds patience) {
  const FileCalls& calls = fileCalls();
  const int fd = calls.open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return failed(LockFailure::noFolder, error);
    return failed(LockFailure::unusableFile, error);
  }
  struct stat info {};
  if (calls.fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = S_ISREG(info.st_mode) ? errno : 0;
    calls.close(fd);
    return failed(LockFailure::unusableFile, error);
  }
  // flock has no timeout of its own, so a busy lock is tried again after growing pauses.
  const Clock::time_point deadline = Clock::now() + patience;
  std::chrono::milliseconds pause{1};
  for (;;) {
    if (calls.flock(fd, LOCK_EX | LOCK_NB) == 0) return LockAttempt{ExclusiveFileLock(fd), LockFailure::none, 0};
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EWOULDBLOCK) {
      const Clock::time_point now = Clock::now();
      if (now >= deadline) {
        calls.close(fd);
        return failed(LockFailure::timedOut, error);
      }
      std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
      pause = std::min(pause * 2, std::chrono::milliseconds{10});
      continue;
    }
    calls.close(fd);
    if (fileSystemHasNoLocks(error)) return LockAttempt{ExclusiveFileLock(-1), LockFailure::none, error};
    return failed(LockFailure::unusableFile, error);
  }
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
