#include "platform/foundation/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/foundation/file_calls.h"

namespace brellan::foundation {
namespace {

bool fileSystemHasNoLocks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

// flock has no timeout of its own. The blocking call (which takes its turn among the waiters, as
// polling would not against a holder that locks again at once) runs on a thread of its own; a
// caller out of patience leaves it, and the thread closes the descriptor whenever the lock comes.
struct BlockingFlock {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  int result = -1;
  int error = 0;
};

// The flock's result and errno; -1 with ETIMEDOUT when the patience ran out (fd is then closed later).
std::pair<int, int> flockWithin(const FileCalls& calls, int fd, std::chrono::milliseconds patience) {
  auto wait = std::make_shared<BlockingFlock>();
  std::thread([wait, calls, fd] {
    int result = 0;
    do {
      result = calls.flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    const int error = errno;
    std::lock_guard lock(wait->mutex);
    if (wait->abandoned) {
      calls.close(fd);
      return;
    }
    wait->done = true;
    wait->result = result;
    wait->error = error;
    wait->finished.notify_one();
  }).detach();
  std::unique_lock lock(wait->mutex);
  if (!wait->finished.wait_for(lock, patience, [&wait] { return wait->done; })) {
    wait->abandoned = true;
    return {-1, ETIMEDOUT};
  }
  return {wait->result, wait->error};
}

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
  // A free lock is taken here; only a busy one needs the waiting thread.
  int result = 0;
  do {
    result = calls.flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  int error = errno;
  if (result != 0 && error == EWOULDBLOCK) {
    std::tie(result, error) = flockWithin(calls, fd, patience);
    if (result != 0 && error == ETIMEDOUT) return failed(LockFailure::timedOut, error);
  }
  if (result == 0) return LockAttempt{ExclusiveFileLock(fd), LockFailure::none, 0};
  calls.close(fd);
  if (fileSystemHasNoLocks(error)) return LockAttempt{ExclusiveFileLock(-1), LockFailure::none, error};
  return failed(LockFailure::unusableFile, error);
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
