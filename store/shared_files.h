#pragma once
// The names of the files in the shared container, and the lock that serialises their changes.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/file_lock.h"
#include "platform/foundation/shared_container.h"
#include "store/file_change.h"

namespace brellan {

inline constexpr const char* snapshotFileName = "widget-snapshot.json";
inline constexpr const char* actionsFileName = "widget-actions.json";
// Every write and every read-modify-write of either file, by the widget and by the companion app,
// holds an exclusive flock on this file. It is never renamed or replaced, unlike the two files.
inline constexpr const char* lockFileName = "widget-files.lock";

// How long a change waits for the lock before it gives up (a press is then dropped, as for an
// unreadable file): a holder that hangs must not hold a press, or the host's exit, for ever.
inline constexpr std::chrono::milliseconds defaultLockPatience{10000};

// The container's file of that name; absent when the container cannot be resolved.
std::optional<std::filesystem::path> sharedFileURL(const foundation::SharedContainer& container, const char* name);

struct SharedFilesLock {
  // Absent when the container cannot be resolved, the lock file cannot be opened in it (for
  // example because the folder does not exist) or stays locked past the patience.
  std::optional<foundation::ExclusiveFileLock> lock;
  // Why it is absent (noContainer, noFolder, lockUnusable or lockTimedOut); done when it is held.
  FileChange failure;
};

// Waits, for at most `patience`, until the container's lock is held. On a file system without
// locks the lock is given unheld and the change goes ahead without it.
SharedFilesLock lockSharedFiles(const foundation::SharedContainer& container,
                                std::chrono::milliseconds patience = defaultLockPatience);

}  // namespace brellan
