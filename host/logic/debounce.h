#pragma once
// Turns file events into reloads: the first change after a quiet spell reloads at once (the leading
// edge), and changes that come while the last reload is less than the quiet window old are gathered
// into one more reload at the window's end. A companion app that replaces the snapshot once is drawn
// at once; one that replaces it many times in a row, or a shell loop of pins, is drawn at most once
// per window. Pure bookkeeping over given times (seconds), so it can be tested without a main loop.

#include <optional>

namespace brellan::host {

class Debounce {
 public:
  // quiet: the shortest time between two reloads that file events cause.
  explicit Debounce(double quiet) : quiet_(quiet) {}

  void noteEvent(double now);
  // A reload made for another reason (a pin press's own request) also opens a window.
  void noteReload(double now);
  // When the reload is due, or nothing while no event is pending.
  std::optional<double> deadline() const;
  // True (and forgets the pending events, counting the reload) when the deadline has come.
  bool takeIfDue(double now);

 private:
  double quiet_;
  std::optional<double> pendingSince_;
  std::optional<double> lastReload_;
};

}  // namespace brellan::host
