/*
 * Checks which file system changes make a ContainerWatch call back, and that it keeps going when
 * events are lost or the folder comes and goes. Each test changes files on its own thread and then
 * runs the default main loop, where the callback raises a plain counter. Events therefore pile up
 * in the kernel until the loop runs, which the overflow test uses to fill the queue. Positive
 * checks wait for a count, while negative ones drain the loop and then compare.
 */
#include "host/logic/container_watch.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/main_loop.h"
#include "tests/support/temp_folder.h"

namespace brellan::host {
namespace {

namespace fs = std::filesystem;

using brellan::testing::runMainLoopUntil;

constexpr const char* snapshotName = "widget-snapshot.json";

// Runs the default main context until the watch reports `count` changes in all (or gives up).
bool runUntil(const int& changes, int count) {
  // At least, not exactly: one change of a file may be reported more than once. `changes` is a
  // reference, so the callback's increments are seen here.
  return runMainLoopUntil([&] { return changes >= count; });
}

// Lets everything already queued run, to see that nothing more arrives.
void drain() {
  // FALSE keeps the iteration from blocking, so the loop ends at the first pass that finds nothing
  // to dispatch.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Truncates and rewrites the same file without any rename, so a watch that looked only for renames
// would miss it.
void writeInPlace(const fs::path& file, const char* text) {
  std::FILE* stream = std::fopen(file.c_str(), "w");
  std::fputs(text, stream);
  std::fclose(stream);
}

// The temporary file lies in the same folder, which keeps the rename within one file system and so
// atomic. Only the rename's target bears the watched name; the events before it carry the ".tmp-"
// name.
void replaceAtomically(const fs::path& folder, const std::string& name, const std::string& text) {
  const fs::path temporary = folder / (".tmp-" + name);
  writeInPlace(temporary, text.c_str());
  fs::rename(temporary, folder / name);
}

struct ChangeCase {
  const char* name;
  std::function<void(const fs::path& folder)> change;
  // Whether the watch must call back for this change.
  bool reported;
};

class ContainerWatchChange : public ::testing::TestWithParam<ChangeCase> {};

// The file is written before the watch starts, so its own creation is not among the counted
// changes.
TEST_P(ContainerWatchChange, ReportsOnlyTheWatchedFile) {
  const ChangeCase& c = GetParam();
  brellan::testing::TempFolder folder;
  brellan::testing::writeFile(folder / snapshotName, "{}");
  int changes = 0;
  ContainerWatch watch(folder.path(), {snapshotName}, [&] { ++changes; });
  ASSERT_TRUE(watch.watchingFolder());
  c.change(folder.path());
  if (c.reported) {
    ASSERT_TRUE(runUntil(changes, 1));
  } else {
    // inotify queues its events during the system call itself, so they are readable by now.
    drain();
    EXPECT_EQ(changes, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContainerWatchChange,
    ::testing::Values(
        ChangeCase{"atomicRenameOver", [](const fs::path& f) { replaceAtomically(f, snapshotName, "{}"); }, true},
        ChangeCase{"writtenInPlace", [](const fs::path& f) { writeInPlace(f / snapshotName, "{\"sessions\":[]}"); }, true},
        ChangeCase{"removed", [](const fs::path& f) { fs::remove(f / snapshotName); }, true},
        ChangeCase{"renamedAway", [](const fs::path& f) { fs::rename(f / snapshotName, f / "old.json"); }, true},
        ChangeCase{"otherFileRemoved",
                   [](const fs::path& f) {
                     brellan::testing::writeFile(f / "other.json", "{}");
                     fs::remove(f / "other.json");
                   },
                   false},
        ChangeCase{"otherFile", [](const fs::path& f) { replaceAtomically(f, "widget-actions.json", "{}"); }, false},
        ChangeCase{"onlyRead",
                   [](const fs::path& f) {
                     // Opening, reading and closing raise inotify events of their own. If they
                     // counted, a host that reads the file in answer to a change would set off the
                     // next one itself.
                     std::FILE* file = std::fopen((f / snapshotName).c_str(), "r");
                     std::fgetc(file);
                     std::fclose(file);
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// The kernel's limit of queued events per inotify instance, when it can be read and is small enough
// to fill in a test.
std::optional<long> queuedEventsLimit() {
  std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
  long value = 0;
  // Also refuses limits above 1,048,576, for which filling the queue would take too many renames.
  if (!(limit >> value) || value <= 0 || value > (1L << 20)) return std::nullopt;
  return value;
}

TEST(ContainerWatch, AnOverflowedQueueCountsAsAChange) {
  const std::optional<long> limit = queuedEventsLimit();
  if (!limit) GTEST_SKIP() << "fs.inotify.max_queued_events is unreadable or too large to fill here";
  brellan::testing::TempFolder folder;
  brellan::testing::writeFile(folder / snapshotName, "{}");
  brellan::testing::writeFile(folder / "other-a", "");
  int changes = 0;
  ContainerWatch watch(folder.path(), {snapshotName}, [&] { ++changes; });
  ASSERT_TRUE(watch.watchingFolder());

  // Without the main loop running, fill the queue with another file's renames (two events each),
  // then replace the snapshot: its event is one of those the kernel drops.
  for (long i = 0; i <= *limit / 2; ++i) {
    // Alternates the direction so that each rename finds the file under the name the last one
    // left. With a limit of 16384 the loop makes 8193 renames, thus 16386 events, just over the
    // limit.
    if (i % 2 == 0) {
      fs::rename(folder / "other-a", folder / "other-b");
    } else {
      fs::rename(folder / "other-b", folder / "other-a");
    }
  }
  replaceAtomically(folder.path(), snapshotName, "{\"sessions\":[]}");
  ASSERT_TRUE(runUntil(changes, 1)) << "the lost event of the snapshot is made up for";
  drain();
  EXPECT_EQ(changes, 1) << "the other file's events tell nothing";
  EXPECT_TRUE(watch.watchingFolder());

  // The queue has been emptied by now, so this change arrives as an ordinary event.
  replaceAtomically(folder.path(), snapshotName, "{}");
  ASSERT_TRUE(runUntil(changes, 2)) << "the watch goes on after the overflow";
}

TEST(ContainerWatch, WaitsForAFolderThatDoesNotExistYet) {
  brellan::testing::TempFolder root;
  const fs::path folder = root.path() / "data" / "group.example";
  int changes = 0;
  ContainerWatch watch(folder, {snapshotName}, [&] { ++changes; });
  EXPECT_FALSE(watch.watchingFolder());
  // "data" is missing as well, so the search climbs two levels.
  EXPECT_EQ(nearestExistingAncestor(folder), root.path());

  fs::create_directories(folder);  // both levels at once, as the companion app's first save does
  // Both levels exist before the loop runs, so a watch on the root hears only of "data". The inner
  // folder has to be found by looking again, not by waiting for its event.
  ASSERT_TRUE(runUntil(changes, 1)) << "the folder's arrival counts as a change";
  EXPECT_TRUE(watch.watchingFolder());

  replaceAtomically(folder, snapshotName, "{}");
  ASSERT_TRUE(runUntil(changes, 2));
}

// An inotify watch belongs to the folder itself, not its path, so the folder made again needs a
// new one.
TEST(ContainerWatch, FollowsAFolderThatIsRemovedAndMadeAgain) {
  brellan::testing::TempFolder root;
  const fs::path folder = root.path() / "container";
  fs::create_directory(folder);
  int changes = 0;
  ContainerWatch watch(folder, {snapshotName}, [&] { ++changes; });
  ASSERT_TRUE(watch.watchingFolder());

  fs::remove_all(folder);
  // Waits until the loss is noticed before the folder is made again; otherwise removal and return
  // could be handled as one step.
  ASSERT_TRUE(runMainLoopUntil([&] { return !watch.watchingFolder(); }));
  ASSERT_TRUE(runUntil(changes, 1)) << "the folder's removal counts as a change";
  fs::create_directory(folder);
  ASSERT_TRUE(runUntil(changes, 2));
  // Only a watch placed on the new folder can report this.
  replaceAtomically(folder, snapshotName, "{}");
  ASSERT_TRUE(runUntil(changes, 3));
}

}  // namespace
}  // namespace brellan::host
