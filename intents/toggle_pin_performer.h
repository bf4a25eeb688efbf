#pragma once
// What performs the pin button's intent: flips the session's pin in the snapshot file, records the press
// in the actions file for the companion app, and asks the host to redraw. The widget's declaration
// registers it (withTogglePin); the views only build the intent's value (toggle_pin_intent.h).

#include <future>
#include <string_view>
#include <vector>

#include "intents/toggle_pin_intent.h"
#include "platform/foundation/shared_container.h"
#include "platform/widgetkit/intent_performers.h"
#include "platform/widgetkit/intent_run_context.h"
#include "store/file_change.h"

namespace brellan {

// On the shared background executor: togglePinnedInSnapshot, then recordPinToggle, then a reload of the
// widget kind's timelines, whatever the first steps found. Never fails. The two changes are one
// transaction (pressPinTransaction), whose renames come before the reload and whose folder sync overlaps
// the redraw. Without a container in the context no file is touched; the reload is still asked for.
// The context's note hears of each failure (pressNotes), and of a failure that escaped the run
// (escapedNote); the result is the same either way.
std::future<widgetkit::IntentResult> performTogglePin(const TogglePinIntent& intent,
                                                      const widgetkit::IntentRunContext& context);

// The performers with the pin intent's added.
widgetkit::IntentPerformers withTogglePin(const widgetkit::IntentPerformers& performers);

// Flips `pinned` of the first session whose id is canonically equivalent to `id` (absent counts
// as false) and writes the snapshot back, all under the store's lock. Nothing is written when
// there is no file (snapshotMissing) or no match (nothingToChange); every other field and unknown
// key stays as it was.
FileChange togglePinnedInSnapshot(const foundation::SharedContainer& container, std::string_view id);

// What a run tells the context's note about a press on `id`: one line per failure of the two
// steps, the press's own marked as dropped. None when both were done. This is where the outcomes
// are put in words.
std::vector<widgetkit::IntentNote> pressNotes(std::string_view id, const FileChange& toggled, const FileChange& recorded);

// What a run tells when a failure escaped the transaction (`what`): marked as dropped, since
// whether the press was recorded is not known.
widgetkit::IntentNote escapedNote(std::string_view what);

}  // namespace brellan
