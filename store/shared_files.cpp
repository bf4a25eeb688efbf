/*
 * Finds files by name in the shared container and takes the lock that guards them, turning a
 * failed attempt into one line of text. lockSharedFiles gets the lock's path from sharedFileURL,
 * waits in ExclusiveFileLock::acquire, and hands back the lock with describeFailure's text.
 * Without a container it stops before any lock is tried.
 */
#include "store/shared_files.h"

#include <system_error>

#include "store/file_change.h"

namespace brellan {
namespace {

std::string describeFailure(const foundation::LockAttempt& attempt, const std::filesystem::path& lockFile,
                            std::chrono::milliseconds patience) {
  switch (attempt.failure) {
    case foundation::LockFailure::none:
      return {};
    case foundation::LockFailure::noFolder:
      return "the container folder " + lockFile.parent_path().string() + " does not exist";
    case foundation::LockFailure::unusableFile:
      if (attempt.error == 0) return "cannot use the lock file " + lockFile.string() + ": not a regular file";
      return withError("cannot use the lock file " + lockFile.string(), attempt.error);
    case foundation::LockFailure::timedOut:
      // std::to_string gives six decimals and four characters are kept: 10000 ms becomes
      // "10.000000", then "10.0".
      return "the lock file " + lockFile.string() + " stayed locked for more than " +
             std::to_string(patience.count() / 1000.0).substr(0, 4) + " s";
  }
  return {};
}

}  // namespace

std::string withError(const std::string& what, int error) {
  return what + ": " + std::error_code(error, std::generic_category()).message();
}

std::optional<std::filesystem::path> sharedFileURL(const foundation::SharedContainer& container, const char* name) {
  auto folder = container.url();
  if (!folder) return std::nullopt;
  return *folder / name;
}

SharedFilesLock lockSharedFiles(const foundation::SharedContainer& container, std::chrono::milliseconds patience) {
  const auto lockFile = sharedFileURL(container, lockFileName);
  if (!lockFile) return {std::nullopt, "the shared container cannot be found (no home folder)"};
  auto attempt = foundation::ExclusiveFileLock::acquire(*lockFile, patience);
  // The lock is moved out first; describeFailure then reads just the attempt's failure and error,
  // which the move leaves alone.
  return {std::move(attempt.lock), describeFailure(attempt, *lockFile, patience)};
}

}  // namespace brellan
