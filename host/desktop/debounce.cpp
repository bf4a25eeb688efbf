/*
 * Keeps only the earliest and latest times of a burst; the deadline is computed from both, and
 * taking it clears both.
 */
#include "host/desktop/debounce.h"

#include <algorithm>

namespace brellan::host {

void Debounce::noteEvent(double now) {
  if (!first_) first_ = now;
  last_ = std::max(now, last_.value_or(now));
}

std::optional<double> Debounce::deadline() const {
  if (!first_) return std::nullopt;
  // With quiet 0.1 and maxWait 0.5, events at 0.0 and 0.45 give min(0.55, 0.5) = 0.5.
  return std::min(*last_ + quiet_, *first_ + maxWait_);
}

bool Debounce::takeIfDue(double now) {
  const auto due = deadline();
  if (!due || now < *due) return false;
  first_.reset();
  last_.reset();
  return true;
}

}  // namespace brellan::host
