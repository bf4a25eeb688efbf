#pragma once
// Applying the widget's pin presses (the actions file's "togglePin" list) to the pin state.

#include "companion/pin_state.h"
#include "model/widget_actions.h"

namespace brellan::companion {

// The companion's own key in the actions file: the drain generation that last cleared the list.
inline constexpr const char* drainGenerationKey = "companionDrainGeneration";

// Toggles the pin of each id in the list once, leaving out the leading run that the last drain
// already applied but did not clear. The result counts one more drain, which read the whole list.
PinState applyPresses(PinState state, const WidgetActions& actions);

// The actions file as the drain leaves it: an empty list, its own key set, every other key kept.
WidgetActions clearedActions(WidgetActions actions, const PinState& applied);

}  // namespace brellan::companion
