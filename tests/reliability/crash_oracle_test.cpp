// The kill -9 crash oracle. A child presses pins in a loop through the real `brellan-widget pin`
// against a 20-session snapshot; the test kills it (and the press in flight) with SIGKILL at random
// moments, over and over. After every kill:
//   - the snapshot file decodes and is one of the versions the presses can have written: each press
//     flips one known session, so the versions are derived, not stored;
//   - the actions file decodes, and holds every press acknowledged before the kill, in order,
//     plus at most the one press in flight;
//   - the snapshot is never behind the actions file (the snapshot is written first), and the
//     unknown keys of both files are still there.
// BRELLAN_CRASH_KILLS sets the number of kills (default 1000; 60 under sanitizers, whose program
// starts are slow: the full count runs in the plain build); BRELLAN_CRASH_SEED the random seed.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/actions_json.h"
#include "model/snapshot_json.h"
#include "store/shared_files.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability {
namespace {

namespace fs = std::filesystem;

constexpr int sessionCount = 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long defaultKills = 60;
#else
constexpr long defaultKills = 1000;
#endif

long fromEnvironment(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atol(value) : fallback;
}

// The presses are numbered from 0 over the whole run; press n flips session n mod 20.
std::string idOfPress(long press) { return sessionID(static_cast<int>(press % sessionCount)); }

WidgetSnapshot afterPresses(WidgetSnapshot snapshot, long first, long count) {
  for (long press = first; press < first + count; ++press) {
    auto& pinned = snapshot.sessions[static_cast<std::size_t>(press % sessionCount)].pinned;
    pinned = !pinned.value_or(false);
  }
  return snapshot;
}

// Kills every process of the group and waits until each is gone, including the press in flight,
// which is reparented to this process (a subreaper) when the loop dies first. Until then a killed
// process may still finish the system call it is in.
void killGroupAndReap(pid_t group) {
  ::kill(-group, SIGKILL);
  int status = 0;
  while (::waitpid(-group, &status, 0) > 0 || errno == EINTR) {
  }
}

struct Figures {
  long kills = 0;
  long acknowledged = 0;
  long recorded = 0;
  long betweenTheWrites = 0;  // killed after the snapshot was written, before the press was recorded
  long inFlightRecorded = 0;  // killed after the press was recorded, before it was acknowledged
  long leftTemporaries = 0;   // kills that left a temporary file behind
  long violations = 0;
};

TEST(CrashOracle, EveryKillLeavesWholeFilesAndEveryAcknowledgedPress) {
  const long kills = fromEnvironment("BRELLAN_CRASH_KILLS", defaultKills);
  const unsigned seed = static_cast<unsigned>(fromEnvironment("BRELLAN_CRASH_SEED", 20261218));
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

  ScratchFolder container;
  WidgetSnapshot snapshot = pressSnapshot(sessionCount);
  writeBytes(container / snapshotFileName, encodeSnapshot(snapshot).value());
  writeBytes(container / actionsFileName, R"({"togglePin":[],"app":{"kept":true}})");
  std::vector<std::string> recorded;
  long nextPress = 0;

  // One uninterrupted press sets the scale of the random kill moments (it is no assertion).
  const auto start = std::chrono::steady_clock::now();
  const ChildOutcome warmUp = runProgram({BRELLAN_PIN_LOOP, BRELLAN_WIDGET, container.path(),
                                          std::to_string(sessionCount), "0", "1", "1"});
  const auto pressTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(warmUp.output, "ack\n");
  snapshot = afterPresses(snapshot, 0, 1);
  recorded.push_back(idOfPress(0));
  nextPress = 1;

  std::mt19937 random(seed);
  // Most kills land inside one of the first two or three presses of a loop, at any moment of them.
  std::uniform_int_distribution<long> moment(0, 3 * pressTime.count());
  Figures figures;
  for (long kill = 0; kill < kills; ++kill) {
    const RunningProgram loop = startProgram({BRELLAN_PIN_LOOP, BRELLAN_WIDGET, container.path(),
                                              std::to_string(sessionCount), std::to_string(nextPress % sessionCount),
                                              "1"});
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    killGroupAndReap(loop.pid);
    std::string output;
    while (auto line = readLine(loop.output)) output += *line + "\n";
    ::close(loop.output);
    long acked = 0;
    for (std::size_t at = output.find("ack"); at != std::string::npos; at = output.find("ack", at + 1)) ++acked;
    ++figures.kills;
    figures.acknowledged += acked;

    const auto snapshotNow = decodeSnapshot(readBytes(container / snapshotFileName).value_or(""));
    const auto actionsNow = decodeActions(readBytes(container / actionsFileName).value_or(""));
    bool whole = snapshotNow.has_value() && actionsNow.has_value();
    // Versions reachable from here: `acked` or `acked + 1` presses applied to each file, the
    // snapshot never behind the actions file.
    long snapshotPresses = -1;
    long actionsPresses = -1;
    if (whole) {
      for (long applied : {acked, acked + 1}) {
        if (*snapshotNow == afterPresses(snapshot, nextPress, applied)) snapshotPresses = applied;
        std::vector<std::string> expected = recorded;
        for (long press = nextPress; press < nextPress + applied; ++press) expected.push_back(idOfPress(press));
        if (actionsNow->togglePin == expected) actionsPresses = applied;
      }
      whole = snapshotNow->extra == snapshot.extra && actionsNow->extra.toObject() == nlohmann::json{{"app", {{"kept", true}}}};
    }
    const bool consistent = whole && snapshotPresses >= 0 && actionsPresses >= 0 && snapshotPresses >= actionsPresses;
    if (!consistent) {
      ++figures.violations;
      ADD_FAILURE() << "after kill " << kill << " with " << acked << " acknowledged presses: snapshot "
                    << (snapshotNow ? "decodes" : "does not decode") << " (" << snapshotPresses << " presses), actions "
                    << (actionsNow ? "decode" : "do not decode") << " (" << actionsPresses << " presses)";
      if (figures.violations > 10) break;
      continue;
    }
    if (snapshotPresses > actionsPresses) ++figures.betweenTheWrites;
    if (actionsPresses > acked) ++figures.inFlightRecorded;
    figures.recorded += actionsPresses;

    // A temporary file is what a kill in the middle of a write must leave at worst; clear them so
    // that the next kill's are counted apart.
    const auto strays = strayNames(container.path());
    if (!strays.empty()) ++figures.leftTemporaries;
    for (const std::string& stray : strays) fs::remove(container / stray);

    snapshot = *snapshotNow;
    recorded = actionsNow->togglePin;
    nextPress += snapshotPresses;
  }
  std::printf("[figure] crash_oracle kills=%ld acknowledged=%ld recorded=%ld between_the_writes=%ld "
              "recorded_in_flight=%ld left_temporaries=%ld violations=%ld press_us=%ld seed=%u\n",
              figures.kills, figures.acknowledged, figures.recorded, figures.betweenTheWrites,
              figures.inFlightRecorded, figures.leftTemporaries, figures.violations,
              static_cast<long>(pressTime.count()), seed);
  EXPECT_EQ(figures.violations, 0);
  // A long run means something only if kills landed inside presses, not just between them.
  if (figures.kills >= 500) {
    EXPECT_GT(figures.betweenTheWrites + figures.inFlightRecorded + figures.leftTemporaries, 0);
  }
}

}  // namespace
}  // namespace brellan::reliability
