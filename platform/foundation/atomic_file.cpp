#include "platform/foundation/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/file_calls.h"

namespace brellan::foundation {
namespace {

std::optional<std::string> randomSuffix() {
  std::array<std::uint8_t, 12> random{};
  std::size_t filled = 0;
  while (filled < random.size()) {
    const ssize_t count = getrandom(random.data() + filled, random.size() - filled, 0);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(count);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string suffix;
  for (const std::uint8_t byte : random) {
    suffix += digits[byte >> 4];
    suffix += digits[byte & 0xF];
  }
  return suffix;
}

bool writeAll(const FileCalls& calls, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = calls.write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count == 0) errno = EIO;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

void syncFolder(const FileCalls& calls, const std::filesystem::path& folder) {
  const int fd = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  calls.fsync(fd);
  calls.close(fd);
}

}  // namespace

bool replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  const FileCalls& calls = fileCalls();
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";

  std::filesystem::path temporary;
  int fd = -1;
  // A clash of random names is next to impossible; a few attempts cover it.
  for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
    const auto suffix = randomSuffix();
    if (!suffix) return false;
    temporary = folder / ("." + target.filename().string() + "." + *suffix + ".tmp");
    fd = calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  const bool written = writeAll(calls, fd, bytes) && calls.fsync(fd) == 0;
  const bool closed = calls.close(fd) == 0;
  if (!written || !closed || calls.rename(temporary.c_str(), target.c_str()) != 0) {
    // The caller reports the failed call's errno, not the clean-up's.
    const int error = errno;
    calls.unlink(temporary.c_str());
    errno = error;
    return false;
  }
  syncFolder(calls, folder);
  return true;
}

}  // namespace brellan::foundation
