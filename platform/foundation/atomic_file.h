#pragma once
// Replacing a file whole so that no reader ever sees a partial file.

#include <filesystem>
#include <string_view>

namespace brellan::foundation {

// Writes the bytes to a new temporary file in the target's folder (O_CREAT|O_EXCL|O_NOFOLLOW,
// mode 0600, a random name), syncs it, renames it over the target and syncs the folder.
// A symlink at the target is replaced, not followed.
// Until the rename, any failure removes the temporary file and leaves the target byte for byte
// as it was; a failed fsync is never retried. Returns true exactly when the target now holds the
// new bytes: a failed sync of the folder after the rename still returns true, because the
// replacement has already happened and cannot be undone. On false, errno is that of the call that failed.
bool replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace brellan::foundation
