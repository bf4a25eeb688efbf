// `brellan-companion run` following two remote machines of 200 sessions each (each reached through
// `serve --stdio` of the same program): its resident memory once both are listed (target: under
// 15 MB), how often it wakes while nothing changes (target: never), and how soon a line from a
// remote reaches the local snapshot (target: within 5 ms of its arrival), beside a local change
// measured in the same run. The line's time runs from the benchmark's write into the pipe that a
// third remote's command (`cat` of a FIFO) reads, to the snapshot's rename, seen through inotify.
// BRELLAN_IDLE_SECONDS sets the quiet period (default 60). Arguments are ignored (bench/run passes
// the benchmark library's).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/process_watch.h"
#include "tests/companion/copilot_fixture.h"
#include "tests/companion/remote_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace brellan::companion::fixture;
using namespace brellan::bench;
using Clock = std::chrono::steady_clock;

constexpr int sessionCount = 200;
constexpr int changes = 60;

void makeMachine(const fs::path& home, pid_t holder) {
  for (int i = 0; i < sessionCount; ++i) {
    const SessionFolder session(home / "session-state" / ("session-" + std::to_string(i)));
    fs::create_directories(session.path());
    std::vector<std::string> lines{sessionStart("octo/repo-" + std::to_string(i % 9)), userMessage("Task " + std::to_string(i))};
    for (int turn = 0; turn < 5; ++turn) {
      lines.push_back(turnStart());
      lines.push_back(turnEnd());
    }
    session.writeLog(lines);
    session.writeWorkspace("name: Task " + std::to_string(i) + "\n");
    session.addLock(holder);
  }
}

std::string pipeLine(int n) {
  const nlohmann::json session{{"id", "p"},      {"title", "Change " + std::to_string(n)}, {"repo", "web"},
                               {"status", "working"}, {"activity", "Editing"}, {"done", 0}, {"total", 0},
                               {"updatedAt", 800000000.0}};
  return nlohmann::json{{"sessions", {session}}, {"savedAt", 800000000.0}, {"brellanStream", 1}, {"machine", "pipe"}}.dump() +
         "\n";
}

struct Figures {
  double median = 0, p95 = 0;
};

Figures figuresOf(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return {};
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

}  // namespace

int main() {
  const char* idle = std::getenv("BRELLAN_IDLE_SECONDS");
  const int idleSeconds = idle != nullptr && *idle != '\0' ? std::atoi(idle) : 60;
  RemoteRun run(BRELLAN_COMPANION_PROGRAM);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::pause();
    ::_exit(0);
  }
  makeMachine(run.scratch() / "a", holder);
  makeMachine(run.scratch() / "b", holder);
  const fs::path fifo = run.scratch() / "lines";
  ::mkfifo(fifo.c_str(), 0600);
  run.writeSettings("[remote a]\ncommand=" + shellCommand(run.serveWords(run.scratch() / "a", run.scratch() / "state-a", "a")) +
                    "\n[remote b]\ncommand=" +
                    shellCommand(run.serveWords(run.scratch() / "b", run.scratch() / "state-b", "b")) +
                    "\n[remote pipe]\ncommand=cat " + shellQuoted(fifo.string()) + "\n");
  const SessionFolder local(run.localHome() / "session-state" / "local");
  fs::create_directories(local.path());
  local.writeLog({sessionStart(), userMessage("Local task"), turnStart(), turnEnd()});
  local.addLock(holder);

  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ::inotify_add_watch(watch, run.container().c_str(), IN_MOVED_TO);
  const auto started = brellan::reliability::startCompanion(run.launch(), run.scratch());
  const pid_t companion = started.pid;
  // Both machines are followed once the status file says each sent its 50 rows (the snapshot lists
  // 50 in all, the most recent first).
  bool listed = false;
  for (const auto end = Clock::now() + std::chrono::seconds(60); !listed && Clock::now() < end;) {
    waitAndDrain(watch, 200);
    const auto status = nlohmann::json::parse(brellan::testing::readFile(run.statusFile()).value_or(""), nullptr, false);
    int full = 0;
    if (status.is_object() && status.contains("remotes")) {
      for (const auto& remote : status["remotes"]) full += remote.value("sessions", 0) == 50 ? 1 : 0;
    }
    listed = full == 2;
  }
  const int lines = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  const QuietPeriod quiet = quietPeriod(companion, idleSeconds);

  // A line from a remote, then a change of a local session, each well apart from the last.
  std::vector<double> remoteMs, localMs;
  for (int n = 0; n < changes; ++n) {
    drain(watch);
    const std::string line = pipeLine(n);
    const auto sent = Clock::now();
    if (::write(lines, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
    if (waitAndDrain(watch, 5000)) remoteMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    drain(watch);
    const auto changed = Clock::now();
    local.appendLog({n % 2 == 0 ? turnStart() : turnEnd()});
    if (waitAndDrain(watch, 5000)) localMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - changed).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  ::close(lines);
  const auto outcome = brellan::reliability::signalAndFinish(started, SIGTERM, 30);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);

  const Figures remote = figuresOf(remoteMs), localFigures = figuresOf(localMs);
  std::printf("companion run following 2 remotes of %d sessions each: %s\n", sessionCount,
              listed ? "both listed" : "NOT LISTED");
  std::printf("%-58s %8.1f MB  (peak %.1f MB, after the quiet period %.1f MB; target < 15 MB)\n",
              "remote run: resident memory", quiet.rssKiB / 1024.0, quiet.peakKiB / 1024.0,
              quiet.rssAfterKiB / 1024.0);
  std::printf("%-58s %8ld    (in %d s; target 0)\n", "remote run: wake-ups in a quiet period", quiet.wakeUps, idleSeconds);
  std::printf("%-58s %8.2f ms  (p95 %.2f ms, %zu changes; target < 5 ms)\n", "remote line to local snapshot: median",
              remote.median, remote.p95, remoteMs.size());
  std::printf("%-58s %8.2f ms  (p95 %.2f ms, %zu changes)\n", "local change to local snapshot: median",
              localFigures.median, localFigures.p95, localMs.size());
  if (localFigures.median > 0) {
    std::printf("%-58s %8.2fx   (remote line / local change, medians)\n", "remote line vs local change",
                remote.median / localFigures.median);
  }
  std::printf("%-58s %8s\n", "remote run: exit on SIGTERM", outcome.exited && outcome.exitCode == 0 ? "0" : "not 0");
  return listed ? 0 : 1;
}
