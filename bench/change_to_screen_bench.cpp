// From an event appended to an agent's log to the desktop host's frame that shows it, with
// `brellan-companion run` following the Copilot folder and `brellan-widget run` showing its snapshot on
// a virtual screen (Xvfb): the time until the companion renames the snapshot into the container, and
// until the host has drawn the frame and reported it (its debug dump, written once a frame's next
// wake-up is known, on a memory file system so that the dump's own sync costs nothing). Each change
// comes 200 ms after the last, as an agent's events come; each must be drawn exactly once.
// Ratio printed: the host's frame against the renamed snapshot, change by change (target: the frame
// 15 ms median and 25 ms p99 after the append).
// Needs Xvfb and a session bus (bench/run starts it under dbus-run-session); says why it skips.
// BRELLAN_CHANGE_COUNT sets the number of changes (default 100); BRELLAN_WIDGET another build's
// brellan-widget, to compare one program with another on the same machine.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/companion/copilot_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace brellan::companion::fixture;
using Clock = std::chrono::steady_clock;

constexpr const char* snapshotName = "widget-snapshot.json";

// The child keeps the descriptors it inherits that are not close-on-exec (Xvfb's -displayfd pipe).
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// Xvfb on a display it picks itself; the display's name, or none.
std::optional<std::string> startXvfb(pid_t& server) {
  int ends[2];
  if (::pipe(ends) != 0) return std::nullopt;
  server = spawn({"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {});
  ::close(ends[1]);
  std::string number;
  char c = 0;
  pollfd ready{ends[0], POLLIN, 0};
  while (::poll(&ready, 1, 10000) > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(ends[0]);
  if (number.empty()) return std::nullopt;
  return ":" + number;
}

// Waits for a file of `folder` named `name` to be renamed into it or closed after writing.
class FolderWatch {
 public:
  explicit FolderWatch(const fs::path& folder) : fd_(::inotify_init1(IN_CLOEXEC)) {
    ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~FolderWatch() { ::close(fd_); }
  bool waitFor(const std::string& name, int timeoutMs = 10000) const {
    alignas(inotify_event) char buffer[4096];
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd ready{fd_, POLLIN, 0};
      if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && name == event->name) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

std::optional<long> framesIn(const fs::path& dump) {
  std::ifstream in(dump);
  const nlohmann::json value = nlohmann::json::parse(in, nullptr, false);
  if (!value.is_object() || !value.contains("frames")) return std::nullopt;
  return value["frames"].get<long>();
}

// Waits until the dump reports more than `frames` frames; the number it reports.
std::optional<long> waitForFrame(const FolderWatch& watch, const fs::path& dump, long frames) {
  for (;;) {
    if (const auto now = framesIn(dump); now && *now > frames) return now;
    if (!watch.waitFor(dump.filename().string())) return std::nullopt;
  }
}

double percentile(std::vector<double> values, double at) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(at * static_cast<double>(values.size() - 1) + 0.5))];
}

std::vector<std::string> shortLog(int index) {
  return {sessionStart("octo/repo-" + std::to_string(index)), userMessage("Task " + std::to_string(index)), turnStart(),
          toolStart("i0", "report_intent", {{"intent", "Start"}}), toolComplete("i0")};
}

}  // namespace

int main() {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0 || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    std::printf("skipped: needs Xvfb and a session bus (bench/run runs it under dbus-run-session)\n");
    return 0;
  }
  const int changes = std::max(5, std::atoi(std::getenv("BRELLAN_CHANGE_COUNT") ? std::getenv("BRELLAN_CHANGE_COUNT") : "100"));
  char rootTemplate[] = "change-to-screen-XXXXXX";
  char dumpTemplate[] = "/dev/shm/brellan-change-to-screen-XXXXXX";
  const char* rootMade = ::mkdtemp(rootTemplate);
  const char* dumpMade = ::mkdtemp(dumpTemplate);
  if (rootMade == nullptr) return 1;
  const fs::path root = fs::absolute(rootMade);
  const fs::path dumpFolder = dumpMade != nullptr ? fs::path(dumpMade) : root;
  const fs::path home = root / ".copilot";
  const fs::path container = root / "container";
  const fs::path dump = dumpFolder / "dump.json";
  fs::create_directories(container);
  for (int i = 0; i < 8; ++i) {
    const SessionFolder session(home / "session-state" / ("s" + std::to_string(i)));
    fs::create_directories(session.path());
    session.writeLog(shortLog(i));
    session.addLock(::getpid());
  }
  const SessionFolder changing(home / "session-state" / "s3");
  const std::vector<std::string> environment{"XDG_STATE_HOME=" + (root / "state").string(),
                                             "XDG_CONFIG_HOME=" + (root / "config").string()};

  pid_t xvfb = -1;
  pid_t companion = -1;
  pid_t host = -1;
  int status = 0;
  const FolderWatch containerWatch(container);
  const FolderWatch dumpWatch(dumpFolder);
  const auto display = startXvfb(xvfb);
  if (!display) {
    std::printf("skipped: Xvfb did not start\n");
    stop(xvfb);
    return 0;
  }
  companion = spawn({BRELLAN_COMPANION_PROGRAM, "run", "--copilot-home", home.string(), "--container", container.string(),
                     "--recent", "1000000"},
                    environment);
  if (!containerWatch.waitFor(snapshotName)) {
    std::printf("the companion wrote no snapshot\n");
    status = 1;
  }
  if (status == 0) {
    std::vector<std::string> hostEnvironment = environment;
    hostEnvironment.push_back("DISPLAY=" + *display);
    hostEnvironment.push_back("GDK_BACKEND=x11");
    const char* widget = std::getenv("BRELLAN_WIDGET") != nullptr ? std::getenv("BRELLAN_WIDGET") : BRELLAN_WIDGET_PROGRAM;
    host = spawn({widget, "run", "--container", container.string(), "--debug-dump", dump.string()},
                 hostEnvironment);
    if (!waitForFrame(dumpWatch, dump, 0)) {
      std::printf("the host drew no frame\n");
      status = 1;
    }
  }
  if (status == 0) {
    ::usleep(1000 * 1000);  // past the start's own frames and the first wording wake-up's layout
    long frames = framesIn(dump).value_or(0);
    std::vector<double> toSnapshot;
    std::vector<double> toFrame;
    std::vector<double> ratios;
    int extraFrames = 0;
    for (int change = 1; change <= changes && status == 0; ++change) {
      const auto start = Clock::now();
      changing.appendLog({toolStart("n" + std::to_string(change), "report_intent", {{"intent", "Step " + std::to_string(change)}})});
      if (!containerWatch.waitFor(snapshotName)) {
        std::printf("no snapshot after change %d\n", change);
        status = 1;
        break;
      }
      const auto renamed = Clock::now();
      const auto shown = waitForFrame(dumpWatch, dump, frames);
      if (!shown) {
        std::printf("no frame after change %d\n", change);
        status = 1;
        break;
      }
      const auto drawn = Clock::now();
      toSnapshot.push_back(std::chrono::duration<double, std::milli>(renamed - start).count());
      toFrame.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
      ratios.push_back(toFrame.back() / toSnapshot.back());
      ::usleep(200 * 1000);
      const long after = framesIn(dump).value_or(*shown);
      extraFrames += static_cast<int>(after - (frames + 1));
      frames = after;
    }
    if (status == 0) {
      std::printf("%-52s median %6.1f ms   p99 %6.1f ms   (%zu changes)\n", "append to an agent's log -> renamed snapshot",
                  percentile(toSnapshot, 0.5), percentile(toSnapshot, 0.99), toSnapshot.size());
      std::printf("%-52s median %6.1f ms   p99 %6.1f ms   (target 15 / 25 ms)\n", "append to an agent's log -> host frame",
                  percentile(toFrame, 0.5), percentile(toFrame, 0.99));
      std::printf("%-52s median %6.2fx   (p10 %.2fx, p90 %.2fx)\n", "host frame / renamed snapshot, change by change",
                  percentile(ratios, 0.5), percentile(ratios, 0.1), percentile(ratios, 0.9));
      std::printf("%-52s %d (each change drawn once: 0)\n", "frames beyond one per change", extraFrames);
    }
  }
  stop(host);
  stop(companion);
  stop(xvfb);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  if (dumpMade != nullptr) fs::remove_all(dumpFolder, ignored);
  return status;
}
