#pragma once
// The intent behind a session row's pin button: flips the session's pin in the snapshot file,
// records the press in the actions file for the companion app, and asks the host to redraw.

#include <future>
#include <string>
#include <string_view>

#include "platform/foundation/shared_container.h"
#include "platform/widgetkit/app_intent.h"
#include "platform/widgetkit/intent_parameter.h"

namespace brellan {

class TogglePinIntent final : public widgetkit::AppIntent {
 public:
  // "Pin session", made on first use and the same value after that.
  static const std::string& title();
  // Offered only through the widget's pin button.
  static constexpr bool isDiscoverable = false;

  // The parameter titled "Session", without a value.
  TogglePinIntent();
  // The parameter with the row's session id as its value.
  explicit TogglePinIntent(std::string sessionID);

  // On the shared background executor: togglePinnedInSnapshot, then recordPinToggle, then a
  // reload of the widget kind's timelines, whatever the first steps found. Never fails.
  // Without a container in the context no file is touched; the reload is still asked for.
  std::future<widgetkit::IntentResult> perform(const widgetkit::IntentRunContext& context) const override;

  std::string actionName() const override { return "TogglePinIntent"; }
  nlohmann::json actionValues() const override;

  widgetkit::IntentParameter<std::string> sessionID;
};

// Flips `pinned` of the first session whose id is canonically equivalent to `id` (absent counts
// as false) and writes the snapshot back, all under the store's lock. Nothing is written when
// there is no file or no match; every other field and unknown key stays as it was.
void togglePinnedInSnapshot(const foundation::SharedContainer& container, std::string_view id);

}  // namespace brellan
