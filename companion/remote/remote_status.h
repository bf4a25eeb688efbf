#pragma once
// What `run` tells of its remotes, for `brellan-companion remotes`: a small JSON file,
// $XDG_RUNTIME_DIR/brellan-companion/remotes.json (beside the pin state when there is no runtime
// folder), replaced atomically as the remotes change.
//
//   {"pid":1234,"remotes":[{"name":"build1","state":"connected","why":"","sessions":3,
//                           "lastLineAt":810000000.5,"machine":"build1.example.org"}]}

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "companion/remote/remote_link.h"
#include "companion/remote/remote_settings.h"

namespace brellan::companion {

std::optional<std::filesystem::path> remoteStatusFile();

bool writeRemoteStatus(const std::filesystem::path& file, const std::vector<RemoteStatus>& remotes);

struct RemoteStatusReport {
  std::optional<int> pid;  // of the run that wrote it
  std::vector<RemoteStatus> remotes;
};
std::optional<RemoteStatusReport> readRemoteStatus(const std::filesystem::path& file);

// The lines `brellan-companion remotes` prints: one per configured remote, at local time `now`.
// `running`: whether the run that wrote the report still runs.
std::string describeRemotes(const std::vector<RemoteSettings>& configured, const std::optional<RemoteStatusReport>& report,
                            bool running, double now);

}  // namespace brellan::companion
