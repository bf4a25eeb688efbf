#include "store/actions_file.h"

#include "model/actions_json.h"
#include "model/json_limits.h"
#include "platform/foundation/atomic_file.h"
#include "platform/foundation/whole_file.h"
#include "store/shared_files.h"

namespace brellan {

std::optional<std::filesystem::path> actionsFileURL(const foundation::SharedContainer& container) {
  return sharedFileURL(container, actionsFileName);
}

void recordPinToggle(const foundation::SharedContainer& container, std::string_view id) {
  const auto file = actionsFileURL(container);
  if (!file) return;
  // Without the folder there is no lock file either, and the write would fail anyway.
  const auto lock = lockSharedFiles(container);
  if (!lock) return;

  // A missing file and content that is not a valid record both start an empty list. A file that
  // exists but cannot be read (an I/O error, too large, not a regular file) may hold presses the
  // companion app has not consumed yet: it is left alone rather than replaced, and this press is dropped.
  WidgetActions actions;
  const auto read = foundation::readWholeFileTellingMissing(*file, maxJSONDocumentBytes);
  if (read.bytes) {
    if (auto decoded = decodeActions(*read.bytes)) actions = std::move(*decoded);
  } else if (!read.missing) {
    return;
  }
  actions.togglePin.emplace_back(id);
  const auto encoded = encodeActions(actions);
  if (!encoded) return;
  foundation::replaceFileAtomically(*file, *encoded);
}

}  // namespace brellan
