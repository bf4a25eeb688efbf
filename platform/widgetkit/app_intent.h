#pragma once
// An app intent, as widgets declare them: a value naming an action and what it acts on, which a Button
// carries (ui/view/button_action.h). Views build intents; what performs one is registered apart, in the
// widget's declaration (intent_performers.h), so a view needs nothing of what the intent touches.

#include "platform/ui/view/button_action.h"
#include "platform/widgetkit/intent_result.h"
#include "platform/widgetkit/intent_run_context.h"

namespace brellan::widgetkit {

using AppIntent = ui::ButtonAction;

}  // namespace brellan::widgetkit
