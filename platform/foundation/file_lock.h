#pragma once
// An exclusive flock(2) on a lock file. It serialises threads of one process (each holder has its
// own open file description) and separate processes alike, and dies with its holder.

#include <chrono>
#include <filesystem>
#include <optional>

namespace brellan::foundation {

// Why no lock came of an attempt.
enum class LockFailure {
  none,
  noFolder,      // the lock file's folder does not exist or is not a folder
  unusableFile,  // a symlink, folder, FIFO or unopenable file at the lock file's place, or flock failed
  timedOut,      // another holder kept it for longer than the patience given
};

struct LockAttempt;

class ExclusiveFileLock {
 public:
  // Creates the lock file (mode 0600) if needed and waits until the lock is held, for at most
  // `patience` (a holder that never lets go must not stall the caller for ever). Never creates a
  // folder. Where the file system has no locks (flock fails with ENOLCK, EOPNOTSUPP or ENOSYS), the
  // lock is given without being held: the caller goes on as it would without the lock protocol.
  static LockAttempt acquire(const std::filesystem::path& lockFile, std::chrono::milliseconds patience);

  // False for a lock given on a file system without locks.
  bool held() const { return fd_ >= 0; }

  ExclusiveFileLock(ExclusiveFileLock&& other) noexcept;
  ExclusiveFileLock& operator=(ExclusiveFileLock&& other) noexcept;
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
  ~ExclusiveFileLock();

 private:
  explicit ExclusiveFileLock(int fd) : fd_(fd) {}
  void release();
  int fd_ = -1;
};

struct LockAttempt {
  std::optional<ExclusiveFileLock> lock;  // absent exactly when failure is not none
  LockFailure failure = LockFailure::none;
  int error = 0;  // errno behind an unusable file; 0 when it was not a regular file
};

}  // namespace brellan::foundation
