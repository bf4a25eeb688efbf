#pragma once
// Which processes have a session open: one inuse.<pid>.lock file per process. A process killed
// with SIGKILL leaves its file behind, so a file counts only while its pid is alive.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace brellan::companion {

// The pid a lock file's name gives, or absent for any other name.
std::optional<pid_t> lockFilePid(std::string_view fileName);

// The pids of the lock files in an open session folder, sorted, alive or not. The listing is read
// through that handle, which must not have been listed from before (its position moves).
std::vector<pid_t> lockFilePids(int sessionFolder);

// Whether a process with that pid runs (one of another user counts too; one that has exited and
// waits to be reaped does not).
bool isProcessAlive(pid_t pid);

// Judges each pid once: the rows of one snapshot are all described at the same moment, and
// sessions may share a process.
class ProcessLiveness {
 public:
  bool isAlive(pid_t pid);

 private:
  std::map<pid_t, bool> judged_;
};

// A pidfd for the process (readable once it exits), or -1.
int openProcessHandle(pid_t pid);

}  // namespace brellan::companion
