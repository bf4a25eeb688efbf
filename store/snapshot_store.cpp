/*
 * Loads, replaces and edits the snapshot file. Loading takes no lock, while both writing paths
 * hold the shared lock until they return and swap the file in atomically. An edit reads the file
 * again under that lock and changes the decoded copy, whereas a plain save overwrites whatever is
 * there. Code that derives a new snapshot from the current one therefore belongs in
 * updateSnapshot, not in a load followed by a save.
 */
#include "store/snapshot_store.h"

#include <malloc.h>

#include <cerrno>

#include "model/json_limits.h"
#include "model/snapshot_json.h"
#include "platform/foundation/atomic_file.h"
#include "platform/foundation/private_folder.h"
#include "platform/foundation/whole_file.h"
#include "store/shared_files.h"

namespace brellan {
namespace {

// Past this size the memory a read and decode took is handed back to the system afterwards.
constexpr std::size_t largeFileBytes = 1u << 20;

std::optional<WidgetSnapshot> readSnapshotFile(const std::filesystem::path& file) {
  std::size_t size = 0;
  // The lambda's scope frees the file's text before the trim below, and size lives outside it to
  // survive that. A failed read leaves size at 0 and skips the trim, as does a file of exactly
  // 1,048,576 bytes.
  auto snapshot = [&]() -> std::optional<WidgetSnapshot> {
    const auto bytes = foundation::readWholeFile(file, maxJSONDocumentBytes);
    if (!bytes) return std::nullopt;
    size = bytes->size();
    return decodeSnapshot(*bytes);
  }();
  // The text and its parsed values are gone by now, but the allocator keeps their pages for the
  // process: a long-running host would stay as large as the largest file it ever read.
  if (size > largeFileBytes) ::malloc_trim(0);
  return snapshot;
}

}  // namespace

std::optional<std::filesystem::path> snapshotFileURL(const foundation::SharedContainer& container) {
  return sharedFileURL(container, snapshotFileName);
}

std::optional<WidgetSnapshot> loadSnapshot(const foundation::SharedContainer& container) {
  const auto file = snapshotFileURL(container);
  if (!file) return std::nullopt;
  return readSnapshotFile(*file);
}

FileChange saveSnapshot(const foundation::SharedContainer& container, const WidgetSnapshot& snapshot) {
  const auto file = snapshotFileURL(container);
  if (!file) return notChanged(FileChangeReason::noContainer);
  // Encode first, so that a snapshot that cannot be written touches nothing.
  const auto bytes = encodeSnapshot(snapshot);
  if (!bytes) return notChanged(FileChangeReason::snapshotNotEncodable, *file);
  // Must come before locking: the lock file lies in this folder, so on a first save the lock
  // attempt would otherwise end in noFolder.
  foundation::createPrivateFolders(file->parent_path());
  const auto lock = lockSharedFiles(container);
  if (!lock.lock) return lock.failure;
  if (!foundation::replaceFileAtomically(*file, *bytes)) return notChanged(FileChangeReason::writeFailed, *file, errno);
  return changed();
}

PreparedWrite prepareSnapshotUpdate(const std::filesystem::path& file,
                                    const std::function<bool(WidgetSnapshot&)>& change) {
  const auto read = foundation::readWholeFileTellingMissing(file, maxJSONDocumentBytes);
  // Tested before the bytes, which are absent for a missing file too; in the other order it would
  // be reported as unreadable.
  if (read.missing) return {std::nullopt, notChanged(FileChangeReason::snapshotMissing, file)};
  if (!read.bytes) return {std::nullopt, notChanged(FileChangeReason::snapshotUnreadable, file)};
  auto snapshot = decodeSnapshot(*read.bytes);
  if (!snapshot) return {std::nullopt, notChanged(FileChangeReason::snapshotRefused, file)};
  // The callback edits the decoded copy in place. If it returns false, that copy is dropped along
  // with any edits made to it, so a callback that changed something must return true.
  if (!change(*snapshot)) return {std::nullopt, notChanged(FileChangeReason::nothingToChange)};
  auto bytes = encodeSnapshot(*snapshot);
  if (!bytes) return {std::nullopt, notChanged(FileChangeReason::snapshotNotEncodable, file)};
  return {std::move(bytes), {}};
}

FileChange updateSnapshot(const foundation::SharedContainer& container,
                          const std::function<bool(WidgetSnapshot&)>& change, std::chrono::milliseconds patience) {
  // Taken before the read and held through the replacement; locking only around the write would
  // let another holder's change slip in between and be overwritten.
  const auto lock = lockSharedFiles(container, patience);
  if (!lock.lock) return lock.failure;
  const auto file = snapshotFileURL(container);
  if (!file) return notChanged(FileChangeReason::noContainer);
  const PreparedWrite write = prepareSnapshotUpdate(*file, change);
  if (!write.bytes) return write.unwritten;
  if (!foundation::replaceFileAtomically(*file, *write.bytes)) return notChanged(FileChangeReason::writeFailed, *file, errno);
  return changed();
}

}  // namespace brellan
