#pragma once
// The one seam through which the shared files are opened, read, written, synced, renamed,
// closed, unlinked, created as folders and locked. Production uses libc directly; a test can
// swap in its own calls (for example to make the k-th call fail with ENOSPC or EIO).
// The cost on the production path is one atomic load and an indirect call.

#include <sys/stat.h>
#include <sys/types.h>

namespace brellan::foundation {

struct FileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*fsync)(int fd);
  int (*fstat)(int fd, struct stat* info);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*mkdir)(const char* path, mode_t mode);
  int (*flock)(int fd, int operation);
};

// The plain libc calls.
const FileCalls& libcFileCalls();

// The calls currently in force.
const FileCalls& fileCalls();

// Puts other calls in force for its lifetime (tests only). Install it before starting threads
// that touch files; the calls object must outlive the override.
class ScopedFileCallsOverride {
 public:
  explicit ScopedFileCallsOverride(const FileCalls& calls);
  ~ScopedFileCallsOverride();
  ScopedFileCallsOverride(const ScopedFileCallsOverride&) = delete;
  ScopedFileCallsOverride& operator=(const ScopedFileCallsOverride&) = delete;

 private:
  const FileCalls* previous_;
};

}  // namespace brellan::foundation
