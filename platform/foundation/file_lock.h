#pragma once
// An exclusive flock(2) on a lock file. It serialises threads of one process (each holder has its
// own open file description) and separate processes alike, and dies with its holder.

#include <filesystem>
#include <optional>

namespace brellan::foundation {

class ExclusiveFileLock {
 public:
  // Creates the lock file (mode 0600) if needed and blocks until the lock is held.
  // Absent when the file cannot be opened (no folder, a symlink or a non-regular file in its
  // place) or cannot be locked. Never creates a folder.
  static std::optional<ExclusiveFileLock> acquire(const std::filesystem::path& lockFile);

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

}  // namespace brellan::foundation
