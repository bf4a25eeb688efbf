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

  WidgetActions actions;
  if (const auto bytes = foundation::readWholeFile(*file, maxJSONDocumentBytes)) {
    if (auto decoded = decodeActions(*bytes)) actions = std::move(*decoded);
  }
  actions.togglePin.emplace_back(id);
  const auto encoded = encodeActions(actions);
  if (!encoded) return;
  foundation::replaceFileAtomically(*file, *encoded);
}

}  // namespace brellan
