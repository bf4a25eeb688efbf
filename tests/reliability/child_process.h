#pragma once
// Running code and programs in child processes, for tests that change process-wide state (limits,
// mount namespaces), kill their subjects, or need a watchdog against a hang.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brellan::reliability {

struct ChildOutcome {
  bool exited = false;  // false: killed by a signal, see `signal`
  int exitCode = -1;
  int signal = 0;
  bool timedOut = false;  // the watchdog killed it
  std::string output;     // what the child wrote to its report pipe (or stdout for programs)
};

// Exit code of a child that could not set up its condition; its output says why.
inline constexpr int skipExitCode = 77;

// Forks; the child runs `body` with a report string, writes the report to the parent and exits
// with the body's result. The watchdog kills a child that has not finished after `watchdogSeconds`.
ChildOutcome runInChild(const std::function<int(std::string& report)>& body, int watchdogSeconds = 120);

// A program started with its stdout on a pipe, in a process group of its own.
struct RunningProgram {
  pid_t pid = -1;
  int output = -1;  // read end of its stdout
};
RunningProgram startProgram(const std::vector<std::string>& argv);

// Kills a started program's group when it goes out of scope, so that a failed assertion does not
// leave it running. `release` once the program has been waited for.
class KillGroupOnExit {
 public:
  explicit KillGroupOnExit(pid_t group) : group_(group) {}
  ~KillGroupOnExit();
  KillGroupOnExit(const KillGroupOnExit&) = delete;
  KillGroupOnExit& operator=(const KillGroupOnExit&) = delete;
  void release() { group_ = -1; }

 private:
  pid_t group_;
};

// Waits for a process to end, killing its group after `watchdogSeconds`. Reads `output` (if not -1)
// to its end on the way and closes it.
ChildOutcome finishProgram(const RunningProgram& program, int watchdogSeconds);

// Runs a program to its end under the watchdog.
ChildOutcome runProgram(const std::vector<std::string>& argv, int watchdogSeconds = 120);

// Reads one line (without the newline) from a descriptor; absent at the end of the stream.
std::optional<std::string> readLine(int fd);

}  // namespace brellan::reliability
