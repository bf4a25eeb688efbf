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
#include <vector>

#include "companion/core/pin_state.h"
#include "model/widget_snapshot.h"
#include "platform/foundation/shared_container.h"
#include "store/file_change.h"

namespace brellan::companion {

// Makes the snapshot to write from the pins in force.
using SnapshotMaker = std::function<WidgetSnapshot(const std::set<std::string>& pinned)>;

// What went wrong with the pin state in a publish: the presses then stay in the actions file.
struct PinTrouble {
  enum class Reason {
    none,
    unreadable,  // the state file cannot be read, so it is never saved over
    notSaved,    // the state cannot be saved; error: errno, 0 when unknown
  };
  Reason reason = Reason::none;
  std::filesystem::path file;
  int error = 0;
  explicit operator bool() const { return reason != Reason::none; }
  friend bool operator==(const PinTrouble&, const PinTrouble&) = default;
};

// A state file the decoder refused, moved aside whole before the pins started anew.
struct PinStateMovedAside {
  std::filesystem::path file;
  std::filesystem::path aside;
};

// Each in one line for stderr, starting "brellan-companion: "; empty for no trouble.
std::string describe(const PinTrouble& trouble);
std::string describe(const PinStateMovedAside& moved);
// Why a publish wrote no snapshot, in one line for stderr; empty when it did.
std::string describeUnwrittenSnapshot(const FileChange& written);

class SnapshotPublisher {
 public:
  SnapshotPublisher(std::shared_ptr<const foundation::SharedContainer> container, std::filesystem::path pinStateFile);

  // Tells which sessions exist and the time, so that the pins of sessions long gone are forgotten.
  void retainPinsBy(std::function<PinRetention()> retention) { retention_ = std::move(retention); }

  // Presses of sessions whose pins another machine keeps are handed to `forward` as they are
  // drained, before the snapshot is made, instead of being applied to the pins here.
  void routePressesBy(std::function<bool(const std::string& id)> isElsewhere,
                      std::function<void(const std::vector<std::string>& ids)> forward) {
    isElsewhere_ = std::move(isElsewhere);
    forward_ = std::move(forward);
  }

  // Which pin a pressed id toggles: the key of that session's agent and id.
  void keyPressesBy(std::function<std::string(const std::string& id)> keyOf) { keyOf_ = std::move(keyOf); }

  // Drains, saves the pins and writes the snapshot; creates the container folder (0700) when missing.
  // Done when the snapshot was written, else why not. When the pins cannot be saved, the snapshot
  // still shows every press (a press is never taken back), the presses stay in the actions file, and
  // the pins stay in memory for the next publish; pinTrouble() says why.
  FileChange publish(const SnapshotMaker& make);

  // What went wrong with the pin state in the last publish; none when nothing did.
  const PinTrouble& pinTrouble() const { return pinTrouble_; }
  // A refused state file moved aside in the last publish; absent when none was.
  const std::optional<PinStateMovedAside>& pinNotice() const { return pinNotice_; }

  // The pins the next publish would use (the saved state with the pending presses applied), read
  // without writing anything.
  std::set<std::string> pendingPins();

  // Whether the actions file holds presses not yet drained; read without the lock.
  bool hasPendingPresses() const;

  std::optional<std::filesystem::path> containerFolder() const { return container_->url(); }

  // The bytes of the snapshot this publisher wrote last; empty before its first write.
  const std::string& lastWritten() const { return lastWritten_; }

 private:
  // The pin state in force: the file's, read again only when the file changed, or the one in
  // memory while it cannot be saved. `forWrite`: a refused file is moved aside.
  PinState currentPins(bool forWrite);
  PinRetention retentionNow() const;

  std::shared_ptr<const foundation::SharedContainer> container_;
  std::filesystem::path pinStateFile_;
  std::function<PinRetention()> retention_;
  std::function<bool(const std::string&)> isElsewhere_;
  std::function<void(const std::vector<std::string>&)> forward_;
  std::function<std::string(const std::string&)> keyOf_;
  PinState pins_;
  bool pinsKnown_ = false;
  bool pinsAheadOfFile_ = false;  // pins_ holds presses the file does not
  bool pinFileUnreadable_ = false;
  std::string pinFileIdentity_;  // device, inode, size and time of the file pins_ was read from
  PinTrouble pinTrouble_;
  std::optional<PinStateMovedAside> pinNotice_;
  std::string lastWritten_;  // the snapshot's bytes as last written
};

}  // namespace brellan::companion
