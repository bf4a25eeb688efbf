/*
 * Turns a listing of a session folder into process ids. Each entry name is tested as a lock file
 * name, names that don't fit are passed over, and the pids come back in ascending order with no
 * check that they still run.
 */
#include "companion/copilot/session_liveness.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>

namespace brellan::companion {

std::optional<pid_t> lockFilePid(std::string_view fileName) {
  constexpr std::string_view prefix = "inuse.";
  constexpr std::string_view suffix = ".lock";
  // The <= demands at least one digit: "inuse..lock" has 11 characters, exactly 6 + 5, and is
  // refused.
  if (fileName.size() <= prefix.size() + suffix.size() || !fileName.starts_with(prefix) || !fileName.ends_with(suffix)) {
    return std::nullopt;
  }
  const std::string_view digits = fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
  // from_chars would take a leading minus sign, so anything but digits is refused first.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

std::vector<pid_t> lockFilePids(int sessionFolder) {
  std::vector<pid_t> pids;
  // Straight from the kernel into a buffer on the stack: no second handle, no DIR to allocate.
  alignas(dirent64) char buffer[8192];
  for (ssize_t length; (length = ::getdents64(sessionFolder, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      if (const auto pid = lockFilePid(entry->d_name)) pids.push_back(*pid);
      // Records vary in length, so each one tells where the next starts.
      at += entry->d_reclen;
    }
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

}  // namespace brellan::companion
