/*
 * Renames a file within its folder to a time-stamped name, looking for a free one first because a
 * rename would silently replace the file already there.
 */
#include "platform/foundation/unreadable_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>

#include "platform/foundation/file_calls.h"

namespace brellan::foundation {
namespace {

std::string utcTimeStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

}  // namespace

std::optional<std::filesystem::path> moveAsideAsUnreadable(const std::filesystem::path& file) {
  const std::string base = file.string() + ".unreadable-" + utcTimeStamp();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    struct stat info {};
    // lstat examines the name itself, so even a dangling symbolic link counts as taken. A second
    // file moved within the same second gets the suffix -1.
    if (::lstat(name.c_str(), &info) == 0) continue;
    if (fileCalls().rename(file.c_str(), name.c_str()) != 0) return std::nullopt;
    return std::filesystem::path(name);
  }
  errno = EEXIST;
  return std::nullopt;
}

}  // namespace brellan::foundation
