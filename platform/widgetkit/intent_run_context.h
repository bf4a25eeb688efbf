#pragma once
// What the host hands to an intent it runs (ui/view/app_intent.h).

#include "platform/ui/view/app_intent.h"

namespace brellan::widgetkit {

using ui::IntentNote;
using ui::IntentRunContext;

}  // namespace brellan::widgetkit
