#pragma once
// The row at the top of every state: the logo, the title and the badge slot.

#include "platform/ui/view/view.h"
#include "views/widget_inputs.h"

namespace brellan {

// Logo, "Brellan", a spacer, then the badges: none in systemSmall; the out-of-date badge when stale;
// otherwise "<n> need you" and "<n> working", each only for a count of at least 1.
ui::View header(const WidgetInputs& inputs);

}  // namespace brellan
