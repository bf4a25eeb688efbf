#include "companion/core/process_liveness.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace brellan::companion {

int openProcessHandle(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool isProcessAlive(pid_t pid) {
  if (pid <= 0) return false;
  // A process that has exited but not been reaped yet still answers kill(); its pidfd is readable.
  const int handle = openProcessHandle(pid);
  if (handle < 0) return errno != ESRCH && (::kill(pid, 0) == 0 || errno == EPERM);
  pollfd ready{handle, POLLIN, 0};
  const bool exited = ::poll(&ready, 1, 0) > 0;
  ::close(handle);
  return !exited;
}

bool ProcessLiveness::isAlive(pid_t pid) {
  const auto [judged, inserted] = judged_.try_emplace(pid, false);
  if (inserted) judged->second = isProcessAlive(pid);
  return judged->second;
}

}  // namespace brellan::companion
