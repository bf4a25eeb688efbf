#pragma once
// The program's resources folder, the stand-in for the main bundle's resource lookup.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace brellan::foundation {

class ResourceBundle {
 public:
  // A bundle whose resources live in `folder` (which need not exist).
  explicit ResourceBundle(std::filesystem::path folder);

  // The program's own resources folder: the first that exists of
  //   <folder of the executable>/resources,
  //   the build tree's resources folder,
  //   <folder of the executable>/../share/brellan-widget/resources,
  //   the configured install prefix's share/brellan-widget/resources.
  // When none exists, a bundle that finds nothing.
  static ResourceBundle main();

  // The candidate folders of main(), in order. For tests and diagnostics.
  static std::vector<std::filesystem::path> mainCandidates();

  // The path of the regular file "<name>.<extension>" in the folder, or nothing when there is none.
  // A name or extension that is empty or would leave the folder (a separator, ".", "..") finds nothing.
  std::optional<std::filesystem::path> urlForResource(std::string_view name, std::string_view extension) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace brellan::foundation
