#pragma once
// Where an agent keeps its files: the folder its environment variable names, else one in the home folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace brellan::companion {

// The folder `variable` names, when it is set and not empty.
std::optional<std::filesystem::path> folderFromEnvironment(const char* variable);

// `name` in the user's home folder; empty when there is no home folder.
std::filesystem::path inHomeFolder(std::string_view name);

// A folder itself, not a link to one (an agent's folders are read only where the agent made them).
bool isRealFolder(const std::filesystem::path& path);
// A regular file itself, not a link to one.
bool isRealFile(const std::filesystem::path& path);

}  // namespace brellan::companion
