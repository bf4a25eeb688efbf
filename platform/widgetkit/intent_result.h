#pragma once
// The empty result of an app intent (ui/view/app_intent.h).

#include "platform/ui/view/app_intent.h"

namespace brellan::widgetkit {

using ui::IntentResult;

}  // namespace brellan::widgetkit
