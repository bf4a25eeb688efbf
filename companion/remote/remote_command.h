#pragma once
// A remote's command as a child process: its stdin, stdout and stderr on pipes of ours (non-blocking,
// closed on exec), in a session (and process group) of its own so that stopping it stops what it
// started and it has no terminal to prompt on, with no shell in between and the signal mask and
// dispositions a fresh program expects.

#include <sys/types.h>

#include <string>
#include <vector>

namespace brellan::companion {

struct StartedCommand {
  pid_t pid = -1;
  int input = -1;   // its stdin: we write
  int output = -1;  // its stdout: we read
  int errors = -1;  // its stderr: we read
  int handle = -1;  // a pidfd, readable once it exits; -1 when the kernel has none
  std::string failure;  // why it did not start, when pid is -1
};

StartedCommand startCommand(const std::vector<std::string>& argv);

// Sends `signal` to the command's process group.
void signalCommand(pid_t pid, int signal);

// Reaps it if it has ended: its wait status, or -1 while it runs.
int reapCommand(pid_t pid);

// "exited with status 255", "was killed by signal 9".
std::string describeWaitStatus(int status);

void closeDescriptor(int& fd);

}  // namespace brellan::companion
