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

}  // namespace brellan::companion
