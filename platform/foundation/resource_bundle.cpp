/*
 * Picks the first resources folder that exists from an ordered list of candidates and looks files
 * up directly inside it. When no candidate exists, main() returns a bundle with an empty folder
 * path, which every lookup answers with nothing.
 */
#include "platform/foundation/resource_bundle.h"

#include <string>
#include <system_error>
#include <utility>

namespace brellan::foundation {
namespace {

// The executable's folder, or nothing when /proc cannot tell.
std::optional<std::filesystem::path> executableFolder() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || exe.empty()) return std::nullopt;
  return exe.parent_path();
}

// A '/' could reach into another folder, and a NUL would cut the name short once it is passed on
// as a C string.
bool isPlainComponent(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  return part.find('/') == std::string_view::npos && part.find('\0') == std::string_view::npos;
}

}  // namespace

ResourceBundle::ResourceBundle(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::vector<std::filesystem::path> ResourceBundle::mainCandidates() {
  std::vector<std::filesystem::path> candidates;
  auto exeFolder = executableFolder();
  if (exeFolder) candidates.push_back(*exeFolder / "resources");
#ifdef BRELLAN_BUILD_RESOURCE_DIR
  candidates.emplace_back(BRELLAN_BUILD_RESOURCE_DIR);
#endif
  // The ".." is removed by text alone: an executable in /opt/x/bin gives
  // /opt/x/share/brellan-widget/resources.
  if (exeFolder) candidates.push_back((*exeFolder / ".." / "share" / "brellan-widget" / "resources").lexically_normal());
#ifdef BRELLAN_INSTALL_RESOURCE_DIR
  candidates.emplace_back(BRELLAN_INSTALL_RESOURCE_DIR);
#endif
  return candidates;
}

ResourceBundle ResourceBundle::main() {
  for (auto& candidate : mainCandidates()) {
    std::error_code error;
    // With an error_code, a candidate that cannot be examined counts as false instead of throwing,
    // and the search moves on.
    if (std::filesystem::is_directory(candidate, error)) return ResourceBundle(std::move(candidate));
  }
  return ResourceBundle(std::filesystem::path());
}

std::optional<std::filesystem::path> ResourceBundle::urlForResource(std::string_view name,
                                                                    std::string_view extension) const {
  // An empty folder has to be ruled out here: joined to it, the file name would be looked up in
  // the working directory.
  if (folder_.empty() || !isPlainComponent(name) || !isPlainComponent(extension)) return std::nullopt;
  std::string fileName;
  fileName.reserve(name.size() + 1 + extension.size());
  fileName.append(name).append(".").append(extension);
  auto path = folder_ / fileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path;
}

}  // namespace brellan::foundation
