// The words each outcome of a shared file's change is told in: the one place they are made, for the
// pin command's stderr and the desktop host's line.

#include <gtest/gtest.h>

#include <cerrno>

#include "store/file_change.h"

namespace brellan {
namespace {

// One outcome and the exact words expected for it. Googletest finds PrintTo through the argument's
// type and so shows a row by its name instead of dumping its bytes.
struct WordsCase {
  const char* name;
  FileChange change;
  std::string words;
  friend void PrintTo(const WordsCase& c, std::ostream* out) { *out << c.name; }
};

class FileChangeWordsTest : public ::testing::TestWithParam<WordsCase> {};

// The whole string is compared, so a changed space or colon fails too. Where a row carries an
// errno, the end of its words is the system's own text for that error, such as "Permission denied"
// for EACCES.
TEST_P(FileChangeWordsTest, SaysTheReasonItsFileAndItsError) { EXPECT_EQ(describe(GetParam().change), GetParam().words); }

// Patience is set after notChanged has built the value, so this helper lets a table row make a
// timeout in one expression.
FileChange timedOut(std::chrono::milliseconds patience) {
  FileChange change = notChanged(FileChangeReason::lockTimedOut, "/c/widget-files.lock");
  change.patience = patience;
  return change;
}

// Success and nothingToChange both give empty words, since neither is a failure to report. The
// reason lockUnusable has two rows: without an errno the words say that the lock is not a regular
// file, with one they give the system's text. The two timeouts fix how the patience is shown:
// 10000 ms reads 10.0 s, while 20 ms reads 0.02 s and is not rounded down to zero. Some reasons,
// such as snapshotNotEncodable and actionsPastReadLimit, are given a path that their words leave
// out.
INSTANTIATE_TEST_SUITE_P(
    Reasons, FileChangeWordsTest,
    ::testing::Values(
        WordsCase{"done", changed(), ""},
        WordsCase{"nothingToChange", notChanged(FileChangeReason::nothingToChange), ""},
        WordsCase{"noContainer", notChanged(FileChangeReason::noContainer), "the shared container cannot be found"},
        WordsCase{"noFolder", notChanged(FileChangeReason::noFolder, "/c"), "the container folder /c does not exist"},
        WordsCase{"lockNotARegularFile", notChanged(FileChangeReason::lockUnusable, "/c/widget-files.lock"),
                  "cannot use the lock file /c/widget-files.lock: not a regular file"},
        WordsCase{"lockWithErrno", notChanged(FileChangeReason::lockUnusable, "/c/widget-files.lock", EACCES),
                  "cannot use the lock file /c/widget-files.lock: Permission denied"},
        WordsCase{"lockTimedOut", timedOut(std::chrono::milliseconds{10000}),
                  "the lock file /c/widget-files.lock stayed locked for more than 10.0 s"},
        WordsCase{"lockTimedOutShortly", timedOut(std::chrono::milliseconds{20}),
                  "the lock file /c/widget-files.lock stayed locked for more than 0.02 s"},
        WordsCase{"snapshotMissing", notChanged(FileChangeReason::snapshotMissing, "/c/widget-snapshot.json"),
                  "there is no snapshot file /c/widget-snapshot.json"},
        WordsCase{"snapshotUnreadable", notChanged(FileChangeReason::snapshotUnreadable, "/c/widget-snapshot.json"),
                  "the snapshot file /c/widget-snapshot.json cannot be read"},
        WordsCase{"snapshotRefused", notChanged(FileChangeReason::snapshotRefused, "/c/widget-snapshot.json"),
                  "the snapshot file /c/widget-snapshot.json is refused"},
        WordsCase{"snapshotNotEncodable", notChanged(FileChangeReason::snapshotNotEncodable, "/c/widget-snapshot.json"),
                  "the changed snapshot cannot be written as JSON within the read limit"},
        WordsCase{"actionsUnreadable", notChanged(FileChangeReason::actionsUnreadable, "/c/widget-actions.json"),
                  "the actions file /c/widget-actions.json cannot be read (left as it was)"},
        WordsCase{"actionsNotMovedAside", notChanged(FileChangeReason::actionsNotMovedAside, "/c/widget-actions.json", EROFS),
                  "cannot move the refused actions file /c/widget-actions.json aside: Read-only file system"},
        WordsCase{"actionsPastReadLimit", notChanged(FileChangeReason::actionsPastReadLimit, "/c/widget-actions.json"),
                  "the actions file would grow past the read limit of 16 MiB"},
        WordsCase{"idNotUTF8", notChanged(FileChangeReason::idNotUTF8), "the id is not valid UTF-8"},
        WordsCase{"writeFailed", notChanged(FileChangeReason::writeFailed, "/c/widget-actions.json", EFBIG),
                  "cannot write /c/widget-actions.json: File too large"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan
