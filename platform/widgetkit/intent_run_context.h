#pragma once
// What the host hands to an intent it runs. The view that builds an intent knows only its own values (a
// session id); where the shared files are is the host's knowledge.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/shared_container.h"

namespace brellan::widgetkit {

// One thing that went wrong in a run, in one line. The intent's result does not change with it.
struct IntentNote {
  std::string line;
  bool dropped = false;  // the run's effect was lost (for a pin press: the press was not recorded)
};

struct IntentRunContext {
  std::shared_ptr<const foundation::SharedContainer> container;
  // Told of each note, on the thread that runs the intent; none told when empty.
  std::function<void(const IntentNote&)> note = {};
};

}  // namespace brellan::widgetkit
