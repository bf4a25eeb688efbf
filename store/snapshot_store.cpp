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

bool saveSnapshot(const foundation::SharedContainer& container, const WidgetSnapshot& snapshot) {
  const auto file = snapshotFileURL(container);
  if (!file) return false;
  // Encode first, so that a snapshot that cannot be written touches nothing.
  const auto bytes = encodeSnapshot(snapshot);
  if (!bytes) return false;
  foundation::createPrivateFolders(file->parent_path());
  const auto lock = lockSharedFiles(container);
  if (!lock.lock) return false;
  return foundation::replaceFileAtomically(*file, *bytes);
}

PreparedWrite prepareSnapshotUpdate(const std::filesystem::path& file,
                                    const std::function<bool(WidgetSnapshot&)>& change) {
  const auto read = foundation::readWholeFileTellingMissing(file, maxJSONDocumentBytes);
  if (read.missing) return {std::nullopt, notChanged("there is no snapshot file " + file.string())};
  if (!read.bytes) return {std::nullopt, notChanged("the snapshot file " + file.string() + " cannot be read")};
  auto snapshot = decodeSnapshot(*read.bytes);
  if (!snapshot) return {std::nullopt, notChanged("the snapshot file " + file.string() + " is refused")};
  if (!change(*snapshot)) return {std::nullopt, FileChange{}};
  auto bytes = encodeSnapshot(*snapshot);
  if (!bytes) return {std::nullopt, notChanged("the changed snapshot cannot be written as JSON within the read limit")};
  return {std::move(bytes), {}};
}

FileChange updateSnapshot(const foundation::SharedContainer& container,
                          const std::function<bool(WidgetSnapshot&)>& change, std::chrono::milliseconds patience) {
  const auto lock = lockSharedFiles(container, patience);
  if (!lock.lock) return notChanged(lock.problem);
  const auto file = snapshotFileURL(container);
  if (!file) return notChanged("the shared container cannot be found");
  const PreparedWrite write = prepareSnapshotUpdate(*file, change);
  if (!write.bytes) return write.unwritten;
  if (!foundation::replaceFileAtomically(*file, *write.bytes)) return notChanged(withError("cannot write " + file->string(), errno));
  return changed();
}

}  // namespace brellan
