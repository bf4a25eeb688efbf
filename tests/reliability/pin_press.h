#pragma once
// One pin press as the widget makes it, run to its end.

#include <string_view>

#include "platform/foundation/shared_container.h"

namespace brellan::reliability {

void pressPin(const foundation::SharedContainer& container, std::string_view sessionID);

}  // namespace brellan::reliability
