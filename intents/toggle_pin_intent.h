#pragma once
// The intent behind a session row's pin button: flips the session's pin in the snapshot file,
// records the press in the actions file for the companion app, and asks the host to redraw.

#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/shared_container.h"
#include "platform/widgetkit/app_intent.h"
#include "platform/widgetkit/intent_parameter.h"
#include "platform/widgetkit/intent_run_context.h"
#include "store/file_change.h"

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
  // reload of the widget kind's timelines, whatever the first steps found. Never fails. The two
  // changes are one transaction (pressPinTransaction), whose renames come before the reload and
  // whose folder sync overlaps the redraw.
  // Without a container in the context no file is touched; the reload is still asked for.
  // The context's note hears of each failure (pressNotes); the result is the same either way.
  std::future<widgetkit::IntentResult> perform(const widgetkit::IntentRunContext& context) const override;

  std::string actionName() const override { return "TogglePinIntent"; }
  nlohmann::json actionValues() const override;

  widgetkit::IntentParameter<std::string> sessionID;
};

// Flips `pinned` of the first session whose id is canonically equivalent to `id` (absent counts
// as false) and writes the snapshot back, all under the store's lock. Nothing is written when
// there is no file or no match (not done, with no problem); every other field and unknown key
// stays as it was.
FileChange togglePinnedInSnapshot(const foundation::SharedContainer& container, std::string_view id);

// What a run tells the context's note about a press on `id`: one line per failure of the two
// steps, the press's own marked as dropped. None when both were done.
std::vector<widgetkit::IntentNote> pressNotes(std::string_view id, const FileChange& toggled, const FileChange& recorded);

}  // namespace brellan
