/*
 * Reads a few descriptive keys from a YAML workspace file, giving empty facts when the file as a
 * whole cannot be used and an empty string for a single unusable key.
 */
#include "companion/workspace_file.h"

#include <yaml-cpp/yaml.h>

#include "platform/foundation/whole_file.h"

namespace brellan::companion {
namespace {

// A workspace file holds a few short keys; anything this big is not one.
constexpr std::size_t maxWorkspaceBytes = 1u << 20;

std::string scalarAt(const YAML::Node& root, const char* key) {
  // On a const node a missing key gives an undefined node, which tests false; lists and maps are
  // dropped too.
  const YAML::Node value = root[key];
  return value && value.IsScalar() ? value.Scalar() : std::string();
}

}  // namespace

WorkspaceFacts readWorkspaceFile(const std::filesystem::path& file) {
  std::error_code error;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) return {};
  const auto bytes = foundation::readWholeFile(file, maxWorkspaceBytes);
  if (!bytes) return {};
  try {
    const YAML::Node root = YAML::Load(*bytes);
    // An empty document loads as null, so it ends here.
    if (!root.IsMap()) return {};
    return WorkspaceFacts{scalarAt(root, "name"), scalarAt(root, "summary"), scalarAt(root, "repository"),
                          scalarAt(root, "git_root"), scalarAt(root, "cwd")};
  } catch (const YAML::Exception&) {
    return {};
  }
}

}  // namespace brellan::companion
