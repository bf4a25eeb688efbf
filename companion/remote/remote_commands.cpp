/*
 * Prints the configured remotes by joining the settings file with the status file a companion has
 * written; without a readable status they are described with no report.
 */
#include "companion/remote/remote_commands.h"

#include <signal.h>

#include <cerrno>
#include <ctime>

#include "companion/remote/remote_settings.h"
#include "companion/remote/remote_status.h"
#include "platform/foundation/clock.h"

namespace brellan::companion {

int listRemotes(const std::string& settingsFile, std::ostream& out, std::ostream& err) {
  const RemoteConfiguration configuration = readRemoteSettings(settingsFile);
  for (const auto& problem : configuration.problems) err << "brellan-companion: " << describe(problem) << '\n';
  if (configuration.remotes.empty()) {
    if (!configuration.problems.empty()) return 1;
    out << "No remote machine is configured (add a [remote NAME] section with command= to " << settingsFile << ")\n";
    return 0;
  }
  const auto file = remoteStatusFile();
  const auto report = file ? readRemoteStatus(*file) : std::nullopt;
  // Signal 0 only tests that the process exists; EPERM means it does, under another user. A pid of
  // 0 or below would address process groups instead.
  const bool running = report && report->pid && *report->pid > 0 && (::kill(*report->pid, 0) == 0 || errno == EPERM);
  const double now = foundation::SystemClock().now().secondsSinceReferenceDate;
  out << describeRemotes(configuration.remotes, report, running, now);
  return 0;
}

}  // namespace brellan::companion
