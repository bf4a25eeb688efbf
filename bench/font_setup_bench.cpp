// The process's font set-up, built-in against fontconfig's full configuration (what every start paid
// before: fonts.conf and its rule files), measured pair by pair in fresh processes: the set-up alone
// (fontConfiguration() as the first fontconfig call of a forked child) and a whole cold
// `brellan-widget render --preview`. fontconfig's full configuration is had the way a user would ask for
// it, FONTCONFIG_FILE=/etc/fonts/fonts.conf. Not a Google Benchmark program; it ignores its arguments.
// BRELLAN_FONT_PAIRS sets the number of pairs (default 30).
#include "platform/ui/pango/font_configuration.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* systemConfiguration = "FONTCONFIG_FILE=/etc/fonts/fonts.conf";

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The set-up's time as the first fontconfig call of a fresh process; negative when the child failed.
double setUpInChild(bool system) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    if (system) putenv(const_cast<char*>(systemConfiguration));
    const auto start = std::chrono::steady_clock::now();
    const bool made = brellan::ui::fontConfiguration() != nullptr;
    const double elapsed = made ? millisecondsSince(start) : -1;
    const ssize_t written = write(pipeEnds[1], &elapsed, sizeof elapsed);
    _exit(written == sizeof elapsed ? 0 : 1);
  }
  close(pipeEnds[1]);
  double elapsed = -1;
  if (child < 0 || read(pipeEnds[0], &elapsed, sizeof elapsed) != sizeof elapsed) elapsed = -1;
  close(pipeEnds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return elapsed;
}

std::string widgetProgram() {
  return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "host" / "brellan-widget")
      .string();
}

// A cold `render --preview` process's wall time; negative when it failed.
double renderProcess(bool system) {
  const std::string output =
      (std::filesystem::temp_directory_path() / ("brellan-font-bench-" + std::to_string(getpid()) + ".png")).string();
  std::vector<std::string> args{widgetProgram(), "render", "--preview", "--no-container", "--now", "788961600",
                                "--out", output};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) environment.push_back(*variable);
  if (system) environment.push_back(const_cast<char*>(systemConfiguration));
  environment.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed == 0) waitpid(child, &status, 0);
  const double elapsed = millisecondsSince(start);
  std::filesystem::remove(output);
  return failed == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * (values.size() - 1) + 0.5)];
}

// Runs the pairs, alternating which of the two goes first, and prints medians and the pair ratios.
bool measure(const char* what, int pairs, double (*sample)(bool system)) {
  std::vector<double> builtIn, system, ratios;
  for (int i = 0; i < pairs; ++i) {
    const bool systemFirst = i % 2 == 1;
    const double first = sample(systemFirst);
    const double second = sample(!systemFirst);
    if (first < 0 || second < 0) {
      std::printf("%s: a run failed\n", what);
      return false;
    }
    const double ours = systemFirst ? second : first;
    const double theirs = systemFirst ? first : second;
    builtIn.push_back(ours);
    system.push_back(theirs);
    ratios.push_back(theirs / ours);
  }
  std::printf("%-40s built-in %7.2f ms   fontconfig's full configuration %7.2f ms   (medians of %d)\n", what,
              quantile(builtIn, 0.5), quantile(system, 0.5), pairs);
  std::printf("%-40s full / built-in, pair by pair: median %.2fx, p10-p90 %.2f-%.2fx; saved %.2f ms\n", "",
              quantile(ratios, 0.5), quantile(ratios, 0.1), quantile(ratios, 0.9),
              quantile(system, 0.5) - quantile(builtIn, 0.5));
  return true;
}

}  // namespace

int main() {
  const char* pairsSetting = std::getenv("BRELLAN_FONT_PAIRS");
  const int pairs = pairsSetting != nullptr && std::atoi(pairsSetting) > 0 ? std::atoi(pairsSetting) : 30;
  bool ok = measure("font set-up alone, fresh process", pairs, setUpInChild);
  ok = measure("cold render --preview process", pairs, renderProcess) && ok;
  return ok ? 0 : 1;
}
