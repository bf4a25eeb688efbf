#pragma once
// What the host hands to an intent it runs. The view that builds an intent knows only its own
// values (a session id); where the shared files are is the host's knowledge.

#include <memory>

#include "platform/foundation/shared_container.h"

namespace brellan::widgetkit {

struct IntentRunContext {
  std::shared_ptr<const foundation::SharedContainer> container;
};

}  // namespace brellan::widgetkit
