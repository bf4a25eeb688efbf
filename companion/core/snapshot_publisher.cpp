#include "companion/core/snapshot_publisher.h"

#include "companion/core/pin_presses.h"
#include "model/actions_json.h"
#include "model/json_limits.h"
#include "model/snapshot_json.h"
#include "platform/foundation/atomic_file.h"
#include "platform/foundation/private_folder.h"
#include "platform/foundation/whole_file.h"
#include "store/actions_file.h"
#include "store/shared_files.h"
#include "store/snapshot_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/message_text.h"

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

// What tells one version of the pin file from another without reading it; empty when there is none.
std::string identityOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' + std::to_string(info.st_size) + ':' +
         std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec) + ':' +
         std::to_string(info.st_ctim.tv_sec) + '.' + std::to_string(info.st_ctim.tv_nsec);
}

std::string quotedPath(const std::filesystem::path& file) { return foundation::quotedForMessage(file.string(), 400); }

}  // namespace

std::string describe(const PinTrouble& trouble) {
  switch (trouble.reason) {
    case PinTrouble::Reason::none:
      return {};
    case PinTrouble::Reason::unreadable:
      return "brellan-companion: the pin state " + quotedPath(trouble.file) +
             " cannot be read; the pins are not saved and the presses stay in the actions file";
    case PinTrouble::Reason::notSaved:
      return "brellan-companion: the pins cannot be saved to " + quotedPath(trouble.file) +
             (trouble.error != 0 ? " (" + std::string(std::strerror(trouble.error)) + ")" : std::string()) +
             "; the presses stay in the actions file";
  }
  return {};
}

std::string describe(const PinStateMovedAside& moved) {
  return "brellan-companion: the pin state " + quotedPath(moved.file) + " could not be read; it was moved aside as " +
         quotedPath(moved.aside) + " and the pins start anew";
}

std::string describeUnwrittenSnapshot(const FileChange& written) {
  if (written.done()) return {};
  std::string line = "brellan-companion: the snapshot could not be written to the shared container";
  if (const std::string why = describe(written); !why.empty()) line += ": " + why;
  return line;
}

SnapshotPublisher::SnapshotPublisher(std::shared_ptr<const foundation::SharedContainer> container,
                                     std::filesystem::path pinStateFile)
    : container_(std::move(container)), pinStateFile_(std::move(pinStateFile)) {}

PinRetention SnapshotPublisher::retentionNow() const { return retention_ ? retention_() : PinRetention{}; }

PinState SnapshotPublisher::currentPins(bool forWrite) {
  // Pins not yet saved are the truth until a save succeeds: the file lacks their presses.
  if (pinsAheadOfFile_) return pins_;
  const std::string identity = identityOf(pinStateFile_);
  if (pinsKnown_ && !pinFileUnreadable_ && identity == pinFileIdentity_) return pins_;
  LoadedPinState loaded = readPinState(pinStateFile_, retentionNow());
  pinFileUnreadable_ = false;
  switch (loaded.outcome) {
    case PinFileRead::missing:
    case PinFileRead::read:
      pins_ = std::move(loaded.state);
      break;
    case PinFileRead::refused:
      // Never replaced in silence: it is kept whole beside the new one, as a refused actions file is.
      if (!forWrite) return PinState{};
      if (const auto aside = movePinStateAside(pinStateFile_)) {
        pinNotice_ = PinStateMovedAside{pinStateFile_, *aside};
        pins_ = PinState{};
      } else {
        pinFileUnreadable_ = true;
      }
      break;
    case PinFileRead::unreadable:
      // Kept as it is; the pins known so far (none in a new process) stand in for it.
      pinFileUnreadable_ = true;
      break;
  }
  pinsKnown_ = true;
  pinFileIdentity_ = identityOf(pinStateFile_);
  return pins_;
}

FileChange SnapshotPublisher::publish(const SnapshotMaker& make) {
  const auto snapshotFile = snapshotFileURL(*container_);
  const auto actionsFile = actionsFileURL(*container_);
  if (!snapshotFile || !actionsFile) return notChanged(FileChangeReason::noContainer);
  foundation::createPrivateFolders(snapshotFile->parent_path());
  const SharedFilesLock held = lockSharedFiles(*container_);
  if (!held.lock) return held.failure;

  pinNotice_.reset();
  PinState pins = currentPins(true);
  const auto actions = readActions(*container_);
  const bool drained = actions && !actions->togglePin.empty();
  std::vector<std::string> forwarded;
  if (drained) pins = applyPresses(std::move(pins), *actions, PressRouting{isElsewhere_, &forwarded, keyOf_});
  const bool trimmed = forgetLongGonePins(pins, retentionNow());
  if (pinFileUnreadable_) {
    // Never saved over: the pins in memory (with this list applied, which the next drain knows)
    // stand in until the file can be read again.
    pinTrouble_ = PinTrouble{PinTrouble::Reason::unreadable, pinStateFile_, 0};
  } else if (drained || trimmed || pinsAheadOfFile_) {
    // The pins are saved before the list is cleared: a stop in between leaves a list that the
    // next drain knows it has applied. A failed save leaves the presses where they are, and the
    // pins in memory, which the next drain takes as the state the list was applied to.
    const FileChange saved = savePinState(pinStateFile_, pins);
    if (saved) {
      pinsAheadOfFile_ = false;
      pinTrouble_ = {};
      pinFileIdentity_ = identityOf(pinStateFile_);
      if (drained) {
        // A list that stays uncleared loses nothing and applies nothing twice: its drain generation,
        // saved with the pins, tells the next drain that it has applied this run of presses.
        if (const auto cleared = encodeActions(clearedActions(*actions, pins))) {
          foundation::replaceFileAtomically(*actionsFile, *cleared);
        }
      }
    } else {
      pinsAheadOfFile_ = true;
      pinTrouble_ = PinTrouble{PinTrouble::Reason::notSaved, pinStateFile_, saved.error};
    }
  } else {
    pinTrouble_ = {};
  }
  pins_ = pins;
  pinsKnown_ = true;
  if (!forwarded.empty() && forward_) forward_(forwarded);
  const auto bytes = encodeSnapshot(make(pins.pinned));
  if (!bytes) return notChanged(FileChangeReason::snapshotNotEncodable, *snapshotFile);
  if (!foundation::replaceFileAtomically(*snapshotFile, *bytes)) {
    return notChanged(FileChangeReason::writeFailed, *snapshotFile, errno);
  }
  lastWritten_ = *bytes;
  return changed();
}

std::set<std::string> SnapshotPublisher::pendingPins() {
  PinState pins = currentPins(false);
  if (const auto actions = readActions(*container_); actions && !actions->togglePin.empty()) {
    pins = applyPresses(std::move(pins), *actions, PressRouting{isElsewhere_, nullptr, keyOf_});
  }
  forgetLongGonePins(pins, retentionNow());
  return pins.pinned;
}

bool SnapshotPublisher::hasPendingPresses() const {
  const auto actions = readActions(*container_);
  return actions && !actions->togglePin.empty();
}

}  // namespace brellan::companion
