// `brellan-companion run` following 200 sessions: its resident memory once it has read them
// (target: under 15 MB), and how often it wakes in a quiet minute (target: never, apart from the
// rewrite every 600 s). Wake-ups are counted as the process's voluntary context switches: each
// return from its one epoll_wait is one.
// BRELLAN_IDLE_SECONDS sets the quiet period (default 60). Arguments are ignored (bench/run passes
// the benchmark library's).

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/process_watch.h"
#include "tests/companion/copilot_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace brellan::companion::fixture;
using namespace brellan::bench;

constexpr int sessionCount = 200;

}  // namespace

int main() {
  const char* idle = std::getenv("BRELLAN_IDLE_SECONDS");
  const int idleSeconds = idle != nullptr && *idle != '\0' ? std::atoi(idle) : 60;
  const fs::path root = fs::absolute("companion-follow-bench");
  fs::remove_all(root);
  const fs::path container = root / "container";
  fs::create_directories(container);
  // Sessions held by a process that stays alive for the whole run, as Copilot CLI's would be.
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::pause();
    ::_exit(0);
  }
  for (int i = 0; i < sessionCount; ++i) {
    const SessionFolder session(root / ".copilot" / "session-state" / ("session-" + std::to_string(i)));
    fs::create_directories(session.path());
    std::vector<std::string> lines{sessionStart("octo/repo-" + std::to_string(i % 9)), userMessage("Task " + std::to_string(i))};
    for (int turn = 0; turn < 20; ++turn) {
      lines.push_back(turnStart());
      lines.push_back(toolStart("c" + std::to_string(turn), "bash", {{"command", "make"}}));
      lines.push_back(eventLine("tool.execution_complete", {{"toolCallId", "c" + std::to_string(turn)}, {"result", std::string(2000, 'o')}},
                                defaultTimestamp));
      lines.push_back(turnEnd());
    }
    session.writeLog(lines);
    session.writeWorkspace("name: Task " + std::to_string(i) + "\n");
    session.writeTodos({"done", "pending"});
    session.addLock(i % 2 == 0 ? holder : ::getpid());
  }
  ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);

  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ::inotify_add_watch(watch, container.c_str(), IN_MOVED_TO);
  const pid_t companion = ::fork();
  if (companion == 0) {
    const std::string home = (root / ".copilot").string(), folder = container.string();
    // Copilot only: the other agents' default folders are the real ones of whoever runs the bench.
    ::execl(BRELLAN_COMPANION_PROGRAM, BRELLAN_COMPANION_PROGRAM, "run", "--agents", "copilot", "--copilot-home",
            home.c_str(), "--container", folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const bool started = waitAndDrain(watch, 20000);
  const QuietPeriod quiet = quietPeriod(companion, idleSeconds);

  ::kill(companion, SIGTERM);
  int status = 0;
  ::waitpid(companion, &status, 0);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  fs::remove_all(root);

  std::printf("companion run following %d sessions: %s\n", sessionCount, started ? "snapshot written" : "NO SNAPSHOT");
  std::printf("%-58s %8.1f MB  (peak %.1f MB, after the quiet period %.1f MB; target < 15 MB)\n",
              "companion: resident memory", quiet.rssKiB / 1024.0, quiet.peakKiB / 1024.0,
              quiet.rssAfterKiB / 1024.0);
  std::printf("%-58s %8ld    (in %d s; target 0)\n", "companion: wake-ups in a quiet period", quiet.wakeUps, idleSeconds);
  std::printf("%-58s %8s\n", "companion: exit on SIGTERM",
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "0" : "not 0");
  return started ? 0 : 1;
}
