#pragma once
// The clock the content views read at render time. The host can hold it at a moment ahead while it
// lays an entry out, to learn when a relative time would read differently; otherwise it tells the
// time of the clock it wraps (the system clock, or the one --now fixed).

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/foundation/clock.h"

namespace brellan::host {

class ProbeClock final : public foundation::Clock {
 public:
  explicit ProbeClock(std::shared_ptr<const foundation::Clock> clock) : clock_(std::move(clock)) {}

  foundation::Date now() const override {
    const double held = held_.load();
    return std::isnan(held) ? clock_->now() : foundation::Date{held};
  }

  // Holds the clock at `date` while the returned guard lives (on the main loop, one probe at a time).
  class Hold {
   public:
    Hold(const ProbeClock& clock, double date) : clock_(clock) { clock_.held_.store(date); }
    ~Hold() { clock_.held_.store(std::numeric_limits<double>::quiet_NaN()); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    const ProbeClock& clock_;
  };

 private:
  std::shared_ptr<const foundation::Clock> clock_;
  mutable std::atomic<double> held_{std::numeric_limits<double>::quiet_NaN()};
};

}  // namespace brellan::host
