#pragma once
// One `brellan-companion run` per shared folder. Two would rewrite each other's snapshot and drain the
// same presses into one pin state; the autostart entry, the user unit and ./scripts/run-widget.sh may
// all start one. The first holds an advisory lock on a file of its own; later ones find it held.

#include <filesystem>
#include <optional>

namespace brellan::companion {

class RunLock {
 public:
  // Takes the lock for `container` in `folder` (made private when missing). Absent when another
  // process holds it. A lock file that cannot be made or locked at all does not stop the run: the
  // lock is then held by nobody, as before there was one.
  static std::optional<RunLock> take(const std::filesystem::path& folder, const std::filesystem::path& container);

  RunLock(RunLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RunLock& operator=(RunLock&&) = delete;
  RunLock(const RunLock&) = delete;
  ~RunLock();

 private:
  explicit RunLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace brellan::companion
