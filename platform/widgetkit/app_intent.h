#pragma once
// An app intent, as widgets declare them: the toolkit's, since a Button carries one (ui/view/app_intent.h).

#include "platform/ui/view/app_intent.h"
#include "platform/widgetkit/intent_result.h"
#include "platform/widgetkit/intent_run_context.h"

namespace brellan::widgetkit {

using ui::AppIntent;

}  // namespace brellan::widgetkit
