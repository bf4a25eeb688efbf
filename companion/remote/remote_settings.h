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

#include <filesystem>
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

// Why the settings file, or one [remote NAME] section of it, is left out.
struct RemoteSettingsProblem {
  enum class Reason {
    // The whole file: no remote machine is followed.
    unreadable,              // error: errno
    notARegularFile,
    notTheUsersOwn,
    writableByOthers,
    overSizeLimit,
    folderUnreadable,        // folder, error: errno
    folderAnotherUsers,      // folder
    folderWritableByOthers,  // folder
    notAKeyFile,             // detail: the key-file reader's message
    // One section: that remote is left out.
    badName,
    tooManyRemotes,
    noCommand,
    commandNotSplit,         // detail: the splitter's message
    badSeconds,
  };
  Reason reason = Reason::unreadable;
  std::string file;
  std::string section;  // the section's group name ("remote x"); empty for the whole file
  std::filesystem::path folder;
  int error = 0;
  std::string detail;
};

// One line for stderr (without the program's name): the file, the section, why, and what is left out.
std::string describe(const RemoteSettingsProblem& problem);

struct RemoteConfiguration {
  std::vector<RemoteSettings> remotes;
  // One for each section or file left out.
  std::vector<RemoteSettingsProblem> problems;
};

// A missing file configures no remote.
RemoteConfiguration readRemoteSettings(const std::string& settingsFile);

}  // namespace brellan::companion
