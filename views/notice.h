#pragma once
// The content of the two notice states ("Allow access", "Not running"): the header, then the icon, the
// title and the message standing in the middle of the space below it.

#include <string>
#include <vector>

#include "platform/ui/view/view.h"
#include "views/widget_inputs.h"

namespace brellan {

// The children of the outer stack, in order. Title and message are shown verbatim.
std::vector<ui::View> notice(const WidgetInputs& inputs, const std::string& icon, const std::string& title,
                             const std::string& message);

}  // namespace brellan
