#pragma once
// What a Button carries (the toolkit's App Intents integration, `Button(intent:label:)`): an app intent,
// an action the host runs off the main thread when the button is activated. The toolkit only describes
// it (the tree dump, the hit regions); the host runs it with what it knows, the shared container.

#include <functional>
#include <future>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/shared_container.h"

namespace brellan::ui {

// The empty result of an app intent: no value, no dialog, no view.
struct IntentResult {
  static IntentResult result() { return {}; }
};

// One thing that went wrong in a run, in one line. The intent's result does not change with it.
struct IntentNote {
  std::string line;
  bool dropped = false;  // the run's effect was lost (for a pin press: the press was not recorded)
};

// What the host hands to an intent it runs. The view that builds an intent knows only its own values (a
// session id); where the shared files are is the host's knowledge.
struct IntentRunContext {
  std::shared_ptr<const foundation::SharedContainer> container;
  // Told of each note, on the thread that runs the intent; none told when empty.
  std::function<void(const IntentNote&)> note = {};
};

class AppIntent {
 public:
  virtual ~AppIntent() = default;
  // The intent's type name, for example "TogglePinIntent".
  virtual std::string actionName() const = 0;
  // The intent's values as a JSON object, for example {"sessionID": "1"}.
  virtual nlohmann::json actionValues() const = 0;
  // Starts the intent's work and returns at once; the future is ready when the work is done.
  // An intent never fails: its future always holds a result.
  virtual std::future<IntentResult> perform(const IntentRunContext& context) const = 0;
};

}  // namespace brellan::ui
