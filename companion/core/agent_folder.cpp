/*
 * Finds an agent's folder by environment variable or home folder, and tells real folders and files
 * from links by the kind of the name itself, not of what it points to.
 */
#include "companion/core/agent_folder.h"

#include <cstdlib>

#include "platform/foundation/home_folder.h"

namespace brellan::companion {

std::optional<std::filesystem::path> folderFromEnvironment(const char* variable) {
  const char* configured = std::getenv(variable);
  if (configured == nullptr || *configured == '\0') return std::nullopt;
  return std::filesystem::path(configured);
}

std::filesystem::path inHomeFolder(std::string_view name) {
  const auto home = foundation::homeFolder();
  return home ? *home / name : std::filesystem::path();
}

bool isRealFolder(const std::filesystem::path& path) {
  std::error_code error;
  // With an error code nothing is thrown: a path that is missing or cannot be looked at gets
  // another type, so the answer is false.
  return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::directory;
}

bool isRealFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

}  // namespace brellan::companion
