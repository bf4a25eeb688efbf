#pragma once
// Appending pin presses to the actions file in the shared container.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/foundation/shared_container.h"
#include "store/file_change.h"
#include "store/shared_files.h"

namespace brellan {

// <container>/widget-actions.json; absent when the container cannot be resolved.
std::optional<std::filesystem::path> actionsFileURL(const foundation::SharedContainer& container);

// Reads the file, appends `id` to "togglePin" and replaces the file atomically, all under the
// shared lock (waited for at most `patience`), so that no press is lost to a concurrent press or
// to the companion app draining the file. A missing file, or one of whitespace alone, counts as an
// empty list. A file that is read but refused by the decoder is first renamed to
// widget-actions.json.unreadable-<UTC time> in the same folder, so that the presses in it survive
// for the companion app. A file that exists but cannot be read is left as it was (the press is
// dropped rather than the file's presses); keys other than "togglePin" are kept. No folder is
// created. Every failure leaves the file as it was; the result says what happened.
FileChange recordPinToggle(const foundation::SharedContainer& container, std::string_view id,
                           std::chrono::milliseconds patience = defaultLockPatience);

// recordPinToggle's read and append, for a caller that holds the shared lock and writes the bytes
// itself (a pin press, which changes both files at once). A refused file is moved aside here.
PreparedWrite prepareAppend(const std::filesystem::path& file, std::string_view id);

}  // namespace brellan
