// The companion race and the kill -9 oracle, run against the real brellan-companion rather than the
// stand-in (tools/companion.cpp):
//   - Race: `brellan-companion run` follows 20 live sessions whose logs a writer keeps appending to
//     (so it rewrites the snapshot all the time), while pressers (`brellan-widget pin` processes, or
//     threads running the intent) press pins. At the end every press has toggled the companion's pin
//     exactly once, and every file is whole.
//   - Kill -9: presses are made, `brellan-companion once` is started and killed with SIGKILL at a
//     random moment, over and over. After every kill every file is whole; at the end, after one
//     uninterrupted run, every press has toggled the pin exactly once: none lost, none applied twice
//     by a drain that was killed between saving the pins and clearing the list.
// BRELLAN_CRASH_KILLS sets the number of kills (default 200; 30 under sanitizers).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "companion/core/pin_state.h"
#include "model/actions_json.h"
#include "model/snapshot_json.h"
#include "store/shared_files.h"
#include "tests/companion/copilot_fixture.h"
#include "tests/companion/snapshot_watch.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/pin_press.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability {
namespace {

namespace fs = std::filesystem;
using namespace companion::fixture;

constexpr int sessionCount = 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long defaultKills = 30;
#else
constexpr long defaultKills = 200;
#endif

// Where the companion's pin state lives for the run: a folder of the test's own.
struct CompanionFolders {
  CopilotHome home;
  ScratchFolder scratch;
  fs::path container = scratch / "container";
  fs::path pinFile = scratch / "state" / "brellan-companion" / "pins.json";

  CompanionFolders() {
    ::setenv("XDG_STATE_HOME", (scratch / "state").c_str(), 1);
    fs::create_directories(container);
    for (int i = 0; i < sessionCount; ++i) idleSession(home, sessionID(i));
  }
  ~CompanionFolders() { ::unsetenv("XDG_STATE_HOME"); }

  std::vector<std::string> args(const char* command) const {
    return {BRELLAN_REAL_COMPANION, command, "--copilot-home", home.home().string(), "--container", container.string(),
            "--recent", "1000000"};
  }
};

std::set<std::string> oddlyPressed(const std::vector<std::string>& presses) {
  std::map<std::string, int> counts;
  for (const auto& id : presses) ++counts[id];
  std::set<std::string> pinned;
  for (const auto& [id, count] : counts) {
    if (count % 2 == 1) pinned.insert(id);
  }
  return pinned;
}

std::set<std::string> pinnedIn(const WidgetSnapshot& snapshot) {
  std::set<std::string> pinned;
  for (const auto& session : snapshot.sessions) {
    if (session.pinned.value_or(false)) pinned.insert(session.id);
  }
  return pinned;
}

enum class Pressers { processes, threads };

struct RaceCase {
  const char* name;
  Pressers pressers;
  int presserCount;
  int pressesEach;
};
void PrintTo(const RaceCase& row, std::ostream* out) { *out << row.name; }

class RealCompanionRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(RealCompanionRace, EveryPressTogglesTheCompanionsPinExactlyOnce) {
  const RaceCase& row = GetParam();
#if defined(__SANITIZE_THREAD__)
  if (row.pressers == Pressers::processes) GTEST_SKIP() << "the presses run in other processes, out of ThreadSanitizer's sight";
#endif
  CompanionFolders folders;
  SnapshotWatch watch(folders.container);
  const RunningProgram companion = startProgram(folders.args("run"));
  KillGroupOnExit stopCompanion(companion.pid);
  ASSERT_TRUE(watch.waitFor([](const WidgetSnapshot& s) { return s.sessions.size() == sessionCount; }));

