#include "store/snapshot_store.h"

#include "model/json_limits.h"
#include "model/snapshot_json.h"
#include "platform/foundation/atomic_file.h"
#include "platform/foundation/private_folder.h"
#include "platform/foundation/whole_file.h"
#include "store/shared_files.h"

namespace brellan {
namespace {

std::optional<WidgetSnapshot> readSnapshotFile(const std::filesystem::path& file) {
  const auto bytes = foundation::readWholeFile(file, maxJSONDocumentBytes);
  if (!bytes) return std::nullopt;
  return decodeSnapshot(*bytes);
}

bool writeSnapshotFile(const std::filesystem::path& file, const WidgetSnapshot& snapshot) {
  const auto bytes = encodeSnapshot(snapshot);
  return bytes && foundation::replaceFileAtomically(file, *bytes);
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
  if (!lock) return false;
  return foundation::replaceFileAtomically(*file, *bytes);
}

bool updateSnapshot(const foundation::SharedContainer& container,
                    const std::function<bool(WidgetSnapshot&)>& change) {
  const auto file = snapshotFileURL(container);
  if (!file) return false;
  const auto lock = lockSharedFiles(container);
  if (!lock) return false;
  auto snapshot = readSnapshotFile(*file);
  if (!snapshot || !change(*snapshot)) return false;
  return writeSnapshotFile(*file, *snapshot);
}

}  // namespace brellan
