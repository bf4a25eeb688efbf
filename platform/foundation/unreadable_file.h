#pragma once
// A file its reader refuses, kept instead of overwritten: renamed to <name>.unreadable-<UTC time> in
// the same folder (a rename keeps its bytes and mode), so that whatever another reader may still make
// of it is never destroyed.

#include <filesystem>
#include <optional>

namespace brellan::foundation {

// The new name; absent when the rename failed (errno is the rename's), or when the name and its 99
// numbered variants are all taken (errno EEXIST). The caller holds whatever lock keeps others from
// naming a file so at the same time.
std::optional<std::filesystem::path> moveAsideAsUnreadable(const std::filesystem::path& file);

}  // namespace brellan::foundation
