// A process that holds the shared files' lock dies by SIGKILL, idle or in the middle of a write:
// the next press through the real program proceeds and completes, because the lock dies with its
// holder. The watchdog only catches a press that never ends; nothing is timed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "model/actions_json.h"
#include "model/snapshot_json.h"
#include "intents/toggle_pin_performer.h"
#include "platform/foundation/shared_container.h"
#include "store/shared_files.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability {
namespace {

struct HolderCase {
  const char* name;
  std::vector<std::string> extraArguments;
};

void PrintTo(const HolderCase& row, std::ostream* out) { *out << row.name; }

const HolderCase holderCases[] = {
    {"IdleHolder", {}},
    {"HolderInTheMiddleOfAWrite", {"--mid-write"}},
};

// Whether someone else holds the lock right now (a non-blocking try from here).
bool lockIsHeld(const std::filesystem::path& container) {
  const int fd = ::open((container / lockFileName).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

class DeadLockHolder : public ::testing::TestWithParam<HolderCase> {};

TEST_P(DeadLockHolder, TheNextPressProceeds) {
  ScratchFolder container;
  writeBytes(container / snapshotFileName, encodeSnapshot(pressSnapshot(3)).value());

  std::vector<std::string> holderArgs = {BRELLAN_LOCK_HOLDER, container.path()};
  for (const std::string& arg : GetParam().extraArguments) holderArgs.push_back(arg);
  const RunningProgram holder = startProgram(holderArgs);
  KillGroupOnExit cleanup(holder.pid);
  ASSERT_EQ(readLine(holder.output), "held");
  ASSERT_TRUE(lockIsHeld(container.path())) << "the holder must really hold the lock for the test to mean anything";

  ::kill(holder.pid, SIGKILL);
  const ChildOutcome died = finishProgram(holder, 60);
  cleanup.release();
  ASSERT_EQ(died.signal, SIGKILL);

  const ChildOutcome press = runProgram({BRELLAN_WIDGET, "pin", "--container", container.path(), "session-01"}, 120);
  ASSERT_FALSE(press.timedOut) << "the press waited for a lock whose holder is dead";
  ASSERT_TRUE(press.exited);
  EXPECT_EQ(press.exitCode, 0);
  const auto snapshot = decodeSnapshot(readBytes(container / snapshotFileName).value_or(""));
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->sessions[1].pinned, true);
  const auto actions = decodeActions(readBytes(container / actionsFileName).value_or(""));
  ASSERT_TRUE(actions.has_value());
  EXPECT_EQ(actions->togglePin, std::vector<std::string>{"session-01"});
  EXPECT_FALSE(lockIsHeld(container.path()));
}

INSTANTIATE_TEST_SUITE_P(Holders, DeadLockHolder, ::testing::ValuesIn(holderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A live holder that never lets go: a press waiting on it does not hold up the process's exit (the
// host's SIGTERM ends in exit). The watchdog only catches an exit that waits.
TEST(LiveLockHolder, APressWaitingOnTheLockDoesNotHoldUpExit) {
  ScratchFolder container;
  writeBytes(container / snapshotFileName, encodeSnapshot(pressSnapshot(2)).value());
  const ChildOutcome child = runInChild(
      [&](std::string&) {
        const auto holder = lockSharedFiles(foundation::FixedContainer(container.path()));
        if (!holder.lock) return 1;
        (void)performTogglePin(TogglePinIntent("session-01"), widgetkit::IntentRunContext{std::make_shared<foundation::FixedContainer>(container.path())});
        // Give the press time to reach the lock, then leave as main's return does.
        ::usleep(100 * 1000);
        std::exit(0);
      },
      5);
  EXPECT_FALSE(child.timedOut) << "exit waited for the press blocked on the lock";
  EXPECT_TRUE(child.exited);
}

}  // namespace
}  // namespace brellan::reliability
