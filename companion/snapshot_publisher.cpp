#include "companion/snapshot_publisher.h"

#include "companion/pin_presses.h"
#include "model/actions_json.h"
#include "model/json_limits.h"
#include "model/snapshot_json.h"
#include "platform/foundation/atomic_file.h"
#include "platform/foundation/private_folder.h"
#include "platform/foundation/whole_file.h"
#include "store/actions_file.h"
#include "store/shared_files.h"
#include "store/snapshot_store.h"

namespace brellan::companion {
namespace {

// The actions file's record; an empty one when the file is missing or undecodable. Absent when it
// exists but cannot be read: its presses are then left for a later drain.
std::optional<WidgetActions> readActions(const foundation::SharedContainer& container) {
  const auto file = actionsFileURL(container);
  if (!file) return WidgetActions{};
  const auto read = foundation::readWholeFileTellingMissing(*file, maxJSONDocumentBytes);
  if (!read.bytes) return read.missing ? std::optional<WidgetActions>(WidgetActions{}) : std::nullopt;
  return decodeActions(*read.bytes).value_or(WidgetActions{});
}

}  // namespace

SnapshotPublisher::SnapshotPublisher(std::shared_ptr<const foundation::SharedContainer> container,
                                     std::filesystem::path pinStateFile)
    : container_(std::move(container)), pinStateFile_(std::move(pinStateFile)) {}

bool SnapshotPublisher::publish(const SnapshotMaker& make) {
  const auto snapshotFile = snapshotFileURL(*container_);
  const auto actionsFile = actionsFileURL(*container_);
  if (!snapshotFile || !actionsFile) return false;
  foundation::createPrivateFolders(snapshotFile->parent_path());
  const SharedFilesLock held = lockSharedFiles(*container_);
  if (!held.lock) return false;

  PinState pins = loadPinState(pinStateFile_);
  if (const auto actions = readActions(*container_); actions && !actions->togglePin.empty()) {
    const PinState drained = applyPresses(pins, *actions);
    // The pins are saved before the list is cleared: a stop in between leaves a list that the
    // next drain knows it has applied. A failed save leaves the presses where they are.
    if (savePinState(pinStateFile_, drained)) {
      pins = drained;
      if (const auto cleared = encodeActions(clearedActions(*actions, pins))) {
        foundation::replaceFileAtomically(*actionsFile, *cleared);
      }
    }
  }
  const auto bytes = encodeSnapshot(make(pins.pinned));
  return bytes && foundation::replaceFileAtomically(*snapshotFile, *bytes);
}

std::set<std::string> SnapshotPublisher::pendingPins() const {
  PinState pins = loadPinState(pinStateFile_);
  if (const auto actions = readActions(*container_); actions && !actions->togglePin.empty()) {
    pins = applyPresses(pins, *actions);
  }
  return pins.pinned;
}

bool SnapshotPublisher::hasPendingPresses() const {
  const auto actions = readActions(*container_);
  return actions && !actions->togglePin.empty();
}

}  // namespace brellan::companion
