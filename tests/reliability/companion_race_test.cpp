// The companion race. A stand-in for the companion app drains the actions file and rewrites the
// snapshot as fast as it can, while pressers (separate `brellan-widget pin` processes, or threads
// of this process running the intent) press pins. With the documented lock protocol, at the end
// every press is exactly once among the drained ids or still in the file, every session's pin has
// flipped once per press on it, and no rewrite of the app is lost. Without the protocol the same
// run is a measurement of what an app that does not cooperate loses; it asserts only that every
// file stays whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/actions_json.h"
#include "model/snapshot_json.h"
#include "store/shared_files.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/pin_press.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability {
namespace {

constexpr int sessionCount = 20;

enum class Pressers { processes, threads };

struct RaceCase {
  const char* name;
  Pressers pressers;
  bool protocol;
  int presserCount;
  int pressesEach;
};

void PrintTo(const RaceCase& row, std::ostream* out) { *out << row.name; }

const RaceCase raceCases[] = {
    {"ProcessesWithTheLockProtocol", Pressers::processes, true, 3, 50},
    {"ThreadsWithTheLockProtocol", Pressers::threads, true, 4, 40},
    {"ProcessesWithoutTheLockProtocol", Pressers::processes, false, 3, 50},
};

// Presser p presses sessions p, p + n, p + 2n, ... (mod 20) for n pressers.
std::string idOf(int presser, int press, int presserCount) {
  return sessionID((presser + press * presserCount) % sessionCount);
}

std::map<std::string, long> countIDs(const std::vector<std::string>& ids) {
  std::map<std::string, long> counts;
  for (const std::string& id : ids) ++counts[id];
  return counts;
}

class CompanionRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(CompanionRace, EveryPressReachesTheAppExactlyOnce) {
  const RaceCase& row = GetParam();
#if defined(__SANITIZE_THREAD__)
  if (row.pressers == Pressers::processes) GTEST_SKIP() << "the presses run in other processes, out of ThreadSanitizer's sight";
#endif
  ScratchFolder container;
  const WidgetSnapshot initial = pressSnapshot(sessionCount);
  writeBytes(container / snapshotFileName, encodeSnapshot(initial).value());
  writeBytes(container / actionsFileName, R"({"togglePin":[],"app":"kept"})");
  const auto drainedLog = container / "drained.log";
  const auto stopFile = container / "stop";

  const RunningProgram companion = startProgram({BRELLAN_COMPANION, container.path(), drainedLog, stopFile,
                                                 row.protocol ? "--protocol" : "--no-protocol"});
  KillGroupOnExit stopCompanion(companion.pid);
  ASSERT_EQ(readLine(companion.output), "started");

  std::vector<std::string> pressed;
  ASSERT_EQ(pressConcurrently(row.pressers == Pressers::processes ? BRELLAN_PIN_LOOP : "", BRELLAN_WIDGET,
                              container.path(), sessionCount, row.presserCount, row.pressesEach),
            "");
  for (int p = 0; p < row.presserCount; ++p) {
    for (int k = 0; k < row.pressesEach; ++k) pressed.push_back(idOf(p, k, row.presserCount));
  }

  writeBytes(stopFile, "");
  const ChildOutcome finished = finishProgram(companion, 600);
  stopCompanion.release();
  ASSERT_TRUE(finished.exited && finished.exitCode == 0) << finished.output;
  long drains = 0, drainedCount = 0, rewrites = 0;
  ASSERT_EQ(std::sscanf(finished.output.c_str(), "drains=%ld drained=%ld rewrites=%ld", &drains, &drainedCount, &rewrites), 3);

  // Whatever the protocol, both files are whole: each writer replaces them atomically.
  const auto snapshot = decodeSnapshot(readBytes(container / snapshotFileName).value_or(""));
  const auto actions = decodeActions(readBytes(container / actionsFileName).value_or(""));
  ASSERT_TRUE(snapshot.has_value());
  ASSERT_TRUE(actions.has_value());

  std::vector<std::string> reached = actions->togglePin;
  std::istringstream log(readBytes(drainedLog).value_or(""));
  for (std::string id; std::getline(log, id);) reached.push_back(id);
  const auto expected = countIDs(pressed);
  const auto observed = countIDs(reached);
  long lost = 0, duplicated = 0;
  for (const auto& [id, count] : expected) {
    const long seen = observed.count(id) ? observed.at(id) : 0;
    lost += std::max(0L, count - seen);
    duplicated += std::max(0L, seen - count);
  }
  long wrongPins = 0;
  for (int i = 0; i < sessionCount; ++i) {
    const bool flipped = expected.count(sessionID(i)) && expected.at(sessionID(i)) % 2 == 1;
    if (snapshot->sessions[static_cast<std::size_t>(i)].pinned.value_or(false) != flipped) ++wrongPins;
  }
  const long lostRewrites = rewrites - static_cast<long>(snapshot->savedAt - initial.savedAt);

  std::printf("[figure] companion_race.%s presses=%zu drains=%ld rewrites=%ld lost_presses=%ld "
              "duplicated_presses=%ld wrong_pins=%ld lost_app_rewrites=%ld\n",
              row.name, pressed.size(), drains, rewrites, lost, duplicated, wrongPins, lostRewrites);
  if (row.protocol) {
    EXPECT_EQ(observed, expected) << "presses lost or doubled";
    EXPECT_EQ(wrongPins, 0) << "a pin flip was lost";
    EXPECT_EQ(lostRewrites, 0) << "a rewrite of the app was lost";
    EXPECT_GT(drains, 1) << "the app must have drained while presses went on";
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, CompanionRace, ::testing::ValuesIn(raceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan::reliability
