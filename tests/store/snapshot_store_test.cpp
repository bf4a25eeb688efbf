/*
 * Exercises loading, saving and updating widget-snapshot.json in a container. Loading is driven by
 * a table in which a missing, damaged or oversized file must come back as absent. Saving is
 * checked for the folders it creates and for leaving a whole file, old or new, when a write or a
 * single call fails. Updating is checked for running its callback on an existing snapshot and for
 * writing when the callback reports a change. The tests share validText as the old content and
 * twoSessions() as the new, which differ in their number of sessions.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "model/snapshot_json.h"
#include "store/shared_files.h"
#include "store/snapshot_store.h"
#include "tests/foundation/failing_file_calls.h"
#include "tests/store/file_change_printer.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace brellan {
namespace {

using brellan::testing::folderEntries;
using brellan::testing::readFile;
using brellan::testing::ScopedFileSizeLimit;
using brellan::testing::TempFolder;
using brellan::testing::writeFile;
namespace fs = std::filesystem;

// The member "extra" is unknown to the records and is there to show that such members survive an
// update. The text must end in its closing brace, because the tooLarge row cuts off the last
// character to add a member.
const std::string validText =
    R"({"sessions":[{"id":"a","title":"T","repo":"r","status":"working","activity":"x","done":1,"total":2,)"
    R"("updatedAt":5,"extra":1}],"savedAt":3})";

// Relies on validText being decodable, as the result is used unchecked. The second session is a
// copy of the first with the id b in place of a.
WidgetSnapshot twoSessions() {
  auto snapshot = decodeSnapshot(validText);
  snapshot->sessions.push_back(snapshot->sessions[0]);
  snapshot->sessions[1].id = "b";
  return *snapshot;
}

// A load has just an empty result to show for the missing container, while a save names the
// reason.
TEST(SnapshotStoreTest, WithoutAContainerNothingIsReadOrWritten) {
  const foundation::UnavailableContainer none;
  EXPECT_FALSE(snapshotFileURL(none).has_value());
  EXPECT_FALSE(loadSnapshot(none).has_value());
  EXPECT_EQ(saveSnapshot(none, twoSessions()), notChanged(FileChangeReason::noContainer));
}

struct LoadCase {
  const char* name;
  // Gets the path of a folder that does not exist yet, so a row that does nothing stands for a
  // missing container folder.
  std::function<void(const fs::path& folder)> prepare;
  bool loads;
};

class LoadSnapshotTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadSnapshotTest, FailsToAbsent) {
  TempFolder temp;
  const fs::path folder = temp / "container";
  GetParam().prepare(folder);
  const foundation::FixedContainer container(folder);
  // The path is the same whether or not the file exists, so this holds for the rows that fail to
  // load as well.
  EXPECT_EQ(snapshotFileURL(container), folder / "widget-snapshot.json");
  const auto loaded = loadSnapshot(container);
  EXPECT_EQ(loaded.has_value(), GetParam().loads);
  if (loaded) {
    EXPECT_EQ(*loaded, *decodeSnapshot(validText));
  }
}

// Makes only the last folder of the path; its parent must already be there.
void inContainer(const fs::path& folder, const std::string& bytes) {
  fs::create_directory(folder);
  writeFile(folder / "widget-snapshot.json", bytes);
}

// The undecodable row drops the opening brace of validText.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSnapshotTest,
    ::testing::Values(
        LoadCase{"valid", [](const fs::path& f) { inContainer(f, validText); }, true},
        LoadCase{"noFolder", [](const fs::path&) {}, false},
        LoadCase{"noFile", [](const fs::path& f) { fs::create_directory(f); }, false},
        LoadCase{"emptyObject", [](const fs::path& f) { inContainer(f, "{}"); }, false},
        LoadCase{"undecodable", [](const fs::path& f) { inContainer(f, validText.substr(1)); }, false},
        LoadCase{"emptyFile", [](const fs::path& f) { inContainer(f, ""); }, false},
        // Root reads any file, so "unreadable" is a file that cannot be read as one.
        LoadCase{"folderInPlaceOfFile",
                 [](const fs::path& f) { fs::create_directories(f / "widget-snapshot.json"); }, false},
        LoadCase{"fifoInPlaceOfFile",
                 [](const fs::path& f) {
                   fs::create_directory(f);
                   // Nobody writes to this FIFO, so a plain blocking open for reading would wait
                   // forever; the row also shows that the load returns.
                   mkfifo((f / "widget-snapshot.json").c_str(), 0600);
                 },
                 false},
        LoadCase{"symlinkToValidFile",
                 [](const fs::path& f) {
                   inContainer(f, "{}");
                   writeFile(f / "real.json", validText);
                   // The name must be free before the link can be made. The "{}" it held would not
                   // load, so a successful load proves that the link was followed.
                   fs::remove(f / "widget-snapshot.json");
                   fs::create_symlink(f / "real.json", f / "widget-snapshot.json");
                 },
                 true},
        LoadCase{"tooLarge",
                 [](const fs::path& f) {
                   // Cuts the closing brace, adds a pad of 17 MiB and closes the object again. The
                   // JSON stays well formed, so the load fails for its size, past the 16 MiB read
                   // limit.
                   inContainer(f, validText.substr(0, validText.size() - 1) + ",\"pad\":\"" +
                                      std::string(17u << 20, 'p') + "\"}");
                 },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveSnapshotTest, CreatesAPrivateFolderAndAFileThatLoadsBack) {
  TempFolder temp;
  // Two levels are missing here, and both must be created with mode 0700, not just the innermost.
  const fs::path folder = temp / "data" / "group.test";
  const foundation::FixedContainer container(folder);
  ASSERT_TRUE(saveSnapshot(container, twoSessions()));
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((temp / "data").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(loadSnapshot(container), twoSessions());
  EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"widget-files.lock", "widget-snapshot.json"}));
}

// "link/../c" is where the kernel takes it, beside the symlink's target, and nowhere else.
TEST(SaveSnapshotTest, CreatesTheFoldersTheKernelResolvesNotALexicalCopy) {
  TempFolder temp;
  fs::create_directories(temp / "real" / "target");
  fs::create_directory(temp / "lex");
  fs::create_directory_symlink(temp / "real" / "target", temp / "lex" / "link");
  // The link leads to real/target, whose parent is real, so the kernel arrives at real/c.
  // Cancelling "link/.." as text would give lex/c instead.
  const foundation::FixedContainer container(temp / "lex" / "link" / ".." / "c");
  ASSERT_TRUE(saveSnapshot(container, twoSessions()));
  EXPECT_TRUE(fs::exists(temp / "real" / "c" / "widget-snapshot.json"));
  EXPECT_FALSE(fs::exists(temp / "lex" / "c")) << "a stray folder on the lexical path";
}

TEST(SaveSnapshotTest, AFailedFolderCreationIsIgnoredWhenTheWriteSucceeds) {
  TempFolder temp;
  // The folder exists already, so the refused mkdir takes nothing away that the write needs.
  const foundation::FixedContainer container(temp.path());
  // The first call of a save is the mkdir of the folder's first component.
  const brellan::testing::ScopedFaults faults(1, EACCES);
  EXPECT_TRUE(saveSnapshot(container, twoSessions()));
}

TEST(SaveSnapshotTest, AFailedWriteLeavesTheEarlierFileAndNoTemporary) {
  TempFolder temp;
  inContainer(temp / "c", validText);
  const foundation::FixedContainer container(temp / "c");
  {
    // The new text holds two sessions and is longer than validText, so half of validText's size is
    // sure to stop the write partway.
    const ScopedFileSizeLimit limit(validText.size() / 2);
    EXPECT_EQ(saveSnapshot(container, twoSessions()),
              notChanged(FileChangeReason::writeFailed, temp / "c" / "widget-snapshot.json", EFBIG));
  }
  EXPECT_EQ(readFile(temp / "c" / "widget-snapshot.json"), validText);
  EXPECT_EQ(folderEntries(temp / "c"), (std::vector<std::string>{"widget-files.lock", "widget-snapshot.json"}));
  // The container path now names a regular file, which is reported as a missing folder.
  EXPECT_EQ(saveSnapshot(foundation::FixedContainer(temp / "c" / "widget-snapshot.json"), twoSessions()),
            notChanged(FileChangeReason::noFolder, temp / "c" / "widget-snapshot.json"))
      << "a container that is a file";
}

TEST(SaveSnapshotTest, AnySingleFailingCallKeepsTheOldOrTheNewFile) {
  TempFolder temp;
  const fs::path file = temp / "c" / "widget-snapshot.json";
  const foundation::FixedContainer container(temp / "c");
  const std::string newText = *encodeSnapshot(twoSessions());
  long callCount = 0;
  {
    inContainer(temp / "c", validText);
    // Counting starts after the folder and the old file are in place, so the calls that prepare
    // them are not counted.
    brellan::testing::ScopedFaults counting(0);
    ASSERT_TRUE(saveSnapshot(container, twoSessions()));
    callCount = counting.calls();
  }
  for (long k = 1; k <= callCount; ++k) {
    writeFile(file, validText);
    bool saved = false;
    {
      brellan::testing::ScopedFaults faults(k, ENOSPC);
      // A failing call can still end in a successful save, as with the ignored mkdir above. The
      // reported result therefore decides which content is expected, and a save that misreports
      // its outcome fails the check.
      saved = saveSnapshot(container, twoSessions()).done();
    }
    EXPECT_EQ(readFile(file), saved ? newText : validText) << "call " << k << " failing";
    EXPECT_EQ(folderEntries(temp / "c"), (std::vector<std::string>{"widget-files.lock", "widget-snapshot.json"}))
        << "call " << k;
  }
}

// The steps supply what is missing one at a time: first no folder, then a folder without a file,
// then a valid file.
TEST(UpdateSnapshotTest, WritesOnlyAChangedSnapshotOfAnExistingFile) {
  TempFolder temp;
  const foundation::FixedContainer container(temp / "c");
  int calls = 0;
  // Returning true tells updateSnapshot that the snapshot changed and has to be written. The
  // callback touches the first session unchecked, so it needs a snapshot that has one.
  const auto pinFirst = [&calls](WidgetSnapshot& s) {
    ++calls;
    s.sessions[0].pinned = true;
    return true;
  };
  EXPECT_EQ(updateSnapshot(container, pinFirst), notChanged(FileChangeReason::noFolder, temp / "c"));
  fs::create_directory(temp / "c");
  EXPECT_EQ(updateSnapshot(container, pinFirst),
            notChanged(FileChangeReason::snapshotMissing, temp / "c" / "widget-snapshot.json"));
  // Without a snapshot to change, the callback must not run at all.
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(fs::exists(temp / "c" / "widget-snapshot.json"));

  writeFile(temp / "c" / "widget-snapshot.json", validText);
  const FileChange unchanged = updateSnapshot(container, [](WidgetSnapshot&) { return false; });
  // As a condition a FileChange is false both for a failure and for nothing to change; failed()
  // tells the two apart.
  EXPECT_FALSE(unchanged);
  EXPECT_EQ(unchanged.reason, FileChangeReason::nothingToChange);
  EXPECT_FALSE(unchanged.failed()) << "nothing to change is no failure";
  EXPECT_EQ(readFile(temp / "c" / "widget-snapshot.json"), validText) << "unchanged means not rewritten";

  EXPECT_TRUE(updateSnapshot(container, pinFirst));
  const auto after = loadSnapshot(container);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->sessions[0].pinned, true);
  // Checked separately because the equality of the records leaves unknown members out, so
  // comparing snapshots would not notice their loss.
  EXPECT_EQ(after->sessions[0].extra.toObject(), nlohmann::json({{"extra", 1}}));

  // A holder that never lets go: the change gives up after its patience and writes nothing.
  const auto holder = lockSharedFiles(container);
  ASSERT_TRUE(holder.lock.has_value());
  const FileChange waited = updateSnapshot(container, pinFirst, std::chrono::milliseconds{20});
  EXPECT_FALSE(waited);
  EXPECT_EQ(waited.reason, FileChangeReason::lockTimedOut);
  EXPECT_EQ(waited.path, temp / "c" / "widget-files.lock");
}

}  // namespace
}  // namespace brellan
