#include "store/actions_file.h"

#include <cerrno>
#include <chrono>
#include <string>

#include "model/actions_json.h"
#include "model/json_limits.h"
#include "model/strict_json.h"
#include "platform/foundation/atomic_file.h"
#include "platform/foundation/unreadable_file.h"
#include "platform/foundation/whole_file.h"
#include "store/shared_files.h"

namespace brellan {
namespace {

// Only whitespace: a file that holds no press at all, so nothing is lost by starting anew.
bool holdsNothing(const std::string& bytes) { return bytes.find_first_not_of(" \t\r\n") == std::string::npos; }

// A file the strict decoder refuses is kept aside, so that the presses the companion app's own decoder
// may still read in it are never destroyed. Runs under the shared lock, so no other holder names a
// file so.
bool moveAside(const std::filesystem::path& file) { return foundation::moveAsideAsUnreadable(file).has_value(); }

bool isValidUTF8(std::string_view id) { return writeCompactJSON(nlohmann::json(std::string(id))).has_value(); }

}  // namespace

std::optional<std::filesystem::path> actionsFileURL(const foundation::SharedContainer& container) {
  return sharedFileURL(container, actionsFileName);
}

PreparedWrite prepareAppend(const std::filesystem::path& file, std::string_view id) {
  // A missing file starts an empty list. A file that exists but cannot be read (an I/O error, too
  // large, not a regular file) may hold presses the companion app has not consumed yet: it is left
  // alone rather than replaced, and this press is dropped. One that is read but refused is moved aside.
  WidgetActions actions;
  const auto read = foundation::readWholeFileTellingMissing(file, maxJSONDocumentBytes);
  if (read.bytes) {
    if (auto decoded = decodeActions(*read.bytes)) {
      actions = std::move(*decoded);
    } else if (!holdsNothing(*read.bytes) && !moveAside(file)) {
      return {std::nullopt, notChanged(FileChangeReason::actionsNotMovedAside, file, errno)};
    }
  } else if (!read.missing) {
    return {std::nullopt, notChanged(FileChangeReason::actionsUnreadable, file)};
  }
  actions.togglePin.emplace_back(id);
  auto encoded = encodeActions(actions);
  if (!encoded) {
    if (!isValidUTF8(id)) return {std::nullopt, notChanged(FileChangeReason::idNotUTF8)};
    return {std::nullopt, notChanged(FileChangeReason::actionsPastReadLimit, file)};
  }
  return {std::move(encoded), {}};
}

FileChange recordPinToggle(const foundation::SharedContainer& container, std::string_view id,
                           std::chrono::milliseconds patience) {
  // Without the folder there is no lock file either, and the write would fail anyway.
  const auto lock = lockSharedFiles(container, patience);
  if (!lock.lock) return lock.failure;
  const auto file = actionsFileURL(container);
  if (!file) return notChanged(FileChangeReason::noContainer);
  const PreparedWrite write = prepareAppend(*file, id);
  if (!write.bytes) return write.unwritten;
  if (!foundation::replaceFileAtomically(*file, *write.bytes)) {
    return notChanged(FileChangeReason::writeFailed, *file, errno);
  }
  return changed();
}

}  // namespace brellan
