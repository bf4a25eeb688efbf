/*
 * Tells when the snapshot file is no longer the one recorded by written(). A report to
 * noteChange() starts a one-shot timer, and reports during that wait add nothing to it. After the
 * timer expires, takeDue() compares the file with the record and clears armed_, without which no
 * later report could start the timer again.
 */
#include "companion/snapshot_keeper.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>

namespace brellan::companion {

SnapshotKeeper::SnapshotKeeper(std::filesystem::path snapshotFile, double delaySeconds)
    : file_(std::move(snapshotFile)), delaySeconds_(delaySeconds) {
  timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
}

SnapshotKeeper::~SnapshotKeeper() {
  if (timer_ >= 0) ::close(timer_);
}

std::optional<SnapshotKeeper::Identity> SnapshotKeeper::identityNow() const {
  struct stat status {};
  if (::lstat(file_.c_str(), &status) != 0) return std::nullopt;
  return Identity{status.st_dev, status.st_ino, status.st_size, status.st_ctim};
}

void SnapshotKeeper::written() { written_ = identityNow(); }

void SnapshotKeeper::noteChange() {
  if (armed_ || timer_ < 0) return;
  itimerspec once{};
  // A zero it_value would disarm the timer, hence the floor of 1 ms; 0.25 becomes 0 s and
  // 250000000 ns.
  const double seconds = std::max(0.001, delaySeconds_);
  once.it_value.tv_sec = static_cast<time_t>(seconds);
  once.it_value.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  armed_ = ::timerfd_settime(timer_, 0, &once, nullptr) == 0;
}

bool SnapshotKeeper::takeDue() {
  std::uint64_t expirations = 0;
  // The timer is non-blocking, so an early call returns at once.
  [[maybe_unused]] const auto ignored = ::read(timer_, &expirations, sizeof expirations);
  armed_ = false;
  if (!written_) return false;  // nothing of ours to put back
  const auto now = identityNow();
  return !now || now->device != written_->device || now->inode != written_->inode || now->size != written_->size ||
         now->changed.tv_sec != written_->changed.tv_sec || now->changed.tv_nsec != written_->changed.tv_nsec;
}

}  // namespace brellan::companion
