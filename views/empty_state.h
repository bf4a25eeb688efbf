#pragma once
// What the family layouts show for a snapshot without sessions: the moon and "No active sessions".

#include <vector>

#include "platform/ui/view/view.h"

namespace brellan {

// The two children; the caller stacks them, centred, with spacing 3.
std::vector<ui::View> emptyState();

}  // namespace brellan
