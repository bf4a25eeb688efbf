/*
 * Maps a container path to a lock file name and keeps an exclusive flock on that file while the
 * RunLock lives. take() ends with a descriptor that holds the lock, with -1 when no lock could be
 * set up, or with nullopt when another holder has it.
 */
#include "companion/core/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/foundation/private_folder.h"

namespace brellan::companion {
namespace {

// A stable name per shared folder (FNV-1a of its path): the path itself may be long or odd.
std::string lockFileName(const std::filesystem::path& container) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char byte : container.lexically_normal().string()) {
    hash = (hash ^ byte) * 1099511628211ull;
  }
  char name[40];
  std::snprintf(name, sizeof name, "run-%016llx.lock", static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

std::optional<RunLock> RunLock::take(const std::filesystem::path& folder, const std::filesystem::path& container) {
  if (folder.empty()) return RunLock(-1);
  foundation::createPrivateFolders(folder);
  const int fd = ::open((folder / lockFileName(container)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return RunLock(-1);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before close(), which may change errno.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    if (held) return std::nullopt;
    return RunLock(-1);
  }
  return RunLock(fd);
}

RunLock::~RunLock() {
  // Closing the descriptor releases the flock; a moved-from or lockless object holds -1.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace brellan::companion
