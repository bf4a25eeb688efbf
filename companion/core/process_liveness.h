#pragma once
// Whether a process runs, judged the same way for every agent.

#include <sys/types.h>

#include <map>

namespace brellan::companion {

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
