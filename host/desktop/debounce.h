#pragma once
// Coalesces a burst of file events into one reload. A companion app that replaces the snapshot
// and then the actions file, or a shell loop of pins, makes one redraw instead of many.
// Pure bookkeeping over given times (seconds), so it can be tested without a main loop.

#include <optional>

namespace brellan::host {

class Debounce {
 public:
  // quiet: how long the folder must stay still; maxWait: the longest a burst may defer the reload.
  Debounce(double quiet, double maxWait) : quiet_(quiet), maxWait_(maxWait) {}

  void noteEvent(double now);
  // When the reload is due, or nothing while no event is pending.
  std::optional<double> deadline() const;
  // True (and forgets the burst) when the deadline has come.
  bool takeIfDue(double now);

 private:
  double quiet_;
  double maxWait_;
  std::optional<double> first_;
  std::optional<double> last_;
};

}  // namespace brellan::host
