#pragma once
// The empty result of an app intent: no value, no dialog, no view.

namespace brellan::widgetkit {

struct IntentResult {
  static IntentResult result() { return {}; }
};

}  // namespace brellan::widgetkit
