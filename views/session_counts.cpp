/*
 * Counts sessions by status with a full pass on each call. Idle sessions fall under neither count,
 * so the two need not add up to the number of sessions; an empty snapshot gives 0.
 */
#include "views/session_counts.h"

#include <algorithm>

namespace brellan {
namespace {

int countWithStatus(const WidgetSnapshot& snapshot, SessionStatus::Kind status) {
  return static_cast<int>(std::count_if(snapshot.sessions.begin(), snapshot.sessions.end(),
                                        [status](const WidgetSnapshot::Session& s) { return s.status == status; }));
}

}  // namespace

int needsInputCount(const WidgetSnapshot& snapshot) { return countWithStatus(snapshot, SessionStatus::needsInput); }
int workingCount(const WidgetSnapshot& snapshot) { return countWithStatus(snapshot, SessionStatus::working); }

}  // namespace brellan
