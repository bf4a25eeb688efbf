#pragma once
// What the companion's hostile-input tables share: a Copilot folder with sessions "a" and "b", a
// container and a state folder of the test's own, the program under test, and how its output reads.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/actions_json.h"
#include "model/snapshot_json.h"
#include "store/shared_files.h"
#include "tests/companion/copilot_fixture.h"
#include "tests/reliability/companion_run.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability::hostile_companion {

namespace fs = std::filesystem;
using namespace companion::fixture;

// Generous for the sanitizers; a row that needs its program to be quick says so itself.
inline constexpr int watchdogSeconds = 120;

// The program under test; BRELLAN_COMPANION_UNDER_TEST names another build of it (an older one, to
// show that a row fails there).
inline std::string companionProgram() {
  const char* other = std::getenv("BRELLAN_COMPANION_UNDER_TEST");
  return other != nullptr && *other != '\0' ? other : BRELLAN_REAL_COMPANION;
}

// One Copilot folder with sessions "a" and "b", a container, and a state folder, all the test's own.
struct Folders {
  CopilotHome home;
  ScratchFolder scratch;
  fs::path container = scratch / "container";
  fs::path stateHome = scratch / "state";
  fs::path pinFile = stateHome / "brellan-companion" / "pins.json";

  Folders() {
    fs::create_directories(container);
    idleSession(home, "a");
    idleSession(home, "b");
  }
  CompanionLaunch launch(const char* command) const {
    CompanionLaunch launch;
    launch.argv = {companionProgram(), command, "--copilot-home", home.home().string(), "--container",
                   container.string(), "--now", std::to_string(defaultInstant + 60)};
    launch.environment = {{"XDG_STATE_HOME", stateHome.string()}};
    launch.watchdogSeconds = watchdogSeconds;
    return launch;
  }
  CompanionOutcome run(const char* command) const { return runCompanion(launch(command), scratch.path()); }
  void press(const std::vector<std::string>& ids) const {
    WidgetActions actions;
    actions.togglePin = ids;
    writeBytes(container / actionsFileName, encodeActions(actions).value());
  }
  std::vector<std::string> pendingPresses() const {
    const auto bytes = readBytes(container / actionsFileName);
    if (!bytes) return {};
    const auto actions = decodeActions(*bytes);
    return actions ? actions->togglePin : std::vector<std::string>{"(undecodable)"};
  }
  // The pinned sessions of a snapshot text.
  static std::set<std::string> pinnedIn(const std::string& text) {
    std::set<std::string> pinned;
    if (const auto snapshot = decodeSnapshot(text)) {
      for (const auto& session : snapshot->sessions) {
        if (session.pinned.value_or(false)) pinned.insert(session.id);
      }
    }
    return pinned;
  }
  std::set<std::string> pinnedInSnapshot() const { return pinnedIn(readBytes(container / snapshotFileName).value_or("")); }
};

// A program's stderr as a user reads it: lines, each checked to be one plain line.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

inline std::string describe(const CompanionOutcome& outcome) {
  return "exit " + std::to_string(outcome.exitCode) + ", signal " + std::to_string(outcome.signal) +
         (outcome.timedOut ? ", timed out" : "") + ", peak " + std::to_string(outcome.peakKilobytes / 1024) +
         " MB, stderr: " + outcome.err;
}


}  // namespace brellan::reliability::hostile_companion
