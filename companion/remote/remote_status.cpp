/*
 * Keeps the state of the followed remotes in a small JSON file and turns it into the text a user
 * reads. One process writes the file with its own pid; a reader parses it back into a report, and
 * describeRemotes joins that report with the configured remotes by name. Nothing is shared in
 * memory, so the file is the only link between the two sides, and the member names written must
 * match those looked up on reading.
 */
#include "companion/remote/remote_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

#include "companion/core/pin_state.h"
#include "companion/core/untrusted_text.h"
#include "platform/foundation/private_folder.h"
#include "platform/foundation/whole_file.h"

namespace brellan::companion {
namespace {

constexpr std::size_t maxStatusBytes = 256 * 1024;

// Each unit is kept until two of the next are full, so no singular form is needed: 119 gives "119
// s ago", 120 gives "2 min ago", 7199 gives "119 min ago" and 172800 gives "2 days ago". A time in
// the future counts as 0 s.
std::string ageText(double seconds) {
  const auto whole = static_cast<long long>(std::floor(std::max(0.0, seconds)));
  if (whole < 120) return std::to_string(whole) + " s ago";
  if (whole < 2 * 3600) return std::to_string(whole / 60) + " min ago";
  if (whole < 2 * 86400) return std::to_string(whole / 3600) + " h ago";
  return std::to_string(whole / 86400) + " days ago";
}

}  // namespace

std::optional<std::filesystem::path> remoteStatusFile() {
  // An unset, empty or relative value is passed over, so the path never depends on the working
  // directory.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    return std::filesystem::path(runtime) / "brellan-companion" / "remotes.json";
  }
  if (const auto pins = defaultPinStateFile()) return pins->parent_path() / "remotes.json";
  return std::nullopt;
}

bool writeRemoteStatus(const std::filesystem::path& file, const std::vector<RemoteStatus>& remotes) {
  nlohmann::json list = nlohmann::json::array();
  for (const RemoteStatus& remote : remotes) {
    nlohmann::json entry{{"name", remote.name},         {"state", remote.state},
                         {"why", remote.why},           {"sessions", remote.sessions},
                         {"machine", remote.announcedMachine}};
    // Left out when no line has come, which the reader keeps as absent and describeRemotes prints
    // as "never".
    if (remote.lastLineAt) entry["lastLineAt"] = *remote.lastLineAt;
    list.push_back(std::move(entry));
  }
  const nlohmann::json status{{"pid", static_cast<int>(::getpid())}, {"remotes", list}};
  foundation::createPrivateFolders(file.parent_path());
  // Replaced whole but never synced: it tells the present only, and is written as often as the
  // remotes change, on the way to the snapshot.
  const std::string text = status.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The temporary file lies in the target's own folder because rename cannot cross file systems,
  // and the pid keeps two writing processes off each other's file.
  const std::string temporary = file.string() + ".new-" + std::to_string(::getpid());
  // O_TRUNC reuses a leftover of the same name, while O_NOFOLLOW makes the open fail if that name
  // is a symbolic link.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A short write counts as a failure, so a cut-off text never replaces the previous file.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// Absent when the file cannot be read or holds no JSON object. Otherwise a member that is missing
// or of the wrong type is skipped alone, and the rest of the report stands.
std::optional<RemoteStatusReport> readRemoteStatus(const std::filesystem::path& file) {
  const auto bytes = foundation::readWholeFile(file, maxStatusBytes);
  if (!bytes) return std::nullopt;
  // Without exceptions, bad JSON gives a discarded value, which the object check below turns away.
  const nlohmann::json status = nlohmann::json::parse(*bytes, nullptr, false);
  if (!status.is_object()) return std::nullopt;
  RemoteStatusReport report;
  if (const auto pid = status.find("pid"); pid != status.end() && pid->is_number_integer()) report.pid = pid->get<int>();
  const auto list = status.find("remotes");
  if (list == status.end() || !list->is_array()) return report;
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    RemoteStatus remote;
    auto text = [&](const char* key) {
      const auto found = entry.find(key);
      return found != entry.end() && found->is_string() ? cleanText(found->get<std::string>(), 400) : std::string();
    };
    remote.name = text("name");
    remote.state = text("state");
    remote.why = text("why");
    remote.announcedMachine = text("machine");
    // A negative or fractional count is not an unsigned number and leaves the field at its initial
    // value.
    if (const auto sessions = entry.find("sessions"); sessions != entry.end() && sessions->is_number_unsigned()) {
      remote.sessions = sessions->get<std::size_t>();
    }
    if (const auto at = entry.find("lastLineAt"); at != entry.end() && at->is_number()) remote.lastLineAt = at->get<double>();
    report.remotes.push_back(std::move(remote));
  }
  return report;
}

std::string describeRemotes(const std::vector<RemoteSettings>& configured, const std::optional<RemoteStatusReport>& report,
                            bool running, double now) {
  std::string text;
  for (const RemoteSettings& remote : configured) {
    const RemoteStatus* known = nullptr;
    // A report left by a run that has ended is ignored, so its old "connected" is not shown as
    // current.
    if (report && running) {
      for (const RemoteStatus& status : report->remotes) {
        if (status.name == remote.name) known = &status;
      }
    }
    text += remote.name + "\t";
    if (known == nullptr) {
      text += running ? "not followed yet (added after the companion started: send it SIGHUP to read the settings again)"
                      : "not followed (no companion runs)";
      text += "\n";
      continue;
    }
    text += known->state;
    if (!known->why.empty()) text += ": " + known->why;
    text += "\t" + std::to_string(known->sessions) + (known->sessions == 1 ? " session" : " sessions");
    text += "\tlast line " + (known->lastLineAt ? ageText(now - *known->lastLineAt) : std::string("never"));
    text += "\n";
  }
  return text;
}

}  // namespace brellan::companion
