/*
 * Resolves folders from the environment first and falls back step by step: an XDG variable, then
 * HOME, then the password database. A relative or empty value counts as unset.
 */
#include "platform/foundation/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace brellan::foundation {
namespace {

std::optional<std::filesystem::path> homeFromPasswordDatabase() {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no size to suggest; 16384 is then the starting size.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  for (;;) {
    const int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry's strings did not fit. The buffer doubles, 16384 to 32768 and so on,
    // and the search gives up once 1 MiB is too small.
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
    // pw_dir points into buffer, so the path takes its own copy before returning.
    std::filesystem::path home(found->pw_dir);
    if (!home.is_absolute()) return std::nullopt;
    return home;
  }
}

}  // namespace

std::optional<std::filesystem::path> homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr) {
    std::filesystem::path fromEnvironment(home);
    if (fromEnvironment.is_absolute()) return fromEnvironment;
  }
  return homeFromPasswordDatabase();
}

std::optional<std::filesystem::path> xdgBaseFolder(const char* variable, const char* belowHome) {
  if (const char* value = std::getenv(variable); value != nullptr) {
    std::filesystem::path base(value);
    if (base.is_absolute()) return base;
  }
  const auto home = homeFolder();
  if (!home) return std::nullopt;
  return *home / belowHome;
}

}  // namespace brellan::foundation
