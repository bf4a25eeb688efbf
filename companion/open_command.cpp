#include "companion/open_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "companion/core/run_lock.h"
#include "companion/wait_notifier.h"

extern char** environ;

namespace brellan::companion {
namespace {

bool runningFor(const OpenRequest& request) {
  return !RunLock::take(request.lockFolder, request.container).has_value();
}

// Runs a program with these arguments (no shell), its output (and, not waited for, its errors) to
// /dev/null; its exit status (or, not
// waited for, 0 and its pid in `started`), or -1.
int runQuietly(const std::vector<std::string>& arguments, bool wait, pid_t* started = nullptr) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // A companion left running must not hold the caller's pipes open (a launcher waiting for their end).
  if (!wait) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Nor any other descriptor the caller left open without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A companion started directly outlives the menu's launcher: a session of its own.
  if (!wait) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return -1;
  if (!wait) {
    if (started != nullptr) *started = pid;
    return 0;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The user's systemd manager is there when its private socket is (the session runs under systemd).
bool userManagerRuns() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime != '/') return false;
  struct stat status {};
  return ::stat((std::string(runtime) + "/systemd/private").c_str(), &status) == 0;
}

bool startUnit() {
  for (const char* systemctl : {"/usr/bin/systemctl", "/bin/systemctl"}) {
    if (::access(systemctl, X_OK) != 0) continue;
    return runQuietly({systemctl, "--user", "start", "brellan-companion.service"}, true) == 0;
  }
  return false;
}

bool waitUntilRunning(const OpenRequest& request) {
  for (int i = 0; i < 50; ++i) {
    if (runningFor(request)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void tell(const std::string& line, const OpenRequest& request) {
  std::cout << line << '\n';
  // From the application menu there is no terminal: the desktop's notification says it instead.
  WaitNotifier notifier;
  notifier.send(WaitNotice{"", "Brellan", line + " (" + request.copilotHome.string() + ")"});
}

}  // namespace

int openCompanion(const OpenRequest& request) {
  if (runningFor(request)) {
    tell("Brellan is following your sessions", request);
    return 0;
  }
  if (request.viaUnit && userManagerRuns() && startUnit() && waitUntilRunning(request)) {
    tell("Brellan is following your sessions (started through its user unit)", request);
    return 0;
  }
  std::vector<std::string> arguments{request.program.string(), "run"};
  arguments.insert(arguments.end(), request.runArguments.begin(), request.runArguments.end());
  pid_t pid = -1;
  if (runQuietly(arguments, false, &pid) != 0 || !waitUntilRunning(request)) {
    std::cerr << "brellan-companion: could not start `brellan-companion run`\n";
    return 1;
  }
  tell("Brellan is following your sessions (brellan-companion run, pid " + std::to_string(pid) + ")", request);
  return 0;
}

}  // namespace brellan::companion
