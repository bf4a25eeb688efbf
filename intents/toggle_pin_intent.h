#pragma once
// The intent behind a session row's pin button, as the views build it: a value naming the session whose
// pin flips. What performs it (the store's files) is intents/toggle_pin_performer.h.

#include <string>

#include "platform/widgetkit/app_intent.h"
#include "platform/widgetkit/intent_parameter.h"

namespace brellan {

class TogglePinIntent final : public widgetkit::AppIntent {
 public:
  // "Pin session", made on first use and the same value after that.
  static const std::string& title();
  // Offered only through the widget's pin button.
  static constexpr bool isDiscoverable = false;
  static constexpr const char* name = "TogglePinIntent";

  // The parameter titled "Session", without a value.
  TogglePinIntent();
  // The parameter with the row's session id as its value.
  explicit TogglePinIntent(std::string sessionID);

  std::string actionName() const override { return name; }
  ui::ActionValues actionValues() const override;

  widgetkit::IntentParameter<std::string> sessionID;
};

}  // namespace brellan
