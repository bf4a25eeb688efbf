/*
 * Runs a function in a forked child, or a program in its own process group, and collects its
 * output and how it ended under a time limit. Both ways hand the process id and the read end of a
 * pipe to one wait loop, which reaps the child and closes the pipe. A caller may also start a
 * program, read lines from it while it runs and finish it later, once, since finishing gives up
 * both.
 */
#include "tests/reliability/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace brellan::reliability {
namespace {

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    done += static_cast<std::size_t>(count);
  }
}

// Reads what is available, waiting at most `milliseconds`; false once the stream has ended.
bool drain(int fd, std::string& into, int milliseconds) {
  pollfd ready{fd, POLLIN, 0};
  // A timeout or a failed poll leaves the stream counted as open.
  if (::poll(&ready, 1, milliseconds) <= 0) return true;
  char buffer[4096];
  const ssize_t count = ::read(fd, buffer, sizeof buffer);
  if (count < 0) return errno == EINTR || errno == EAGAIN;
  if (count == 0) return false;
  into.append(buffer, static_cast<std::size_t>(count));
  return true;
}

// Reads while it waits, because a child that fills the pipe would block in write and not exit. On
// a timeout the status is normally that of the SIGKILL, so signal is set as well as timedOut.
ChildOutcome awaitChild(pid_t pid, int output, int watchdogSeconds, bool killGroup) {
  ChildOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(watchdogSeconds);
  bool open = output >= 0;
  int status = 0;
  for (;;) {
    if (open) {
      open = drain(output, outcome.output, 20);
    } else {
      ::usleep(1000);
    }
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) {
      outcome.timedOut = true;
      ::kill(killGroup ? -pid : pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
  }
  // What the process wrote before it ended; a descendant still holding the pipe does not keep us here.
  while (open) {
    pollfd ready{output, POLLIN, 0};
    if (::poll(&ready, 1, 1000) <= 0) break;
    open = drain(output, outcome.output, 0);
  }
  if (output >= 0) ::close(output);
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

}  // namespace

ChildOutcome runInChild(const std::function<int(std::string& report)>& body, int watchdogSeconds) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(pipeEnds[0]);
    std::string report;
    int code = 1;
    try {
      code = body(report);
    } catch (const std::exception& error) {
      report += std::string("exception: ") + error.what() + "\n";
    }
    // The report is sent after the body returns or throws, so a child killed earlier leaves none.
    // _exit skips the exit handlers copied from the parent by fork.
    writeAll(pipeEnds[1], report);
    ::_exit(code);
  }
  ::close(pipeEnds[1]);
  return awaitChild(pid, pipeEnds[0], watchdogSeconds, false);
}

RunningProgram startProgram(const std::vector<std::string>& argv) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // dup2 clears close-on-exec on the copy, so stdout stays open while both pipe ends close at
  // execv. A failed execv shows as exit code 127.
  if (pid == 0) {
    ::setpgid(0, 0);
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  // Set it from this side too, so that a kill of the group right after the start reaches it.
  ::setpgid(pid, pid);
  ::close(pipeEnds[1]);
  return {pid, pipeEnds[0]};
}

KillGroupOnExit::~KillGroupOnExit() {
  // kill with 0 would signal the caller's own group.
  if (group_ <= 0) return;
  ::kill(-group_, SIGKILL);
  int status = 0;
  ::waitpid(group_, &status, 0);
}

ChildOutcome finishProgram(const RunningProgram& program, int watchdogSeconds) {
  return awaitChild(program.pid, program.output, watchdogSeconds, true);
}

ChildOutcome runProgram(const std::vector<std::string>& argv, int watchdogSeconds) {
  return finishProgram(startProgram(argv), watchdogSeconds);
}

// Reads byte by byte so that nothing after the newline is taken from whoever reads next. An
// unfinished last line is returned; nullopt means the stream ended or failed with nothing read.
std::optional<std::string> readLine(int fd) {
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t count = ::read(fd, &c, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace brellan::reliability
