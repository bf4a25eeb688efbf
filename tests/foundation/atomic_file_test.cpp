/*
 * Checks that replacing a file yields either the complete new contents or the untouched old ones,
 * with no temporary file left in the folder. A table runs the successful replace over different
 * starting states. The failure tests provoke errors through a file size limit, unusable paths and
 * substituted file calls, then compare the folder's entries and the target's bytes. The last test
 * drives the staged form step by step, where write, sync and commit have to follow one another in
 * that order. Tests that count fsync calls share one global counter and reset it before use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>

#include "platform/foundation/atomic_file.h"
#include "platform/foundation/file_calls.h"
#include "tests/foundation/failing_file_calls.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace brellan::foundation {
namespace {

using brellan::testing::folderEntries;
using brellan::testing::readFile;
using brellan::testing::ScopedFileSizeLimit;
using brellan::testing::TempFolder;
using brellan::testing::writeFile;
namespace fs = std::filesystem;

// What stands at the target path before the replace. The symlink case has a second file, so the
// test can tell replacing the link from writing through it.
enum class Before { nothing, file, symlinkToOtherFile };

struct ReplaceCase {
  const char* name;
  Before before;
};

class ReplaceFileAtomicallyTest : public ::testing::TestWithParam<ReplaceCase> {};

// The link check comes before stat, because stat follows links and would report the mode of the
// file behind one. The mode must be exactly 0600 even where an older file was there, so the
// permissions come from the new file and not from the one it replaces.
TEST_P(ReplaceFileAtomicallyTest, LeavesExactlyTheNewPrivateFile) {
  TempFolder folder;
  const fs::path target = folder / "target.json";
  const fs::path other = folder / "other.json";
  switch (GetParam().before) {
    case Before::nothing: break;
    case Before::file: writeFile(target, "old"); break;
    case Before::symlinkToOtherFile:
      writeFile(other, "other");
      fs::create_symlink(other, target);
      break;
  }

  ASSERT_TRUE(replaceFileAtomically(target, "new bytes"));

  EXPECT_EQ(readFile(target), "new bytes");
  EXPECT_FALSE(fs::is_symlink(target));
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  if (GetParam().before == Before::symlinkToOtherFile) {
    EXPECT_EQ(readFile(other), "other") << "the symlink's target must not be written through";
    // Both names remain: the link's former destination and the regular file that took the link's
    // place. An extra name here would be a leftover temporary.
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"other.json", "target.json"}));
  } else {
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"target.json"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFileAtomicallyTest,
                         ::testing::Values(ReplaceCase{"newFile", Before::nothing},
                                           ReplaceCase{"existingFile", Before::file},
                                           ReplaceCase{"symlinkAtTarget", Before::symlinkToOtherFile}),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers failures from real system limits and paths, without substituted calls. In each case the
// result must be false and the folder listing unchanged.
TEST(ReplaceFileAtomicallyFailureTest, ResourceErrorsKeepTheOldFileAndLeaveNoTemporary) {
  TempFolder folder;
  const fs::path target = folder / "target.json";
  writeFile(target, "old");
  {
    // With a limit of 4 bytes, the 64-byte replacement cannot be written in full. The inner block
    // lifts the limit again before the later steps write their own files.
    const ScopedFileSizeLimit limit(4);
    EXPECT_FALSE(replaceFileAtomically(target, std::string(64, 'x')));
  }
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"target.json"}));

  // A folder in the target's place.
  fs::create_directory(folder / "dir.json");
  // The folder is given a file, so the test can also show that a refused replace leaves the
  // folder's contents alone.
  writeFile(folder / "dir.json" / "inside", "kept");
  EXPECT_FALSE(replaceFileAtomically(folder / "dir.json", "new"));
  EXPECT_EQ(readFile(folder / "dir.json" / "inside"), "kept");
  EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"dir.json", "target.json"}));

  // A file in the folder's place, and no folder at all.
  EXPECT_FALSE(replaceFileAtomically(target / "x.json", "new"));
  EXPECT_FALSE(replaceFileAtomically(folder / "missing" / "x.json", "new"));
  EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"dir.json", "target.json"}));
}

// Every call of the replace failing in turn, once: the target is either untouched (and the
// result false) or wholly replaced (and the result true), and no temporary file remains.
TEST(ReplaceFileAtomicallyFailureTest, AnySingleFailingCallKeepsTheOldOrTheNewFile) {
  TempFolder folder;
  const fs::path target = folder / "target.json";
  // A first run with failAt 0 injects nothing and counts the calls a successful replace makes.
  // That count bounds the loop below, so the loop adapts when the implementation makes more or
  // fewer calls.
  long callCount = 0;
  {
    writeFile(target, "old");
    brellan::testing::ScopedFaults counting(0);
    ASSERT_TRUE(replaceFileAtomically(target, "new"));
    callCount = counting.calls();
  }
  // Guards against an empty sweep: if the replace bypassed the substituted calls, the count would
  // be 0 and the loop would pass without testing anything.
  ASSERT_GE(callCount, 5);
  for (const int error : {EIO, ENOSPC}) {
    for (long k = 1; k <= callCount; ++k) {
      // A previous round may have ended with "new" in place, so the old contents are restored
      // before the next fault plan starts.
      writeFile(target, "old");
      bool replaced = false;
      {
        brellan::testing::ScopedFaults faults(k, error);
        replaced = replaceFileAtomically(target, "new");
      }
      // A failure after the rename may still count as success, so the test does not fix which
      // calls must give false. It requires that the result and the file agree.
      EXPECT_EQ(readFile(target), replaced ? "new" : "old") << "call " << k << " failing";
      EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"target.json"})) << "call " << k;
    }
  }
}

// Shared by the tests that install failingFsync. It is global because the replacement must be a
// plain function pointer, which cannot capture a local counter.
std::atomic<int> fsyncCalls{0};
int failingFsync(int) {
  ++fsyncCalls;
  errno = EIO;
  return -1;
}

TEST(ReplaceFileAtomicallyFailureTest, AFailedFsyncIsNotRetried) {
  TempFolder folder;
  const fs::path target = folder / "target.json";
  writeFile(target, "old");
  // A copy of the real table with one entry exchanged, so open, write, rename and the rest still
  // act on the disk.
  FileCalls calls = libcFileCalls();
  calls.fsync = failingFsync;
  fsyncCalls = 0;
  {
    const ScopedFileCallsOverride override(calls);
    EXPECT_FALSE(replaceFileAtomically(target, "new"));
  }
  EXPECT_EQ(fsyncCalls.load(), 1);
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"target.json"}));
}

// Written first and synced later, as a change of several files does: only a synced file is ever
// renamed into place, a failed sync is not tried again, and what is not committed leaves nothing.
TEST(StagedReplacementTest, OnlyASyncedFileIsRenamedIntoPlace) {
  TempFolder folder;
  const fs::path target = folder / "target.json";
  writeFile(target, "old");
  {
    // Leaving this block destroys the uncommitted replacement, which must remove its temporary
    // file. The listing after both blocks checks that.
    auto unsynced = StagedReplacement::write(target, "unsynced");
    ASSERT_TRUE(unsynced);
    EXPECT_FALSE(unsynced->commit());
    EXPECT_EQ(readFile(target), "old");
  }
  {
    auto failing = StagedReplacement::write(target, "unsyncable");
    ASSERT_TRUE(failing);
    FileCalls calls = libcFileCalls();
    calls.fsync = failingFsync;
    fsyncCalls = 0;
    {
      const ScopedFileCallsOverride override(calls);
      EXPECT_FALSE(failing->sync());
      // The second call must report the earlier failure without reaching fsync again, hence the
      // count of 1 below. After a failed fsync a later one can succeed although the data was lost.
      EXPECT_FALSE(failing->sync());
    }
    EXPECT_EQ(fsyncCalls.load(), 1);
    EXPECT_FALSE(failing->commit());
  }
  EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"target.json"}));

  auto first = StagedReplacement::write(target, "first");
  auto second = StagedReplacement::write(folder / "second.json", "second");
  ASSERT_TRUE(first && second);
  // Both files are synced before either is renamed, so a sync failure in the second would be
  // noticed while the first target still has its old contents.
  ASSERT_TRUE(first->sync() && second->sync());
  ASSERT_TRUE(first->commit() && second->commit());
  EXPECT_EQ(readFile(target), "first");
  EXPECT_EQ(readFile(folder / "second.json"), "second");
  EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"second.json", "target.json"}));
}

}  // namespace
}  // namespace brellan::foundation
