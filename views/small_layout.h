#pragma once
// The systemSmall content: the header, then at the bottom one big number with its label and the first
// session's title (or the empty state).

#include <vector>

#include "platform/ui/view/view.h"
#include "views/widget_inputs.h"

namespace brellan {

// The children of the outer stack, in order.
std::vector<ui::View> smallLayout(const WidgetInputs& inputs);

}  // namespace brellan
