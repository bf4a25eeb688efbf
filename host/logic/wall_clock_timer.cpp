/*
 * Runs a callback from the GLib main loop when the wall clock reaches a set moment. armAfter turns
 * a delay into an absolute time on a timerfd, and dispatch calls back once that descriptor becomes
 * readable. If the descriptor could not be created, arming and disarming do nothing.
 */
#include "host/logic/wall_clock_timer.h"

#include <glib-unix.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>

namespace brellan::host {

WallClockTimer::WallClockTimer(std::function<void()> onFire) : onFire_(std::move(onFire)) {
  fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ >= 0) {
    sourceId_ = g_unix_fd_add(fd_, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&WallClockTimer::dispatch), this);
  }
}

WallClockTimer::~WallClockTimer() {
  // The source goes first, as it watches the descriptor and holds a plain pointer to this object.
  if (sourceId_ != 0) g_source_remove(sourceId_);
  if (fd_ >= 0) close(fd_);
}

void WallClockTimer::armAfter(double delaySeconds) {
  if (fd_ < 0) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Never arm zero: that would disarm the timer instead of firing it.
  const double delay = delaySeconds > 0 ? delaySeconds : 1e-6;
  const double whole = std::floor(delay);
  std::int64_t seconds = now.tv_sec + static_cast<std::int64_t>(whole);
  std::int64_t nanoseconds = now.tv_nsec + static_cast<std::int64_t>(std::ceil((delay - whole) * 1e9));
  // One carry is enough, as the sum stays below two seconds: 700,000,000 + 500,000,000 becomes one
  // second and 200,000,000.
  if (nanoseconds >= 1'000'000'000) {
    seconds += 1;
    nanoseconds -= 1'000'000'000;
  }
  itimerspec timerSetting{};
  timerSetting.it_value.tv_sec = static_cast<time_t>(seconds);
  timerSetting.it_value.tv_nsec = static_cast<long>(nanoseconds);
  timerfd_settime(fd_, TFD_TIMER_ABSTIME, &timerSetting, nullptr);
}

void WallClockTimer::disarm() {
  if (fd_ < 0) return;
  itimerspec timerSetting{};
  timerfd_settime(fd_, 0, &timerSetting, nullptr);
}

int WallClockTimer::dispatch(int fd, unsigned /*condition*/, void* self) {
  std::uint64_t expirations = 0;
  // Reading resets the count; otherwise the descriptor would stay readable and dispatch would run
  // again and again.
  if (read(fd, &expirations, sizeof expirations) == sizeof expirations && expirations > 0) {
    static_cast<WallClockTimer*>(self)->onFire_();
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace brellan::host
