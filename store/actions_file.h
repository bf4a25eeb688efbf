#pragma once
// Appending pin presses to the actions file in the shared container.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/foundation/shared_container.h"

namespace brellan {

// <container>/widget-actions.json; absent when the container cannot be resolved.
std::optional<std::filesystem::path> actionsFileURL(const foundation::SharedContainer& container);

// Reads the file, appends `id` to "togglePin" and replaces the file atomically, all under the
// shared lock, so that no press is lost to a concurrent press or to the companion app draining
// the file. A missing file or undecodable content counts as an empty list; a file that exists but
// cannot be read is left as it was (the press is dropped rather than the file's presses); keys
// other than "togglePin" are kept. No folder is created. Every failure is absorbed and leaves the
// file as it was.
void recordPinToggle(const foundation::SharedContainer& container, std::string_view id);

}  // namespace brellan
