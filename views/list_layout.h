#pragma once
// The content of the medium, large and extra-large families: the header, then up to `limit` session rows
// in stored order at the top (or the empty state in the middle). Rows that do not fit wholly under the
// header are left out; one "+N more" line counts them with the sessions past the limit, and a row gives
// up its place for that line when the line would not fit after it.

#include <cstddef>
#include <vector>

#include "platform/ui/view/view.h"
#include "views/widget_inputs.h"

namespace brellan {

// The children of the outer stack, in order.
std::vector<ui::View> listLayout(const WidgetInputs& inputs, std::size_t limit);

}  // namespace brellan
