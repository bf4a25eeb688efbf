#include "intents/toggle_pin_intent.h"

#include <memory>
#include <optional>
#include <utility>

#include "extension/widget_kind.h"
#include "intents/canonical_match.h"
#include "platform/widgetkit/background_executor.h"
#include "platform/widgetkit/widget_center.h"
#include "store/actions_file.h"
#include "store/snapshot_store.h"

namespace brellan {

const std::string& TogglePinIntent::title() {
  static const std::string made{"Pin session"};
  return made;
}

TogglePinIntent::TogglePinIntent() : sessionID("Session") {}

TogglePinIntent::TogglePinIntent(std::string id) : TogglePinIntent() { sessionID.setValue(std::move(id)); }

nlohmann::json TogglePinIntent::actionValues() const {
  nlohmann::json values = nlohmann::json::object();
  values["sessionID"] = sessionID.value() ? nlohmann::json(*sessionID.value()) : nlohmann::json(nullptr);
  return values;
}

void togglePinnedInSnapshot(const foundation::SharedContainer& container, std::string_view id) {
  const CanonicalID wanted(id);
  updateSnapshot(container, [&wanted](WidgetSnapshot& snapshot) {
    for (auto& session : snapshot.sessions) {
      if (!wanted.matches(session.id)) continue;
      session.pinned = !session.pinned.value_or(false);
      return true;
    }
    return false;
  });
}

std::future<widgetkit::IntentResult> TogglePinIntent::perform(const widgetkit::IntentRunContext& context) const {
  auto done = std::make_shared<std::promise<widgetkit::IntentResult>>();
  auto result = done->get_future();
  // The run owns copies: the intent value and the context may be gone before it starts.
  std::optional<std::string> id = sessionID.value();
  std::shared_ptr<const foundation::SharedContainer> container = context.container;
  widgetkit::BackgroundExecutor::shared().submit([done, id = std::move(id), container = std::move(container)] {
    try {
      if (id && container) {
        togglePinnedInSnapshot(*container, *id);
        recordPinToggle(*container, *id);
      }
      widgetkit::WidgetCenter::shared().reloadTimelines(widgetKind);
    } catch (...) {
      // Failures are absorbed: the press reports nothing.
    }
    done->set_value(widgetkit::IntentResult::result());
  });
  return result;
}

}  // namespace brellan
