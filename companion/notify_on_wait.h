#pragma once
// What `brellan-companion run` does with each snapshot it writes: one desktop notification for each
// session that has just started waiting for the user, unless the user turned them off.

#include <functional>
#include <vector>

#include "model/widget_snapshot.h"

namespace brellan::companion {

using WrittenSessions = std::function<void(const std::vector<WidgetSnapshot::Session>&)>;

// Empty when notifications are off: `--no-notify` (`optedOut`), or `[notifications] enabled=false` in
// the companion's settings file. A problem with the file is said in one line on stderr.
WrittenSessions notifyOnWait(bool optedOut);

}  // namespace brellan::companion
