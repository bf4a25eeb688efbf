#pragma once
// Writing the snapshot as the lock protocol of docs/shared-container.md asks of the companion:
// under one hold of the container's lock, drain the pin presses into the pin state, save it, then
// write the snapshot with the new pins. A press is then never lost, never applied twice, and never
// undone by a snapshot that raced it.

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "companion/pin_state.h"
#include "model/widget_snapshot.h"
#include "platform/foundation/shared_container.h"

namespace brellan::companion {

// Makes the snapshot to write from the pins in force.
using SnapshotMaker = std::function<WidgetSnapshot(const std::set<std::string>& pinned)>;

class SnapshotPublisher {
 public:
  SnapshotPublisher(std::shared_ptr<const foundation::SharedContainer> container, std::filesystem::path pinStateFile);

  // Drains, saves the pins and writes the snapshot; creates the container folder (0700) when missing.
  // False when the snapshot could not be written.
  bool publish(const SnapshotMaker& make);

  // The pins the next publish would use (the saved state with the pending presses applied), read
  // without writing anything.
  std::set<std::string> pendingPins() const;

  // Whether the actions file holds presses not yet drained; read without the lock.
  bool hasPendingPresses() const;

  std::optional<std::filesystem::path> containerFolder() const { return container_->url(); }

 private:
  std::shared_ptr<const foundation::SharedContainer> container_;
  std::filesystem::path pinStateFile_;
};

}  // namespace brellan::companion
