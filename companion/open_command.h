#pragma once
// `brellan-companion open`, the "Brellan" application entry: makes sure a companion follows the
// sessions for the shared folder, and says so. One already running is left as it is; else the user
// unit is started where systemd runs the user's session, and a companion of its own otherwise.

#include <filesystem>
#include <string>
#include <vector>

namespace brellan::companion {

struct OpenRequest {
  std::filesystem::path program;           // this program, to start `run` directly
  std::vector<std::string> runArguments;   // the options `run` gets when started directly
  std::filesystem::path lockFolder;        // where `run` takes its lock (run_lock.h)
  std::filesystem::path container;         // the shared folder
  std::filesystem::path copilotHome;       // for the line that says what is followed
  bool viaUnit = true;                     // false: never through systemd (--no-unit)
};

// Returns the exit status: 0 when a companion runs now, 1 when none could be started.
int openCompanion(const OpenRequest& request);

}  // namespace brellan::companion
