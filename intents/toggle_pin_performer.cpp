#include "intents/toggle_pin_performer.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "model/widget_kind.h"
#include "intents/canonical_match.h"
#include "platform/widgetkit/background_executor.h"
#include "platform/widgetkit/widget_center.h"
#include "store/actions_file.h"
#include "store/pin_press_transaction.h"
#include "store/snapshot_store.h"

namespace brellan {
namespace {

std::string quoted(std::string_view id) {
  return nlohmann::json(std::string(id)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::vector<widgetkit::IntentNote> pressNotes(std::string_view id, const FileChange& toggled,
                                              const FileChange& recorded) {
  std::vector<widgetkit::IntentNote> notes;
  // One cause (no container, no folder) is told once, for the press.
  const bool sameCause = !toggled.problem.empty() && !recorded && toggled.problem == recorded.problem;
  if (!toggled && !sameCause) {
    notes.push_back({toggled.problem.empty() ? "no session with the id " + quoted(id) + " is in the snapshot"
                                             : "the pin in the snapshot was not flipped: " + toggled.problem,
                     false});
  }
  if (!recorded) notes.push_back({"the press was not recorded: " + recorded.problem, true});
  return notes;
}

namespace {

// The pin flip of the first session whose id is canonically equivalent to `id`.
std::function<bool(WidgetSnapshot&)> flipFirstMatch(std::string_view id) {
  return [wanted = CanonicalID(id)](WidgetSnapshot& snapshot) {
    for (auto& session : snapshot.sessions) {
      if (!wanted.matches(session.id)) continue;
      session.pinned = !session.pinned.value_or(false);
      return true;
    }
    return false;
  };
}

}  // namespace

FileChange togglePinnedInSnapshot(const foundation::SharedContainer& container, std::string_view id) {
  return updateSnapshot(container, flipFirstMatch(id));
}

std::future<widgetkit::IntentResult> performTogglePin(const TogglePinIntent& intent,
                                                      const widgetkit::IntentRunContext& context) {
  auto done = std::make_shared<std::promise<widgetkit::IntentResult>>();
  auto result = done->get_future();
  // The run owns copies: the intent value and the context may be gone before it starts.
  std::optional<std::string> id = intent.sessionID.value();
  std::shared_ptr<const foundation::SharedContainer> container = context.container;
  widgetkit::BackgroundExecutor::shared().submit([done, id = std::move(id), container = std::move(container),
                                                  note = context.note] {
    try {
      const auto reload = [] { widgetkit::WidgetCenter::shared().reloadTimelines(widgetKind); };
      if (id && container) {
        const PinPressOutcome press = pressPinTransaction(*container, flipFirstMatch(*id), *id, reload);
        if (note) {
          for (const auto& each : pressNotes(*id, press.toggled, press.recorded)) note(each);
        }
      } else {
        reload();
      }
    } catch (...) {
      // Failures are absorbed: the press reports nothing.
    }
    done->set_value(widgetkit::IntentResult::result());
  });
  return result;
}

widgetkit::IntentPerformers withTogglePin(const widgetkit::IntentPerformers& performers) {
  return performers.add(TogglePinIntent::name, [](const widgetkit::AppIntent& pressed, const widgetkit::IntentRunContext& context) {
    // The pressed intent is known by its name and values alone: the same value is made again here.
    TogglePinIntent intent;
    for (const auto& [name, value] : pressed.actionValues()) {
      if (name == "sessionID" && value) intent.sessionID.setValue(*value);
    }
    return performTogglePin(intent, context);
  });
}

}  // namespace brellan
