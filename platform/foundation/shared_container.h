#pragma once
// The folder that the widget and the companion app share. Resolved anew on every call;
// nothing on disk is created or examined by resolving it.

#include <filesystem>
#include <optional>
#include <string>

namespace brellan::foundation {

class SharedContainer {
 public:
  virtual ~SharedContainer() = default;
  // Absent when the container cannot be resolved.
  virtual std::optional<std::filesystem::path> url() const = 0;
};

// The identifier the build was configured with (CMake cache variable BRELLAN_APP_GROUP_IDENTIFIER).
const std::string& defaultAppGroupIdentifier();

// $XDG_DATA_HOME/<identifier> when XDG_DATA_HOME is an absolute path, otherwise
// <home>/.local/share/<identifier> with <home> from homeFolder() ($HOME, else the password database).
// Absent when the identifier is empty, is "." or "..", holds a '/', or no home can be found.
class AppGroupContainer final : public SharedContainer {
 public:
  explicit AppGroupContainer(std::string identifier = defaultAppGroupIdentifier());
  std::optional<std::filesystem::path> url() const override;

 private:
  std::string identifier_;
};

// A folder given outright (the --container option); resolves nothing.
class FixedContainer final : public SharedContainer {
 public:
  explicit FixedContainer(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::optional<std::filesystem::path> url() const override { return folder_; }

 private:
  std::filesystem::path folder_;
};

// A container that cannot be resolved (the --no-container option).
class UnavailableContainer final : public SharedContainer {
 public:
  std::optional<std::filesystem::path> url() const override { return std::nullopt; }
};

}  // namespace brellan::foundation
