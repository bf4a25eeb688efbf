#include "tests/reliability/pin_press.h"

#include <memory>

#include "intents/toggle_pin_intent.h"
#include "platform/foundation/shared_container.h"

namespace brellan::reliability {

void pressPin(const std::filesystem::path& container, const std::string& sessionID) {
  const TogglePinIntent intent(sessionID);
  intent.perform(widgetkit::IntentRunContext{std::make_shared<foundation::FixedContainer>(container)}).get();
}

}  // namespace brellan::reliability
