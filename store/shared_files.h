#pragma once
// The names of the files in the shared container, and the lock that serialises their changes.

#include <filesystem>
#include <optional>

#include "platform/foundation/file_lock.h"
#include "platform/foundation/shared_container.h"

namespace brellan {

inline constexpr const char* snapshotFileName = "widget-snapshot.json";
inline constexpr const char* actionsFileName = "widget-actions.json";
// Every write and every read-modify-write of either file, by the widget and by the companion app,
// holds an exclusive flock on this file. It is never renamed or replaced, unlike the two files.
inline constexpr const char* lockFileName = "widget-files.lock";

// The container's file of that name; absent when the container cannot be resolved.
std::optional<std::filesystem::path> sharedFileURL(const foundation::SharedContainer& container, const char* name);

// Blocks until the container's lock is held. Absent when the container cannot be resolved or the
// lock file cannot be opened in it (for example because the folder does not exist).
std::optional<foundation::ExclusiveFileLock> lockSharedFiles(const foundation::SharedContainer& container);

}  // namespace brellan
