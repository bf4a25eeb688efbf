/*
 * Exercises an exclusive lock on a file: taking it, moving it, waiting for it, being refused it,
 * and losing its holder to a kill. A helper probes the lock through a separate descriptor, which
 * works within one process because flock locks belong to the open file description. Injected call
 * failures stand in for file systems without locking, and a forked child plays the holder that
 * dies.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/foundation/file_lock.h"
#include "tests/foundation/failing_file_calls.h"
#include "tests/support/temp_folder.h"

namespace brellan::foundation {
namespace {

using brellan::testing::TempFolder;
namespace fs = std::filesystem;

// An upper bound for attempts that are expected to be decided quickly. The test of the timeout
// uses 20 ms instead, so it does not cost five seconds.
constexpr std::chrono::milliseconds patience{5000};

// Whether another open file description could take the lock right now.
bool lockIsFree(const fs::path& lockFile) {
  // Opened without O_CREAT, so probing never creates the lock file; a file that cannot be opened
  // counts as free. If the probe does get the lock, closing the descriptor gives it up again.
  const int fd = open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

TEST(ExclusiveFileLockTest, IsHeldUntilReleased) {
  TempFolder folder;
  const fs::path lockFile = folder / "files.lock";
  {
    auto lock = ExclusiveFileLock::acquire(lockFile, patience).lock;
    ASSERT_TRUE(lock.has_value());
    EXPECT_FALSE(lockIsFree(lockFile));
    // Moving must transfer the lock without a gap. The moved-from object is still alive here, and
    // both are destroyed at the end of the block.
    auto moved = std::move(*lock);
    EXPECT_FALSE(lockIsFree(lockFile));
  }
  EXPECT_TRUE(lockIsFree(lockFile));
  EXPECT_TRUE(fs::exists(lockFile)) << "the lock file stays for the next holder";
}

TEST(ExclusiveFileLockTest, RefusesPlacesWhereNoSafeLockFileCanBe) {
  TempFolder folder;
  EXPECT_FALSE(ExclusiveFileLock::acquire(folder / "missing" / "files.lock", patience).lock.has_value());
  EXPECT_FALSE(fs::exists(folder / "missing"));
  // A dangling link: following it with a creating open would make "elsewhere", which the check
  // below rules out.
  fs::create_symlink(folder / "elsewhere", folder / "link.lock");
  EXPECT_FALSE(ExclusiveFileLock::acquire(folder / "link.lock", patience).lock.has_value());
  EXPECT_FALSE(fs::exists(folder / "elsewhere"));
  fs::create_directory(folder / "dir.lock");
  EXPECT_FALSE(ExclusiveFileLock::acquire(folder / "dir.lock", patience).lock.has_value());
}

TEST(ExclusiveFileLockTest, RefusesPlacesWhereNoSafeLockFileCanBeAndSaysWhy) {
  TempFolder folder;
  EXPECT_EQ(ExclusiveFileLock::acquire(folder / "missing" / "files.lock", patience).failure, LockFailure::noFolder);
  fs::create_directory(folder / "dir.lock");
  EXPECT_EQ(ExclusiveFileLock::acquire(folder / "dir.lock", patience).failure, LockFailure::unusableFile);
}

// A holder that never lets go costs a bounded wait, then the attempt gives up.
TEST(ExclusiveFileLockTest, WaitsForABusyLockOnlyAsLongAsItsPatience) {
  TempFolder folder;
  const fs::path lockFile = folder / "files.lock";
  auto holder = ExclusiveFileLock::acquire(lockFile, patience).lock;
  ASSERT_TRUE(holder.has_value());
  const LockAttempt waiter = ExclusiveFileLock::acquire(lockFile, std::chrono::milliseconds{20});
  EXPECT_FALSE(waiter.lock.has_value());
  EXPECT_EQ(waiter.failure, LockFailure::timedOut);
  // Releasing the holder and succeeding with the same 20 ms shows that the earlier timeout came
  // from the holder and not from the short patience.
  holder.reset();
  EXPECT_TRUE(ExclusiveFileLock::acquire(lockFile, std::chrono::milliseconds{20}).lock.has_value());
}

// Where the file system has no locks, the caller goes on without one instead of doing nothing.
TEST(ExclusiveFileLockTest, AFileSystemWithoutLocksGivesAnUnheldLock) {
  TempFolder folder;
  for (const int error : {ENOLCK, EOPNOTSUPP, ENOSYS}) {
    // The plan restarts its count in each round, so the third call is the flock every time.
    testing::ScopedFaults flockFails(3, error);  // open, fstat, flock
    const LockAttempt attempt = ExclusiveFileLock::acquire(folder / "files.lock", patience);
    ASSERT_TRUE(attempt.lock.has_value()) << error;
    EXPECT_FALSE(attempt.lock->held());
  }
  // The contrast to the loop above: an error that does not mean "no locks here" must fail the
  // attempt instead of giving an unheld lock.
  testing::ScopedFaults flockFails(3, EIO);
  EXPECT_EQ(ExclusiveFileLock::acquire(folder / "files.lock", patience).failure, LockFailure::unusableFile);
}

TEST(ExclusiveFileLockTest, AKilledHolderReleasesIt) {
  TempFolder folder;
  const fs::path lockFile = folder / "files.lock";
  // The child reports through the pipe once its attempt is over, so the parent does not probe the
  // lock too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = ExclusiveFileLock::acquire(lockFile, patience).lock;
    const char byte = lock ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    // Keeps the lock held until the signal arrives. Should pause return, _exit ends the child
    // without running the rest of the test program in it.
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  EXPECT_FALSE(lockIsFree(lockFile));
  kill(child, SIGKILL);
  // Waits until the child is really gone, and with it the descriptor that held the lock.
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(ExclusiveFileLock::acquire(lockFile, patience).lock.has_value());
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace brellan::foundation
