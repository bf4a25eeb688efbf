#pragma once
// A local `run` with remote machines, for the remote tests and benchmarks: its own settings file
// (in a folder of the user's alone, as the companion requires), runtime, state and container
// folders, its own Copilot folder, and the command lines of remotes that serve fixture folders.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/reliability/companion_run.h"
#include "tests/support/temp_folder.h"

namespace brellan::companion::fixture {

// A word quoted for a POSIX shell and for the settings file's command= (split the same way).
std::string shellQuoted(const std::string& word);
std::string shellCommand(const std::vector<std::string>& words);

class RemoteRun {
 public:
  explicit RemoteRun(std::filesystem::path companion);

  const std::filesystem::path& scratch() const { return scratch_.path(); }
  std::filesystem::path container() const { return scratch() / "container"; }
  std::filesystem::path localHome() const { return scratch() / "local-copilot"; }
  std::filesystem::path settingsFile() const { return scratch() / "config" / "brellan-companion" / "settings.ini"; }
  std::filesystem::path statusFile() const { return scratch() / "runtime" / "brellan-companion" / "remotes.json"; }
  std::filesystem::path localPins() const { return scratch() / "state" / "brellan-companion" / "pins.json"; }

  // Writes the settings file (mode 0600).
  void writeSettings(const std::string& text) const;
  // `serve --stdio` of the same program, with that Copilot folder and state folder.
  std::vector<std::string> serveWords(const std::filesystem::path& copilotHome, const std::filesystem::path& stateHome,
                                      const std::string& machine, const std::vector<std::string>& more = {}) const;

  // `run` of the program with the folders above; `now` fixes its clock.
  reliability::CompanionLaunch launch(std::optional<double> now = std::nullopt) const;
  reliability::CompanionLaunch remotesCommand() const;

  // Appends presses to the actions file as the widget does.
  void press(const std::vector<std::string>& ids) const;

 private:
  std::filesystem::path companion_;
  testing::TempFolder scratch_;
};

}  // namespace brellan::companion::fixture
