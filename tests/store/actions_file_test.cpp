/*
 * Checks how a pin press is appended to widget-actions.json, and that a press which cannot be
 * completed does not leave a damaged file behind. A table covers the appends that succeed: a row
 * seeds the file, records one id and compares the parsed result. The failure tests then take away
 * the container, make the file unreadable, limit the file size, pass an id that is not UTF-8 and
 * fail the file calls one by one. The last test breaks the lock and then holds it, to see which
 * presses still go ahead.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>

#include "store/actions_file.h"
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
using json = nlohmann::json;
namespace fs = std::filesystem;

struct AppendCase {
  const char* name;
  // Absent means no file is written beforehand, while an empty string writes a file of zero bytes;
  // the table has a row for both.
  std::optional<std::string> before;
  std::string id;
  json after;
};

class RecordPinToggleTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(RecordPinToggleTest, AppendsTheIdAndKeepsTheRest) {
  TempFolder temp;
  const fs::path file = temp / "widget-actions.json";
  if (GetParam().before) writeFile(file, *GetParam().before);
  const foundation::FixedContainer container(temp.path());
  EXPECT_EQ(actionsFileURL(container), file);
  recordPinToggle(container, GetParam().id);
  const auto written = readFile(file);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(json::parse(*written), GetParam().after) << *written;
  // Dumping the parsed value gives the text without whitespace, so one added space would make the
  // sizes differ. Sizes are compared instead of text because dump sorts the keys, and the writer's
  // key order is left open.
  EXPECT_EQ(written->size(), json::parse(*written).dump().size()) << "compact";
}

// A second press of the same id is kept as a second entry, so A after A gives A, A. Content that
// is not JSON gives way to a fresh list. In the last row the literal is split after \x81 because
// the letters "fe" are hex digits and would otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordPinToggleTest,
    ::testing::Values(
        AppendCase{"noFile", std::nullopt, "A", json::parse(R"({"togglePin":["A"]})")},
        AppendCase{"repeatedPress", R"({"togglePin":["A"]})", "A", json::parse(R"({"togglePin":["A","A"]})")},
        AppendCase{"orderOfPresses", R"({"togglePin":["B"]})", "A", json::parse(R"({"togglePin":["B","A"]})")},
        AppendCase{"emptyObject", "{}", "A", json::parse(R"({"togglePin":["A"]})")},
        AppendCase{"nullList", R"({"togglePin":null})", "A", json::parse(R"({"togglePin":["A"]})")},
        AppendCase{"notJSON", "garbage", "A", json::parse(R"({"togglePin":["A"]})")},
        AppendCase{"emptyFile", "", "A", json::parse(R"({"togglePin":["A"]})")},
        AppendCase{"otherKeysKept", R"({"togglePin":["B"],"drained":{"at":4.5}})", "A",
                   json::parse(R"({"togglePin":["B","A"],"drained":{"at":4.5}})")},
        AppendCase{"emptyId", R"({"togglePin":["B"]})", "", json::parse(R"({"togglePin":["B",""]})")},
        AppendCase{"idKeptExactlyNotNormalised", std::nullopt, " Ca\xCC\x81" "fe ",
                   json{{"togglePin", {" Ca\xCC\x81" "fe "}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordPinToggleFailureTest, NoContainerOrNoFolderCreatesNothing) {
  TempFolder temp;
  EXPECT_EQ(recordPinToggle(foundation::UnavailableContainer(), "A"), notChanged(FileChangeReason::noContainer));
  EXPECT_EQ(recordPinToggle(foundation::FixedContainer(temp / "missing"), "A"),
            notChanged(FileChangeReason::noFolder, temp / "missing"));
  // A press must not create the container folder, unlike a save of the snapshot, which does.
  EXPECT_FALSE(fs::exists(temp / "missing"));
  EXPECT_TRUE(folderEntries(temp.path()).empty());
}

// Root reads any file, so "unreadable" here is an actions file too large to read, or a folder.
TEST(RecordPinToggleFailureTest, AFileThatCannotBeReadIsLeftAlone) {
  TempFolder temp;
  const foundation::FixedContainer container(temp.path());
  // 17u << 20 is 17 MiB of x, past the 16 MiB read limit. The text is well-formed JSON otherwise,
  // so its size is what makes it unreadable.
  const std::string large = R"({"togglePin":[")" + std::string(17u << 20, 'x') + R"("]})";
  writeFile(temp / "widget-actions.json", large);
  EXPECT_EQ(recordPinToggle(container, "A"), notChanged(FileChangeReason::actionsUnreadable, temp / "widget-actions.json"));
  EXPECT_EQ(readFile(temp / "widget-actions.json"), large);

  fs::remove(temp / "widget-actions.json");
  fs::create_directory(temp / "widget-actions.json");
  recordPinToggle(container, "A");
  EXPECT_TRUE(fs::is_directory(temp / "widget-actions.json"));
}

TEST(RecordPinToggleFailureTest, FailuresLeaveThePreviousFileByteForByte) {
  TempFolder temp;
  const fs::path file = temp / "widget-actions.json";
  const std::string before = R"({"togglePin":["B"],"x":1})";
  const foundation::FixedContainer container(temp.path());
  // The lock file is expected to stay after a press. A temporary file left behind would show up as
  // a third entry.
  const auto expectUntouched = [&](const char* what) {
    EXPECT_EQ(readFile(file), before) << what;
    EXPECT_EQ(folderEntries(temp.path()), (std::vector<std::string>{"widget-actions.json", "widget-files.lock"}))
        << what;
  };

  writeFile(file, before);
  {
    // Eight bytes are fewer than any text the press could write here, so the write fails with
    // EFBIG. The limit holds for the whole process, so the block ends it before the checks.
    const ScopedFileSizeLimit limit(8);
    EXPECT_EQ(recordPinToggle(container, "A"), notChanged(FileChangeReason::writeFailed, file, EFBIG));
  }
  expectUntouched("file size limit");

  // The byte FF cannot occur in UTF-8, so this id has no JSON form.
  EXPECT_EQ(recordPinToggle(container, "\xFF"), notChanged(FileChangeReason::idNotUTF8));
  expectUntouched("an id that cannot be encoded");

  long callCount = 0;
  {
    // A run with 0 injects no fault and counts the file calls of one complete press. That count
    // bounds the loop below, which fails call 1, then call 2, and so on to the last.
    brellan::testing::ScopedFaults counting(0);
    recordPinToggle(container, "A");
    callCount = counting.calls();
  }
  const std::string after = R"({"togglePin":["B","A"],"x":1})";
  ASSERT_EQ(json::parse(*readFile(file)), json::parse(after));
  for (long k = 1; k <= callCount; ++k) {
    // The old content is put back in each round, since the round before may have ended with the
    // new file in place.
    writeFile(file, before);
    {
      brellan::testing::ScopedFaults faults(k, EIO);
      recordPinToggle(container, "A");
    }
    const auto now = readFile(file);
    ASSERT_TRUE(now.has_value());
    // A call may fail before or after the new file has replaced the old one, so either content is
    // accepted, but nothing in between.
    EXPECT_TRUE(*now == before || json::parse(*now) == json::parse(after)) << "call " << k << ": " << *now;
    EXPECT_EQ(folderEntries(temp.path()).size(), 2u) << "call " << k;
  }
}

// The lock protocol where it cannot work: without locks a press goes ahead unlocked; behind a
// holder that never lets go it is dropped after its patience, the file untouched.
TEST(RecordPinToggleLockTest, NoLocksProceedAndAStuckHolderDropsThePress) {
  TempFolder temp;
  const foundation::FixedContainer container(temp.path());
  {
    brellan::testing::ScopedFaults noLocks(3, ENOLCK);  // open, fstat and flock of the lock file
    EXPECT_TRUE(recordPinToggle(container, "A"));
  }
  EXPECT_EQ(json::parse(*readFile(temp / "widget-actions.json")), json({{"togglePin", {"A"}}}));

  // An flock belongs to the open file and not to the process, so this holder shuts out the press
  // below although both run in the same test.
  const auto holder = lockSharedFiles(container);
  ASSERT_TRUE(holder.lock.has_value());
  const FileChange waited = recordPinToggle(container, "B", std::chrono::milliseconds{20});
  EXPECT_FALSE(waited);
  EXPECT_EQ(waited.reason, FileChangeReason::lockTimedOut);
  // The path names the lock file, not the actions file, and the patience travels along because the
  // words for a timeout state it.
  EXPECT_EQ(waited.path, temp / "widget-files.lock");
  EXPECT_EQ(waited.patience, std::chrono::milliseconds{20});
  EXPECT_EQ(json::parse(*readFile(temp / "widget-actions.json")), json({{"togglePin", {"A"}}}));
}

}  // namespace
}  // namespace brellan
