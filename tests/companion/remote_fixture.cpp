/*
 * Lays out the folders of one local companion run under a scratch folder and builds the argument
 * lists and environment that point the program at them. Constructing a RemoteRun makes the
 * folders, so settings and presses can be written straight after. The launches merely describe a
 * process; starting it is left to the caller.
 */
#include "tests/companion/remote_fixture.h"

#include <sys/stat.h>

#include "model/actions_json.h"
#include "store/actions_file.h"
#include "store/shared_files.h"

namespace brellan::companion::fixture {

// Within single quotes a POSIX shell takes everything literally but the quote itself, so a quote
// ends the string, adds an escaped one and opens it again: it's becomes 'it'\''s'. An empty word
// becomes '' and so stays a word.
std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string shellCommand(const std::vector<std::string>& words) {
  std::string command;
  for (const std::string& word : words) command += (command.empty() ? "" : " ") + shellQuoted(word);
  return command;
}

RemoteRun::RemoteRun(std::filesystem::path companion) : companion_(std::move(companion)) {
  for (const auto& folder : {container(), localHome() / "session-state", settingsFile().parent_path(),
                             scratch() / "runtime", scratch() / "state"}) {
    std::filesystem::create_directories(folder);
  }
  ::chmod((scratch() / "config").c_str(), 0700);
  ::chmod(settingsFile().parent_path().c_str(), 0700);
  ::chmod((scratch() / "runtime").c_str(), 0700);
}

void RemoteRun::writeSettings(const std::string& text) const {
  testing::writeFile(settingsFile(), text);
  ::chmod(settingsFile().c_str(), 0600);
}

std::vector<std::string> RemoteRun::serveWords(const std::filesystem::path& copilotHome,
                                               const std::filesystem::path& stateHome, const std::string& machine,
                                               const std::vector<std::string>& more) const {
  // env sets the variable for this process alone, so no shell is needed and the serving side keeps
  // its pins apart from the local run's.
  std::vector<std::string> words = {"env", "XDG_STATE_HOME=" + stateHome.string(), companion_.string(), "serve",
                                    "--stdio", "--copilot-home", copilotHome.string(), "--machine", machine};
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

reliability::CompanionLaunch RemoteRun::launch(std::optional<double> now) const {
  reliability::CompanionLaunch launch;
  launch.argv = {companion_.string(), "run", "--no-notify", "--copilot-home", localHome().string(), "--container",
                 container().string()};
  if (now) launch.argv.insert(launch.argv.end(), {"--now", std::to_string(*now)});
  launch.environment = {{"XDG_CONFIG_HOME", (scratch() / "config").string()},
                        {"XDG_RUNTIME_DIR", (scratch() / "runtime").string()},
                        {"XDG_STATE_HOME", (scratch() / "state").string()}};
  launch.watchdogSeconds = 120;
  return launch;
}

reliability::CompanionLaunch RemoteRun::remotesCommand() const {
  // Keeps the environment from launch(), so that this command looks in the same folders as the run
  // it reports on.
  reliability::CompanionLaunch launch = this->launch();
  launch.argv = {companion_.string(), "remotes"};
  launch.watchdogSeconds = 30;
  return launch;
}

void RemoteRun::press(const std::vector<std::string>& ids) const {
  foundation::FixedContainer shared(container());
  for (const std::string& id : ids) recordPinToggle(shared, id);
}

}  // namespace brellan::companion::fixture
