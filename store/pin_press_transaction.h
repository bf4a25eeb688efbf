#pragma once
// A pin press as one change of both shared files, under one hold of the shared lock.

#include <chrono>
#include <functional>
#include <string_view>

#include "model/widget_snapshot.h"
#include "platform/foundation/shared_container.h"
#include "store/file_change.h"
#include "store/shared_files.h"

namespace brellan {

struct PinPressOutcome {
  FileChange toggled;   // the snapshot, as updateSnapshot reports it
  FileChange recorded;  // the actions file, as recordPinToggle reports it
};

// updateSnapshot with `change`, then recordPinToggle with `id`, as one transaction: under one hold
// of the lock, both files' new bytes are written to temporary files, then both are synced, then the snapshot
// is renamed into place and then the actions file (the order every reader has always seen), then
// the folder is synced once. Each file's outcome is its own, as if the two calls had been made.
// `visible` is called exactly once: as soon as the renames are done and before the folder's sync,
// so that a redraw it asks for overlaps the sync (a reader sees the renamed files at once); or at
// the end when nothing was renamed. docs/shared-container.md says what a crash between the steps leaves.
PinPressOutcome pressPinTransaction(const foundation::SharedContainer& container,
                                    const std::function<bool(WidgetSnapshot&)>& change, std::string_view id,
                                    const std::function<void()>& visible,
                                    std::chrono::milliseconds patience = defaultLockPatience);

}  // namespace brellan
