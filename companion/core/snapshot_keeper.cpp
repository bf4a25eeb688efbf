/*
 * Tells whether the snapshot file still holds the bytes last written: noteChange arms a one-shot
 * timer, and takeDue, called once it is readable, compares the file with those bytes.
 */
#include "companion/core/snapshot_keeper.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>

#include "platform/foundation/whole_file.h"

namespace brellan::companion {

SnapshotKeeper::SnapshotKeeper(std::filesystem::path snapshotFile, double delaySeconds)
    : file_(std::move(snapshotFile)), delaySeconds_(delaySeconds) {
  timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
}

SnapshotKeeper::~SnapshotKeeper() {
  if (timer_ >= 0) ::close(timer_);
}

void SnapshotKeeper::noteChange() {
  if (armed_ || timer_ < 0) return;
  itimerspec once{};
  // A zero time would disarm the timer, hence the minimum; 0.2 gives 0 s and about 200000000 ns.
  const double seconds = std::max(0.001, delaySeconds_);
  once.it_value.tv_sec = static_cast<time_t>(seconds);
  once.it_value.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  armed_ = ::timerfd_settime(timer_, 0, &once, nullptr) == 0;
}

bool SnapshotKeeper::takeDue() {
  std::uint64_t expirations = 0;
  // Reading clears the expiration; otherwise the timer would stay readable.
  [[maybe_unused]] const auto ignored = ::read(timer_, &expirations, sizeof expirations);
  armed_ = false;
  if (!written_) return false;  // nothing of ours to put back
  // One byte more than ours is enough to tell a longer file.
  const auto now = foundation::readWholeFile(file_, written_->size() + 1, foundation::FinalLink::refuse);
  // A file that yields no bytes counts as changed.
  return !now || *now != *written_;
}

}  // namespace brellan::companion
