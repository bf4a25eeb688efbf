#pragma once
// Sessions that a running Copilot CLI has open before its first prompt there. Interactive mode
// writes nothing to a session's folder until the first prompt, and a session resumed with
// --continue or --resume takes no lock file until then either. What tells of it is in the Copilot
// folder itself: open-sessions-state.json lists every session open in a CLI ({"<id>": {"openedAt":
// ...}}, no pid; a CLI that ends normally removes its own, one killed leaves them), and each CLI
// process keeps its log as logs/process-<unix ms>-<pid>.log, named when it starts.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"

namespace brellan::companion {

inline constexpr std::string_view openSessionsFileName = "open-sessions-state.json";

struct CliProcess {
  foundation::Date startedAt;
  pid_t pid = 0;
  friend bool operator==(const CliProcess&, const CliProcess&) = default;
};

// The process a log file's name tells of, or absent for any other name.
std::optional<CliProcess> cliProcessOfLogName(std::string_view fileName);

// The sessions open-sessions-state.json lists, with the time each was opened; empty when the file
// is missing, too large, a link or not such an object.
std::map<std::string, foundation::Date> parseOpenSessions(std::string_view json);

// Which process holds each listed session: the one started last before the session was opened (a
// CLI opens its session as it starts). Live or not: the caller judges that.
std::map<std::string, pid_t> openSessionHolders(const std::map<std::string, foundation::Date>& opened,
                                                std::vector<CliProcess> processes);

// The two read from the Copilot folder `home`.
std::map<std::string, pid_t> readOpenSessionHolders(const std::filesystem::path& home);

}  // namespace brellan::companion
