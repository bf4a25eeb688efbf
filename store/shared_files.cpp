/*
 * Resolves file names to paths in the shared container and takes the lock there, turning each way
 * the attempt can fail into a FileChange that callers hand on as it is.
 */
#include "store/shared_files.h"

namespace brellan {
namespace {

FileChange failureOf(const foundation::LockAttempt& attempt, const std::filesystem::path& lockFile,
                     std::chrono::milliseconds patience) {
  switch (attempt.failure) {
    case foundation::LockFailure::none:
      return changed();
    case foundation::LockFailure::noFolder:
      return notChanged(FileChangeReason::noFolder, lockFile.parent_path());
    case foundation::LockFailure::unusableFile:
      return notChanged(FileChangeReason::lockUnusable, lockFile, attempt.error);
    case foundation::LockFailure::timedOut: {
      FileChange waited = notChanged(FileChangeReason::lockTimedOut, lockFile);
      // notChanged takes no patience, so the limit is filled in afterwards; describe prints it,
      // 10000 ms as "10.0".
      waited.patience = patience;
      return waited;
    }
  }
  return changed();
}

}  // namespace

std::optional<std::filesystem::path> sharedFileURL(const foundation::SharedContainer& container, const char* name) {
  auto folder = container.url();
  if (!folder) return std::nullopt;
  return *folder / name;
}

SharedFilesLock lockSharedFiles(const foundation::SharedContainer& container, std::chrono::milliseconds patience) {
  const auto lockFile = sharedFileURL(container, lockFileName);
  if (!lockFile) return {std::nullopt, notChanged(FileChangeReason::noContainer)};
  auto attempt = foundation::ExclusiveFileLock::acquire(*lockFile, patience);
  // Braced initialisers are evaluated left to right, so the lock is already moved out when
  // failureOf reads the attempt; that works because it looks only at failure and error.
  return {std::move(attempt.lock), failureOf(attempt, *lockFile, patience)};
}

}  // namespace brellan
