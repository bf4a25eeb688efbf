/*
 * Stages new content in a hidden file beside the target and moves it into place with a single
 * rename. A StagedReplacement passes through write, sync and commit in that order; whether its
 * descriptor is open, whether it is synced and whether it is pending record how far it got, and
 * the destructor cleans up from that state. stage joins the first two steps, while
 * replaceFileAtomically runs them all and then syncs the folder. Failures travel through errno, so
 * clean-up must not overwrite it.
 */
#include "platform/foundation/atomic_file.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/file_calls.h"

namespace brellan::foundation {
namespace {

// Twelve random bytes become 24 hex digits. getrandom may be interrupted or return fewer bytes
// than asked, so the loop resumes at `filled`.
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
    // High half first, so the byte 0x3A adds "3a".
    suffix += digits[byte >> 4];
    suffix += digits[byte & 0xF];
  }
  return suffix;
}

// A write may take only part of the bytes, so the rest is offered again until none is left. Empty
// input succeeds without a call.
bool writeAll(const FileCalls& calls, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = calls.write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so the caller would otherwise report a stale one.
    if (count == 0) errno = EIO;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// A bare file name has no parent path and would give an empty folder, which cannot be opened for
// syncing.
std::filesystem::path folderOf(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : ".";
}

}  // namespace

std::optional<StagedReplacement> StagedReplacement::write(const std::filesystem::path& target, std::string_view bytes) {
  const FileCalls& calls = fileCalls();
  const std::filesystem::path folder = folderOf(target);

  std::filesystem::path temporary;
  int fd = -1;
  // A clash of random names is next to impossible; a few attempts cover it.
  for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
    const auto suffix = randomSuffix();
    if (!suffix) return std::nullopt;
    // It must share the target's folder because rename cannot cross file systems. For "a.json" the
    // name is ".a.json.", the 24 digits, then ".tmp".
    temporary = folder / ("." + target.filename().string() + "." + *suffix + ".tmp");
    fd = calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return std::nullopt;
  }
  if (fd < 0) return std::nullopt;

  if (!writeAll(calls, fd, bytes)) {
    // The caller reports the failed call's errno, not the clean-up's.
    const int error = errno;
    calls.close(fd);
    calls.unlink(temporary.c_str());
    errno = error;
    return std::nullopt;
  }
  return StagedReplacement(std::move(temporary), target, fd);
}

std::optional<StagedReplacement> StagedReplacement::stage(const std::filesystem::path& target, std::string_view bytes) {
  auto written = write(target, bytes);
  if (!written || !written->sync()) return std::nullopt;  // a failed sync's file goes with `written`
  return written;
}

StagedReplacement::StagedReplacement(std::filesystem::path temporary, std::filesystem::path target, int fd)
    : temporary_(std::move(temporary)), target_(std::move(target)), fd_(fd) {}

// The moved-from object keeps neither descriptor nor pending flag, so its destructor cannot close
// the file or unlink it under the new owner.
StagedReplacement::StagedReplacement(StagedReplacement&& other) noexcept
    : temporary_(std::move(other.temporary_)),
      target_(std::move(other.target_)),
      fd_(std::exchange(other.fd_, -1)),
      synced_(other.synced_),
      pending_(std::exchange(other.pending_, false)) {}

StagedReplacement::~StagedReplacement() {
  const int error = errno;
  if (fd_ >= 0) fileCalls().close(fd_);
  if (pending_) fileCalls().unlink(temporary_.c_str());
  errno = error;
}

bool StagedReplacement::sync() {
  if (fd_ < 0) {
    if (!synced_) errno = EIO;  // its sync failed before: never tried again
    return synced_;
  }
  const FileCalls& calls = fileCalls();
  const bool flushed = calls.fsync(fd_) == 0;
  int error = errno;
  // The descriptor is given up before the result is known, so neither a second sync nor the
  // destructor can close that number again. If fsync failed, its errno outranks the one from
  // close.
  const bool closed = calls.close(std::exchange(fd_, -1)) == 0;
  if (flushed && !closed) error = errno;
  synced_ = flushed && closed;
  errno = error;
  return synced_;
}

bool StagedReplacement::setMode(unsigned mode) {
  return pending_ && ::chmod(temporary_.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool StagedReplacement::commit() {
  if (!synced_) {
    errno = EIO;
    return false;  // never renamed unsynced: the destructor removes it
  }
  if (fileCalls().rename(temporary_.c_str(), target_.c_str()) != 0) return false;  // the destructor removes it
  // The temporary name no longer exists after the rename, so the destructor has nothing to unlink
  // and setMode now returns false.
  pending_ = false;
  return true;
}

void syncFolder(const std::filesystem::path& folder) {
  const FileCalls& calls = fileCalls();
  const int fd = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  calls.fsync(fd);
  calls.close(fd);
}

bool replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  auto staged = StagedReplacement::stage(target, bytes);
  if (!staged || !staged->commit()) return false;
  syncFolder(folderOf(target));
  return true;
}

}  // namespace brellan::foundation
