/*
 * Builds the shared folder's path by joining the identifier to the XDG data folder, after checking
 * that the identifier is a single folder name.
 */
#include "platform/foundation/shared_container.h"

#include "platform/foundation/home_folder.h"

#ifndef BRELLAN_APP_GROUP_IDENTIFIER
#error "BRELLAN_APP_GROUP_IDENTIFIER must be defined by the build"
#endif

namespace brellan::foundation {
namespace {

// Joining an identifier that starts with '/' would replace the data folder altogether, and ".."
// would name its parent.
bool isUsableIdentifier(const std::string& identifier) {
  return !identifier.empty() && identifier != "." && identifier != ".." &&
         identifier.find('/') == std::string::npos && identifier.find('\0') == std::string::npos;
}

}  // namespace

const std::string& defaultAppGroupIdentifier() {
  // Built on first use, so static initialisers elsewhere can already ask for it.
  static const std::string identifier{BRELLAN_APP_GROUP_IDENTIFIER};
  return identifier;
}

AppGroupContainer::AppGroupContainer(std::string identifier) : identifier_(std::move(identifier)) {}

std::optional<std::filesystem::path> AppGroupContainer::url() const {
  if (!isUsableIdentifier(identifier_)) return std::nullopt;
  const auto dataHome = xdgBaseFolder("XDG_DATA_HOME", ".local/share");
  if (!dataHome) return std::nullopt;
  return *dataHome / identifier_;
}

}  // namespace brellan::foundation
