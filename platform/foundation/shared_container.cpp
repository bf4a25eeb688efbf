#include "platform/foundation/shared_container.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#ifndef BRELLAN_APP_GROUP_IDENTIFIER
#error "BRELLAN_APP_GROUP_IDENTIFIER must be defined by the build"
#endif

namespace brellan::foundation {
namespace {

std::optional<std::filesystem::path> homeFromPasswordDatabase() {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  for (;;) {
    const int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
    std::filesystem::path home(found->pw_dir);
    if (!home.is_absolute()) return std::nullopt;
    return home;
  }
}

bool isUsableIdentifier(const std::string& identifier) {
  return !identifier.empty() && identifier != "." && identifier != ".." &&
         identifier.find('/') == std::string::npos && identifier.find('\0') == std::string::npos;
}

}  // namespace

const std::string& defaultAppGroupIdentifier() {
  static const std::string identifier{BRELLAN_APP_GROUP_IDENTIFIER};
  return identifier;
}

AppGroupContainer::AppGroupContainer(std::string identifier) : identifier_(std::move(identifier)) {}

std::optional<std::filesystem::path> AppGroupContainer::url() const {
  if (!isUsableIdentifier(identifier_)) return std::nullopt;
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr) {
    std::filesystem::path base(dataHome);
    if (base.is_absolute()) return base / identifier_;
  }
  const auto home = homeFromPasswordDatabase();
  if (!home) return std::nullopt;
  return *home / ".local" / "share" / identifier_;
}

}  // namespace brellan::foundation
