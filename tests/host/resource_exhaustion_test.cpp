// What a command says when a failure it cannot handle escapes it: running out of memory or of a
// resource is "out of resources" (or "out of memory"), any other system error (a path it may not use)
// is said as a system error, never taken for running out; each ends with exit 1 and one line.
#include "host/cli/resource_exhaustion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <string>
#include <future>
#include <system_error>

namespace brellan::host {
namespace {

struct EscapingFailure {
  const char* name;
  void (*fail)();
  const char* line;  // what stderr must say (a regular expression)
};

const EscapingFailure escapingFailures[] = {
    {"memory", [] { throw std::bad_alloc(); }, "^brellan-widget: out of memory\n$"},
    {"descriptors", [] { throw std::system_error(EMFILE, std::generic_category(), "cannot watch the folder"); },
     "^brellan-widget: out of resources: cannot watch the folder: Too many open files\n$"},
    {"a thread", [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
     "^brellan-widget: out of resources: "},
    {"disk space", [] { throw std::system_error(ENOSPC, std::system_category(), "write"); },
     "^brellan-widget: out of resources: write: No space left on device\n$"},
    {"a path it may not read",
     [] {
       throw std::filesystem::filesystem_error("cannot read", "/forbidden/place",
                                               std::make_error_code(std::errc::permission_denied));
     },
     "^brellan-widget: stopped by a system error: .*cannot read: Permission denied.*/forbidden/place.*\n$"},
    {"a missing folder",
     [] { throw std::filesystem::filesystem_error("cannot list", std::make_error_code(std::errc::no_such_file_or_directory)); },
     "^brellan-widget: stopped by a system error: .*No such file or directory"},
    {"an error of another category", [] { throw std::system_error(std::make_error_code(std::future_errc::no_state)); },
     "^brellan-widget: stopped by a system error: "},
};

TEST(RunReportingExhaustionDeathTest, EachEscapingFailureIsSaidForWhatItIs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const EscapingFailure& failure : escapingFailures) {
    SCOPED_TRACE(failure.name);
    EXPECT_EXIT(runReportingExhaustion([&] {
                  failure.fail();
                  return 0;
                }),
                ::testing::ExitedWithCode(exhaustedExitCode), failure.line);
  }
}

TEST(RunReportingExhaustion, ACommandThatEndsGivesItsOwnExitCode) {
  EXPECT_EQ(runReportingExhaustion([] { return 2; }), 2);
}

}  // namespace
}  // namespace brellan::host
