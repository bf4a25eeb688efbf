#pragma once
// What the running host lends a widget: the clock and the shared container it was started with
// (the command line's --now, --container and --no-container choose them). The host makes the
// widget's timeline provider from these, as the platform makes a provider inside its own process.

#include <memory>

#include "platform/foundation/clock.h"
#include "platform/foundation/shared_container.h"

namespace brellan::widgetkit {

struct HostServices {
  std::shared_ptr<const foundation::Clock> clock;
  std::shared_ptr<const foundation::SharedContainer> container;
};

}  // namespace brellan::widgetkit
