#include "store/pin_press_transaction.h"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/atomic_file.h"
#include "store/actions_file.h"
#include "store/snapshot_store.h"

namespace brellan {
namespace {

// Calls `visible` once, when told or at the latest when it goes.
class VisibleOnce {
 public:
  explicit VisibleOnce(const std::function<void()>& visible) : visible_(visible) {}
  VisibleOnce(const VisibleOnce&) = delete;
  VisibleOnce& operator=(const VisibleOnce&) = delete;
  ~VisibleOnce() { now(); }
  void now() {
    if (called_) return;
    called_ = true;
    if (visible_) visible_();
  }

 private:
  const std::function<void()>& visible_;
  bool called_ = false;
};

// One file's part: its bytes written beside it (then synced), or the outcome without them.
struct FilePart {
  std::filesystem::path file;
  std::optional<foundation::StagedReplacement> staged;
  FileChange outcome;
};

FilePart writePart(const std::filesystem::path& file, const PreparedWrite& prepared) {
  if (!prepared.bytes) return FilePart{file, std::nullopt, prepared.unwritten};
  auto staged = foundation::StagedReplacement::write(file, *prepared.bytes);
  if (!staged) return FilePart{file, std::nullopt, notChanged(FileChangeReason::writeFailed, file, errno)};
  return FilePart{file, std::move(staged), {}};
}

void syncPart(FilePart& part) {
  if (!part.staged || part.staged->sync()) return;
  part.outcome = notChanged(FileChangeReason::writeFailed, part.file, errno);
  part.staged.reset();  // removes its temporary file
}

// Renames the staged file into place; true when it was.
bool commit(FilePart& part) {
  if (!part.staged) return false;
  if (!part.staged->commit()) {
    part.outcome = notChanged(FileChangeReason::writeFailed, part.file, errno);
    return false;
  }
  part.outcome = changed();
  return true;
}

}  // namespace

PinPressOutcome pressPinTransaction(const foundation::SharedContainer& container,
                                    const std::function<bool(WidgetSnapshot&)>& change, std::string_view id,
                                    const std::function<void()>& visible, std::chrono::milliseconds patience) {
  VisibleOnce reader(visible);
  const auto lock = lockSharedFiles(container, patience);
  if (!lock.lock) return {lock.failure, lock.failure};
  const auto snapshotFile = snapshotFileURL(container);
  const auto actionsFile = actionsFileURL(container);
  if (!snapshotFile || !actionsFile) {
    const FileChange none = notChanged(FileChangeReason::noContainer);
    return {none, none};
  }

  // Both texts are written before either is synced: the first sync then carries both new folder
  // entries, and the second has only its own file's data and inode left to write.
  FilePart snapshot = writePart(*snapshotFile, prepareSnapshotUpdate(*snapshotFile, change));
  FilePart actions = writePart(*actionsFile, prepareAppend(*actionsFile, id));
  syncPart(snapshot);
  syncPart(actions);
  const bool snapshotRenamed = commit(snapshot);
  const bool actionsRenamed = commit(actions);
  reader.now();
  // Both files lie in the container folder: one sync makes both renames last.
  if (snapshotRenamed || actionsRenamed) foundation::syncFolder(snapshotFile->parent_path());
  return {snapshot.outcome, actions.outcome};
}

}  // namespace brellan
