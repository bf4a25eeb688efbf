/*
 * Starts a program in a child process under chosen conditions, then waits for it and reports how
 * it ended, what it cost and what it printed. startCompanion forks and lets the child change its
 * own environment, namespaces and limits before exec, so this process keeps its own. The
 * StartedCompanion it returns carries the pid, the output paths and the watchdog time to the later
 * calls. Each start must be finished once: finishCompanion reaps the pid, after which there is
 * nothing left to wait for.
 */
#include "tests/reliability/companion_run.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace brellan::reliability {
namespace {

// A file that cannot be opened gives an empty string.
std::string contentsOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool writeText(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // One write call carries the whole text, because the kernel accepts an id map only as a single
  // write.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// In the child: its own mounts (and, when not root, its own user namespace, mapped to this user),
// with `folder` read-only. Says why on stderr when it cannot.
bool mountReadOnly(const std::filesystem::path& folder) {
  // Read before unshare: inside a new user namespace the ids are unmapped until the maps are
  // written. For uid 1000 the map line is "1000 1000 1": id inside, id outside, a range of one.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeText("/proc/self/setgroups", "deny") ||
        !writeText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !writeText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
      std::fprintf(stderr, "no private mount namespace here\n");
      return false;
    }
  }
  // Private propagation first, so that nothing mounted here reaches the parent's namespace. The
  // bind makes the folder a mount of its own, and only the remount makes it read-only, since a
  // first bind ignores that flag.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
      ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    std::fprintf(stderr, "cannot mount the folder read-only here\n");
    return false;
  }
  return true;
}

// In the child: a user namespace of its own (this user mapped to itself), whose limit of inotify
// watches is its own.
bool limitWatches(int watches) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  // "deny" must come before gid_map, which an unprivileged process may not write otherwise.
  if (::unshare(CLONE_NEWUSER) != 0 || !writeText("/proc/self/setgroups", "deny") ||
      !writeText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
      !writeText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1") ||
      !writeText("/proc/sys/user/max_inotify_watches", std::to_string(watches))) {
    std::fprintf(stderr, "cannot limit inotify watches in a user namespace here\n");
    return false;
  }
  return true;
}

}  // namespace

StartedCompanion startCompanion(const CompanionLaunch& launch, const std::filesystem::path& outputFolder) {
  static int serial = 0;
  ++serial;
  StartedCompanion started;
  started.outFile = outputFolder / ("out-" + std::to_string(serial) + ".txt");
  started.errFile = outputFolder / ("err-" + std::to_string(serial) + ".txt");
  started.watchdogSeconds = launch.watchdogSeconds;
  std::vector<char*> argv;
  for (const std::string& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    for (const auto& [name, value] : launch.environment) ::setenv(name.c_str(), value.c_str(), 1);
    // Opened before any mount changes, so output still arrives if its folder lies inside the
    // read-only one.
    const int out = ::open(started.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(started.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || err < 0 || nothing < 0) ::_exit(126);
    ::dup2(nothing, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The test's own descriptors stay out of the program (and out of its descriptor count).
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    // Runs after the redirection, so the reason for a failure lands in errFile.
    if (launch.inotifyWatchLimit && !limitWatches(*launch.inotifyWatchLimit)) ::_exit(conditionUnavailableExitCode);
    if (launch.readOnlyFolder && !mountReadOnly(*launch.readOnlyFolder)) ::_exit(conditionUnavailableExitCode);
    // Set last, so the setup above is not bound by it.
    if (launch.openFileLimit) {
      const rlimit limit{static_cast<rlim_t>(*launch.openFileLimit), static_cast<rlim_t>(*launch.openFileLimit)};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  started.pid = pid;
  return started;
}

CompanionOutcome finishCompanion(const StartedCompanion& started, std::optional<double> seconds) {
  CompanionOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(seconds.value_or(started.watchdogSeconds));
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(started.pid, &status, WNOHANG, &usage);
    if (done == started.pid) break;
    // Nothing to wait for, as after an earlier reap: the outcome keeps its defaults, exited false
    // and exitCode -1.
    if (done < 0) return outcome;
    // Checked only after wait4, so a program that has already ended is never reported as timed
    // out.
    if (std::chrono::steady_clock::now() > deadline) {
      outcome.timedOut = true;
      ::kill(-started.pid, SIGKILL);
      ::wait4(started.pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Exit code 3 gives exited, 3 and signal 0; death by SIGKILL gives not exited, -1 and 9.
  outcome.exited = WIFEXITED(status);
  outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  outcome.peakKilobytes = usage.ru_maxrss;
  outcome.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  outcome.out = contentsOf(started.outFile);
  outcome.err = contentsOf(started.errFile);
  return outcome;
}

CompanionOutcome runCompanion(const CompanionLaunch& launch, const std::filesystem::path& outputFolder) {
  return finishCompanion(startCompanion(launch, outputFolder));
}

// The signal goes to the program alone, whereas a timeout kills its whole process group.
CompanionOutcome signalAndFinish(const StartedCompanion& started, int signal, double seconds) {
  ::kill(started.pid, signal);
  return finishCompanion(started, seconds);
}

bool stillRunning(const StartedCompanion& started) {
  siginfo_t info{};
  // WNOWAIT leaves an ended child unreaped for finishCompanion; si_pid stays 0 while it runs.
  return ::waitid(P_PID, static_cast<id_t>(started.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

}  // namespace brellan::reliability
