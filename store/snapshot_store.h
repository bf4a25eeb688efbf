#pragma once
// Reading and writing the snapshot file in the shared container. Nothing is cached: every call
// resolves the container and touches the file anew.

#include <filesystem>
#include <chrono>
#include <functional>
#include <optional>

#include "model/widget_snapshot.h"
#include "platform/foundation/shared_container.h"
#include "store/file_change.h"
#include "store/shared_files.h"

namespace brellan {

// <container>/widget-snapshot.json; absent when the container cannot be resolved.
std::optional<std::filesystem::path> snapshotFileURL(const foundation::SharedContainer& container);

// The decoded file; absent on any failure (no container, no file, unreadable, undecodable).
// Takes no lock: the file is only ever replaced by an atomic rename.
std::optional<WidgetSnapshot> loadSnapshot(const foundation::SharedContainer& container);

// Replaces the file atomically under the shared lock, first creating the container folder (0700)
// if it is missing; a failed folder creation is ignored and the write decides.
// Done when the file now holds the snapshot; otherwise the previous file is as it was.
FileChange saveSnapshot(const foundation::SharedContainer& container, const WidgetSnapshot& snapshot);

// Load, change and save as one step under the shared lock, so that no concurrent change of the
// file (another press, the companion app) is lost. `change` is called only when the file loads,
// and returns whether it changed the snapshot; nothing is written when it did not.
// Never creates the folder or the file. Done when a changed snapshot was written; nothingToChange
// when `change` changed nothing; else the reason it failed. Waits for the lock for at most `patience`.
FileChange updateSnapshot(const foundation::SharedContainer& container,
                          const std::function<bool(WidgetSnapshot&)>& change,
                          std::chrono::milliseconds patience = defaultLockPatience);

// updateSnapshot's read and change of `file`, for a caller that holds the shared lock and writes the
// bytes itself (a pin press, which changes both files at once).
PreparedWrite prepareSnapshotUpdate(const std::filesystem::path& file, const std::function<bool(WidgetSnapshot&)>& change);

}  // namespace brellan
