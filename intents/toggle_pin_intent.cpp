/*
 * Turns a session id into the named action values from which the performer rebuilds the intent.
 */
#include "intents/toggle_pin_intent.h"

#include <utility>

namespace brellan {

const std::string& TogglePinIntent::title() {
  static const std::string made{"Pin session"};
  return made;
}

TogglePinIntent::TogglePinIntent() : sessionID("Session") {}

TogglePinIntent::TogglePinIntent(std::string id) : TogglePinIntent() { sessionID.setValue(std::move(id)); }

// withTogglePin compares this key literally; renamed only here, a press would just reload.
ui::ActionValues TogglePinIntent::actionValues() const { return {{"sessionID", sessionID.value()}}; }

}  // namespace brellan
