// Hostile inputs of brellan-companion, through the real program: its pin state and the folder it
// lives in, Copilot's session databases, lock files and logs, and the signals a desktop sends.
// Every row has a bound on time (the watchdog) and on memory (the program's peak), and says what
// the program must make of its input: the snapshot it writes, what it says, what it leaves alone.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/actions_json.h"
#include "model/snapshot_json.h"
#include "store/shared_files.h"
#include "tests/companion/copilot_fixture.h"
#include "tests/reliability/companion_run.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability {
namespace {

namespace fs = std::filesystem;
using namespace companion::fixture;

// Generous for the sanitizers; a row that needs its program to be quick says so itself.
constexpr int watchdogSeconds = 120;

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
    launch.argv = {BRELLAN_REAL_COMPANION, command, "--copilot-home", home.home().string(), "--container",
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
std::vector<std::string> linesOf(const std::string& text) {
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

std::string describe(const CompanionOutcome& outcome) {
  return "exit " + std::to_string(outcome.exitCode) + ", signal " + std::to_string(outcome.signal) +
         (outcome.timedOut ? ", timed out" : "") + ", peak " + std::to_string(outcome.peakKilobytes / 1024) +
         " MB, stderr: " + outcome.err;
}

// ---- The pin state and its folder ----

struct StateRow {
  const char* name;
  // Sets the state folder and the presses up; may change the launch's environment.
  std::function<void(Folders&, std::map<std::string, std::string>& environment)> setUp;
  // Checked after `once` (and whatever the row runs after it).
  std::function<void(Folders&, const CompanionOutcome& once)> check;
  long peakMegabytes;  // bound on `once`'s peak, plain build
};

std::string manyIDs(std::size_t count, std::vector<std::string>& ids) {
  for (std::size_t i = 0; i < count; ++i) ids.push_back("pressed-" + std::to_string(1000000 + i));
  return {};
}

const StateRow stateRows[] = {
    {"SixHundredThousandPressedIdsKeepTheRealPins",
     [](Folders& folders, auto&) {
       std::vector<std::string> ids{"a"};
       manyIDs(600000, ids);
       folders.press(ids);
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 0) << describe(once);
       EXPECT_LT(fs::file_size(folders.pinFile), 1u << 20) << "the pin state follows the presses' size";
       // The next drain reads the state the first one saved, and keeps its real pin.
       folders.press({"b"});
       const CompanionOutcome next = folders.run("once");
       EXPECT_EQ(next.exitCode, 0) << describe(next);
       EXPECT_EQ(folders.pinnedInSnapshot(), (std::set<std::string>{"a", "b"}));
     },
     200},
    {"StateHomeIsAFileFailsTheDrainAloudAndKeepsThePress",
     [](Folders& folders, auto&) {
       writeBytes(folders.stateHome, "a file, not a folder");
       folders.press({"a"});
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 1) << describe(once);
       EXPECT_EQ(linesOf(once.err).size(), 1u) << once.err;
       EXPECT_NE(once.err.find("pin"), std::string::npos) << once.err;
       EXPECT_EQ(folders.pinnedInSnapshot(), std::set<std::string>{"a"}) << "the snapshot took the press back";
       EXPECT_EQ(folders.pendingPresses(), std::vector<std::string>{"a"}) << "an unsaved press was dropped";
     },
     100},
    {"UndecodableStateIsMovedAsideWhole",
     [](Folders& folders, auto&) {
       fs::create_directories(folders.pinFile.parent_path());
       writeBytes(folders.pinFile, "{\"pinned\": [\"a\"");
       folders.press({"b"});
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 0) << describe(once);
       EXPECT_EQ(linesOf(once.err).size(), 1u) << "the state was replaced in silence: " << once.err;
       std::vector<std::string> aside;
       for (const auto& entry : fs::directory_iterator(folders.pinFile.parent_path())) {
         if (entry.path().filename().string().rfind("pins.json.unreadable-", 0) == 0) aside.push_back(entry.path());
       }
       ASSERT_EQ(aside.size(), 1u);
       EXPECT_EQ(readBytes(aside[0]), "{\"pinned\": [\"a\"");
       EXPECT_EQ(folders.pinnedInSnapshot(), std::set<std::string>{"b"});
     },
     100},
    {"StateOverTheReadLimitIsMovedAsideWhole",
     [](Folders& folders, auto&) {
       fs::create_directories(folders.pinFile.parent_path());
       writeBytes(folders.pinFile, "{\"pinned\":[\"a\"]}" + std::string(17u << 20, ' '));
       folders.press({"b"});
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 0) << describe(once);
       EXPECT_TRUE(fs::exists(folders.pinFile));
       EXPECT_LT(fs::file_size(folders.pinFile), 1u << 20) << "the refused state was not moved aside";
       std::size_t aside = 0;
       for (const auto& entry : fs::directory_iterator(folders.pinFile.parent_path())) {
         aside += entry.path().filename().string().rfind("pins.json.unreadable-", 0) == 0;
       }
       EXPECT_EQ(aside, 1u);
     },
     100},
    {"SixteenMebibytesOfStateCostASmallMultiple",
     [](Folders& folders, auto&) {
       fs::create_directories(folders.pinFile.parent_path());
       std::string text = "{\"pinned\":[\"a\"";
       for (int i = 0; text.size() < (16u << 20) - 64; ++i) text += ",\"gone-" + std::to_string(1000000 + i) + "\"";
       writeBytes(folders.pinFile, text + "],\"drainGeneration\":1}");
     },
     [](Folders& folders, const CompanionOutcome& once) {
       EXPECT_EQ(once.exitCode, 0) << describe(once);
       EXPECT_EQ(folders.pinnedInSnapshot(), std::set<std::string>{"a"});
       const CompanionOutcome list = folders.run("list");
       EXPECT_EQ(list.exitCode, 0) << describe(list);
       EXPECT_EQ(Folders::pinnedIn(list.out), std::set<std::string>{"a"});
       if (!sanitizedBuild) {
         EXPECT_LT(list.peakKilobytes / 1024, 120) << "list: " << describe(list);
       }
     },
     120},
};

void PrintTo(const StateRow& row, std::ostream* out) { *out << row.name; }

class HostileCompanionState : public ::testing::TestWithParam<StateRow> {};

TEST_P(HostileCompanionState, PressesAreNeverLostNorTheStateReplacedInSilence) {
  Folders folders;
  CompanionLaunch launch = folders.launch("once");
  GetParam().setUp(folders, launch.environment);
  const CompanionOutcome once = runCompanion(launch, folders.scratch.path());
  ASSERT_FALSE(once.timedOut) << describe(once);
  GetParam().check(folders, once);
  if (!sanitizedBuild) {
    EXPECT_LT(once.peakKilobytes / 1024, GetParam().peakMegabytes) << describe(once);
  }
  std::printf("[figure] hostile_companion.%s once_peak_mb=%ld once_cpu_s=%.2f\n", GetParam().name,
              once.peakKilobytes / 1024, once.cpuSeconds);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileCompanionState, ::testing::ValuesIn(stateRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan::reliability
