/*
 * Derives the deadline from two times: the oldest unanswered event and the latest reload.
 */
#include "host/logic/debounce.h"

#include <algorithm>

namespace brellan::host {

void Debounce::noteEvent(double now) {
  if (!pendingSince_) pendingSince_ = now;
}

void Debounce::noteReload(double now) { lastReload_ = std::max(now, lastReload_.value_or(now)); }

std::optional<double> Debounce::deadline() const {
  if (!pendingSince_) return std::nullopt;
  if (!lastReload_) return *pendingSince_;
  // With quiet 2 and a reload at 10, an event at 11 is due at 12, one at 15 at once.
  return std::max(*pendingSince_, *lastReload_ + quiet_);
}

bool Debounce::takeIfDue(double now) {
  const auto due = deadline();
  if (!due || now < *due) return false;
  pendingSince_.reset();
  noteReload(now);
  return true;
}

}  // namespace brellan::host
