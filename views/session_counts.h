#pragma once
// The two session counts the header and the small layout show.

#include "model/widget_snapshot.h"

namespace brellan {

// Sessions whose status is needsInput.
int needsInputCount(const WidgetSnapshot& snapshot);
// Sessions whose status is working.
int workingCount(const WidgetSnapshot& snapshot);

}  // namespace brellan
