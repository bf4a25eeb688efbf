#pragma once
// The remote machines the companion follows, from its settings file
// ($XDG_CONFIG_HOME/brellan-companion/settings.ini):
//
//   [remote build1]
//   command=ssh -T build1 brellan-companion serve --stdio
//   keep-for=300      seconds a remote's rows stay listed while it is away
//   quiet-after=720   seconds without a line before the command counts as hung and is started again
//   retry-max=60      the longest wait between two starts
//
// The command is the user's own: it runs only from a file that the user owns and that no one else
// can write (nor replace: the same holds for its folder), split into words as a POSIX shell would,
// with no shell in between.

#include <string>
#include <vector>

namespace brellan::companion {

struct RemoteSettings {
  std::string name;
  std::string command;  // as written, for messages
  std::vector<std::string> argv;
  double keepForSeconds = 300;
  double quietAfterSeconds = 720;
  double retryMaxSeconds = 60;
  friend bool operator==(const RemoteSettings&, const RemoteSettings&) = default;
};

inline constexpr std::size_t maxRemotes = 16;

struct RemoteConfiguration {
  std::vector<RemoteSettings> remotes;
  // One line for each section or file left out, and why.
  std::vector<std::string> problems;
};

// A missing file configures no remote.
RemoteConfiguration readRemoteSettings(const std::string& settingsFile);

}  // namespace brellan::companion
