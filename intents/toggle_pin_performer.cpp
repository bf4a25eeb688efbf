#include "intents/toggle_pin_performer.h"

#include <functional>
#include <exception>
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

widgetkit::IntentNote escapedNote(std::string_view what) {
  return {"the press may not have been recorded: " + std::string(what), true};
}

std::vector<widgetkit::IntentNote> pressNotes(std::string_view id, const FileChange& toggled,
                                              const FileChange& recorded) {
  std::vector<widgetkit::IntentNote> notes;
  // One cause (no container, no folder, the lock) is told once, for the press.
  const bool sameCause = toggled.failed() && toggled == recorded;
  if (!toggled && !sameCause) {
    notes.push_back({toggled.failed() ? "the pin in the snapshot was not flipped: " + describe(toggled)
                                      : "no session with the id " + quoted(id) + " is in the snapshot",
                     false});
  }
  if (!recorded) notes.push_back({"the press was not recorded: " + describe(recorded), true});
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
    // The run's edge: whatever escapes the transaction (memory, a path the library refuses) is a press that
    // may not have been recorded, and is told as one, never taken for a recorded press.
    std::optional<std::string> escaped;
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
    } catch (const std::exception& failure) {
      escaped = failure.what();
    } catch (...) {
      escaped = "an unknown failure";
    }
    if (escaped && note) note(escapedNote(*escaped));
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
