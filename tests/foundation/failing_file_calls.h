#pragma once
// File calls for the seam that count every call and make the k-th one fail (fail once), or every
// call from the k-th on (fail always), with a chosen errno. A failed close still closes the
// descriptor, as close(2) does on Linux.

#include <cerrno>
#include <atomic>

#include "platform/foundation/file_calls.h"

namespace brellan::testing {

struct FaultPlan {
  std::atomic<long> calls{0};
  long failAt = 0;  // 0: never fail, only count
  bool always = false;
  int error = EIO;
};

inline FaultPlan faultPlan;

inline bool injectFault() {
  const long call = ++faultPlan.calls;
  if (faultPlan.failAt <= 0) return false;
  if (call == faultPlan.failAt || (faultPlan.always && call > faultPlan.failAt)) {
    errno = faultPlan.error;
    return true;
  }
  return false;
}

namespace faulty {
inline const foundation::FileCalls& real() { return foundation::libcFileCalls(); }
inline int open(const char* p, int f, mode_t m) { return injectFault() ? -1 : real().open(p, f, m); }
inline ssize_t read(int fd, void* b, size_t n) { return injectFault() ? -1 : real().read(fd, b, n); }
inline ssize_t write(int fd, const void* b, size_t n) { return injectFault() ? -1 : real().write(fd, b, n); }
inline int fsync(int fd) { return injectFault() ? -1 : real().fsync(fd); }
inline int fstat(int fd, struct stat* s) { return injectFault() ? -1 : real().fstat(fd, s); }
inline int close(int fd) {
  if (!injectFault()) return real().close(fd);
  const int error = errno;
  real().close(fd);
  errno = error;
  return -1;
}
inline int rename(const char* a, const char* b) { return injectFault() ? -1 : real().rename(a, b); }
inline int unlink(const char* p) { return injectFault() ? -1 : real().unlink(p); }
inline int mkdir(const char* p, mode_t m) { return injectFault() ? -1 : real().mkdir(p, m); }
inline int flock(int fd, int op) { return injectFault() ? -1 : real().flock(fd, op); }
}  // namespace faulty

inline const foundation::FileCalls faultyFileCalls{
    faulty::open,   faulty::read,   faulty::write,  faulty::fsync, faulty::fstat,
    faulty::close,  faulty::rename, faulty::unlink, faulty::mkdir, faulty::flock,
};

// Puts the faulty calls in force with a fresh plan for its lifetime.
class ScopedFaults {
 public:
  ScopedFaults(long failAt, int error = EIO, bool always = false) : override_(faultyFileCalls) {
    faultPlan.calls = 0;
    faultPlan.failAt = failAt;
    faultPlan.always = always;
    faultPlan.error = error;
  }
  long calls() const { return faultPlan.calls.load(); }

 private:
  foundation::ScopedFileCallsOverride override_;
};

}  // namespace brellan::testing
