#include "companion/remote/remote_command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "companion/core/process_liveness.h"

extern char** environ;

namespace brellan::companion {

void closeDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

StartedCommand startCommand(const std::vector<std::string>& argv) {
  StartedCommand started;
  if (argv.empty()) {
    started.failure = "no command";
    return started;
  }
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    started.failure = std::strerror(errno);
    return started;
  }
  if (::pipe2(out, O_CLOEXEC) != 0) {
    started.failure = std::strerror(errno);
    ::close(in[0]);
    ::close(in[1]);
    return started;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    started.failure = std::strerror(errno);
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    return started;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The follower blocks its stop signals and ignores SIGPIPE; a child starts with neither.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGXFSZ, SIGCHLD}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A session of its own (and so a process group): no terminal to prompt on, in a terminal or not,
  // so a command that would ask (ssh for a passphrase or an unknown host key) fails and says why.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> words;
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, words[0], &actions, &attributes, words.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : {in[0], out[1], err[1]}) ::close(fd);
  if (failed != 0) {
    started.failure = "cannot start " + argv[0] + ": " + std::strerror(failed);
    for (int fd : {in[1], out[0], err[0]}) ::close(fd);
    return started;
  }
  for (int fd : {in[1], out[0], err[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  started.pid = pid;
  started.input = in[1];
  started.output = out[0];
  started.errors = err[0];
  started.handle = openProcessHandle(pid);
  return started;
}

void signalCommand(pid_t pid, int signal) {
  if (pid <= 0) return;
  // The group first (what it started too); the command itself in case it left the group.
  ::kill(-pid, signal);
  ::kill(pid, signal);
}

int reapCommand(pid_t pid) {
  int status = 0;
  const pid_t done = ::waitpid(pid, &status, WNOHANG);
  if (done == pid) return status;
  if (done < 0 && errno == ECHILD) return 0;  // already reaped elsewhere
  return -1;
}

std::string describeWaitStatus(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
  return "ended";
}

}  // namespace brellan::companion
