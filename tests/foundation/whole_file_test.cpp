/*
 * Reads prepared paths through a whole-file reader with a size limit, and expects either the
 * complete contents or nothing. The table covers missing, empty, oversized and non-regular files;
 * a separate test makes the read call itself fail.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/foundation/whole_file.h"
#include "tests/foundation/failing_file_calls.h"
#include "tests/support/temp_folder.h"

namespace brellan::foundation {
namespace {

using brellan::testing::TempFolder;
using brellan::testing::writeFile;
namespace fs = std::filesystem;

struct ReadCase {
  const char* name;
  // Creates whatever should stand at the path, which may also be nothing, a folder or a FIFO.
  std::function<void(const fs::path& file)> prepare;
  std::size_t maxBytes;
  // An empty string and nullopt differ: an empty file is a successful read, while a refused or
  // failed one has no value.
  std::optional<std::string> expected;
};

class ReadWholeFileTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadWholeFileTest, ReadsRegularFilesWithinTheLimitOnly) {
  TempFolder folder;
  const fs::path file = folder / "file";
  GetParam().prepare(file);
  EXPECT_EQ(readWholeFile(file, GetParam().maxBytes), GetParam().expected);
}

// The limit is inclusive: with 5 allowed, "12345" is returned and "123456" gives nothing rather
// than its first five bytes. The 300000-byte file stays below 1 << 20, which is 1048576, and must
// come back whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadWholeFileTest,
    ::testing::Values(
        ReadCase{"missing", [](const fs::path&) {}, 100, std::nullopt},
        ReadCase{"empty", [](const fs::path& f) { writeFile(f, ""); }, 100, std::string()},
        ReadCase{"exactlyAtLimit", [](const fs::path& f) { writeFile(f, "12345"); }, 5, std::string("12345")},
        ReadCase{"overLimit", [](const fs::path& f) { writeFile(f, "123456"); }, 5, std::nullopt},
        ReadCase{"bigFile", [](const fs::path& f) { writeFile(f, std::string(300000, 'a')); }, 1 << 20,
                 std::string(300000, 'a')},
        ReadCase{"folder", [](const fs::path& f) { fs::create_directory(f); }, 100, std::nullopt},
        // A FIFO with no writer would block a plain open forever.
        ReadCase{"fifo", [](const fs::path& f) { mkfifo(f.c_str(), 0600); }, 100, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadWholeFileFailureTest, AFailingReadGivesNothing) {
  TempFolder folder;
  writeFile(folder / "file", "content");
  const brellan::testing::ScopedFaults faults(3);  // open, fstat, then the read fails
  EXPECT_EQ(readWholeFile(folder / "file", 100), std::nullopt);
}

}  // namespace
}  // namespace brellan::foundation
