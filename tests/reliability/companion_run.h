#pragma once
// Runs brellan-companion as the hostile-input tables need it: with its own environment, limits on
// descriptors, a watchdog, and what it cost (peak memory, CPU time), its stdout and stderr kept.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brellan::reliability {

struct CompanionLaunch {
  std::vector<std::string> argv;
  std::map<std::string, std::string> environment;  // set on top of this process's environment
  std::optional<int> openFileLimit;                // RLIMIT_NOFILE of the child
  // Mounted read-only onto itself in a mount namespace of the child's own (a user namespace too when
  // not root); a child that cannot do so exits with skipExitCode, its stderr saying why.
  std::optional<std::filesystem::path> readOnlyFolder;
  // The child's own limit of inotify watches, in a user namespace of its own.
  std::optional<int> inotifyWatchLimit;
  int watchdogSeconds = 120;
};

// Exit code of a child that could not set up its condition.
inline constexpr int conditionUnavailableExitCode = 77;

struct CompanionOutcome {
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
  bool timedOut = false;
  std::string out;
  std::string err;
  long peakKilobytes = 0;  // the child's maximum resident set
  double cpuSeconds = 0;   // user + system
};

// A started program; its output goes to files in `outputFolder`.
struct StartedCompanion {
  pid_t pid = -1;
  std::filesystem::path outFile;
  std::filesystem::path errFile;
  int watchdogSeconds = 120;
};

StartedCompanion startCompanion(const CompanionLaunch& launch, const std::filesystem::path& outputFolder);
// Waits for it (killing it at the watchdog, or after `seconds` if given) and reaps it.
CompanionOutcome finishCompanion(const StartedCompanion& started, std::optional<double> seconds = std::nullopt);
CompanionOutcome runCompanion(const CompanionLaunch& launch, const std::filesystem::path& outputFolder);

// Sends `signal` and waits at most `seconds` for the program to end; the outcome says whether it did.
CompanionOutcome signalAndFinish(const StartedCompanion& started, int signal, double seconds);

// Whether the program still runs (not yet reaped).
bool stillRunning(const StartedCompanion& started);

// The build runs under AddressSanitizer, whose shadow memory and quarantine inflate every peak.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif

}  // namespace brellan::reliability