  // The sessions keep changing, so the companion keeps rewriting the snapshot during the presses.
  std::atomic<bool> pressing{true};
  std::atomic<long> appended{0};
  std::thread writer([&] {
    for (int k = 0; pressing; ++k) {
      SessionFolder session(folders.home.sessionState() / sessionID(k % sessionCount));
      session.appendLog({k % 2 == 0 ? turnStart() : turnEnd()});
      ++appended;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  std::vector<std::string> pressed;
  const auto idOf = [&](int presser, int press) {
    return sessionID((presser + press * row.presserCount) % sessionCount);
  };
  const std::string failure =
      pressConcurrently(row.pressers == Pressers::processes ? BRELLAN_PIN_LOOP : "", BRELLAN_WIDGET, folders.container,
                        sessionCount, row.presserCount, row.pressesEach);
  pressing = false;
  writer.join();
  ASSERT_EQ(failure, "");
  for (int p = 0; p < row.presserCount; ++p) {
    for (int k = 0; k < row.pressesEach; ++k) pressed.push_back(idOf(p, k));
  }

  // The last press reaches the snapshot within moments; then the companion is stopped.
  const std::set<std::string> expected = oddlyPressed(pressed);
  const auto settled = watch.waitFor([&](const WidgetSnapshot& s) { return pinnedIn(s) == expected; });
  ::kill(companion.pid, SIGTERM);
  const ChildOutcome finished = finishProgram(companion, 60);
  stopCompanion.release();
  EXPECT_TRUE(finished.exited && finished.exitCode == 0);

  const auto snapshot = decodeSnapshot(readBytes(folders.container / snapshotFileName).value_or(""));
  const auto actions = decodeActions(readBytes(folders.container / actionsFileName).value_or(""));
  ASSERT_TRUE(snapshot.has_value());
  ASSERT_TRUE(actions.has_value());
  const std::set<std::string> pinState = companion::loadPinState(folders.pinFile).pinned;
  long wrongPins = 0;
  for (int i = 0; i < sessionCount; ++i) {
    if (pinState.count(sessionID(i)) != expected.count(sessionID(i))) ++wrongPins;
  }
  std::printf("[figure] real_companion_race.%s presses=%zu log_appends=%ld undrained=%zu wrong_pins=%ld\n", row.name,
              pressed.size(), appended.load(), actions->togglePin.size(), wrongPins);
  EXPECT_TRUE(settled.has_value()) << "the snapshot never showed the pins of the presses";
  EXPECT_TRUE(actions->togglePin.empty()) << "every press is drained";
  EXPECT_EQ(wrongPins, 0) << "a press was lost or applied twice";
  EXPECT_EQ(pinnedIn(*snapshot), expected);
  EXPECT_TRUE(strayNames(folders.container).empty());
}

const RaceCase raceCases[] = {
    {"Processes", Pressers::processes, 3, 40},
    {"Threads", Pressers::threads, 4, 40},
};

INSTANTIATE_TEST_SUITE_P(Runs, RealCompanionRace, ::testing::ValuesIn(raceCases),
                         [](const auto& info) { return std::string(info.param.name); });

long fromEnvironment(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atol(value) : fallback;
}

TEST(RealCompanionKill9, EveryKillLeavesWholeFilesAndNoPressIsLostOrAppliedTwice) {
  const long kills = fromEnvironment("BRELLAN_CRASH_KILLS", defaultKills);
  const unsigned seed = static_cast<unsigned>(fromEnvironment("BRELLAN_CRASH_SEED", 20261218));
  CompanionFolders folders;
  std::vector<std::string> pressed;
  std::mt19937 random(seed);

  // One uninterrupted run sets the scale of the random kill moments (it is no assertion).
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(runProgram(folders.args("once")).exitCode, 0);
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::uniform_int_distribution<long> moment(0, 2 * runTime.count());
  std::uniform_int_distribution<int> session(0, sessionCount - 1);

  long violations = 0, pinsSaved = 0, leftTemporaries = 0;
  std::int64_t lastGeneration = 0;
  for (long kill = 0; kill < kills && violations <= 10; ++kill) {
    for (int press = 0; press < 3; ++press) {
      pressed.push_back(sessionID(session(random)));
      pressPin(folders.container, pressed.back());
    }
    const RunningProgram once = startProgram(folders.args("once"));
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(-once.pid, SIGKILL);
    finishProgram(once, 60);

    const auto snapshot = decodeSnapshot(readBytes(folders.container / snapshotFileName).value_or(""));
    const auto actions = decodeActions(readBytes(folders.container / actionsFileName).value_or(""));
    const auto pinBytes = readBytes(folders.pinFile);
    const bool whole = snapshot.has_value() && actions.has_value() &&
                       (!pinBytes || !nlohmann::json::parse(*pinBytes, nullptr, false).is_discarded());
    if (!whole) {
      ++violations;
      ADD_FAILURE() << "after kill " << kill << " a file is not whole";
    }
    const auto generation = companion::loadPinState(folders.pinFile).drainGeneration;
    if (generation != lastGeneration) ++pinsSaved;
    lastGeneration = generation;
    // A temporary file is what a kill in the middle of a write must leave at worst.
    const auto strays = strayNames(folders.container);
    if (!strays.empty()) ++leftTemporaries;
    for (const std::string& stray : strays) fs::remove(folders.container / stray);
    // The pin state's folder appears with the first drain that saves it.
    std::error_code noFolderYet;
    for (const auto& entry : fs::directory_iterator(folders.pinFile.parent_path(), noFolderYet)) {
      if (entry.path().filename() != "pins.json") fs::remove(entry.path());
    }
  }
  ASSERT_EQ(runProgram(folders.args("once")).exitCode, 0);
  const auto snapshot = decodeSnapshot(readBytes(folders.container / snapshotFileName).value_or(""));
  ASSERT_TRUE(snapshot.has_value());
  const std::set<std::string> expected = oddlyPressed(pressed);
  std::printf("[figure] real_companion_kill9 kills=%ld presses=%zu drains_saved=%ld left_temporaries=%ld "
              "violations=%ld once_us=%ld seed=%u\n",
              kills, pressed.size(), pinsSaved, leftTemporaries, violations, static_cast<long>(runTime.count()), seed);
  EXPECT_EQ(violations, 0);
  EXPECT_EQ(companion::loadPinState(folders.pinFile).pinned, expected) << "a press was lost or applied twice";
  EXPECT_EQ(pinnedIn(*snapshot), expected);
  EXPECT_TRUE(decodeActions(readBytes(folders.container / actionsFileName).value_or(""))->togglePin.empty());
}

}  // namespace
}  // namespace brellan::reliability
