#pragma once
// An app intent: an action the host runs off the main thread when a button carrying it is activated.
// It is a ui::ButtonAction so that a toolkit Button can carry it.

#include <future>

#include "platform/ui/view/button_action.h"
#include "platform/widgetkit/intent_result.h"
#include "platform/widgetkit/intent_run_context.h"

namespace brellan::widgetkit {

class AppIntent : public ui::ButtonAction {
 public:
  // Starts the intent's work and returns at once; the future is ready when the work is done.
  // An intent never fails: its future always holds a result.
  virtual std::future<IntentResult> perform(const IntentRunContext& context) const = 0;
};

}  // namespace brellan::widgetkit
