#pragma once
// Creating a folder, and any missing folders above it, readable by the user alone.

#include <filesystem>

namespace brellan::foundation {

// Creates each missing folder on the path with mode 0700, along the path the kernel resolves (a
// ".." after a symlink leads up from the symlink's target). An existing folder is no failure.
// Returns false when a folder could not be created; callers that only try may ignore it.
bool createPrivateFolders(const std::filesystem::path& folder);

}  // namespace brellan::foundation
