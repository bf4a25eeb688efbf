#pragma once
// A single one-shot timer to a wall-clock moment. Timeline dates are wall-clock dates, so the timer
// runs on CLOCK_REALTIME with an absolute deadline: it still fires on time after a suspend or a
// clock change, where a monotonic timeout would come late. Between deadlines it costs no wake-up.

#include <functional>

namespace brellan::host {

class WallClockTimer {
 public:
  explicit WallClockTimer(std::function<void()> onFire);
  ~WallClockTimer();
  WallClockTimer(const WallClockTimer&) = delete;
  WallClockTimer& operator=(const WallClockTimer&) = delete;

  // Fires once, `delaySeconds` from now (at once when not positive); replaces any earlier arming.
  void armAfter(double delaySeconds);
  void disarm();

 private:
  static int dispatch(int fd, unsigned condition, void* self);

  std::function<void()> onFire_;
  int fd_ = -1;
  unsigned sourceId_ = 0;
};

}  // namespace brellan::host
