#pragma once
// Applying the widget's pin presses (the actions file's "togglePin" list) to the pin state.

#include <functional>
#include <string>
#include <vector>

#include "companion/core/pin_state.h"
#include "model/widget_actions.h"

namespace brellan::companion {

// The companion's own key in the actions file: the drain generation that last cleared the list.
inline constexpr const char* drainGenerationKey = "companionDrainGeneration";

// Presses of sessions whose pins another machine keeps (a remote's): they are not applied here, but
// collected in `forwarded` (when given), in order, for that machine.
struct PressRouting {
  std::function<bool(const std::string& id)> isElsewhere;
  std::vector<std::string>* forwarded = nullptr;
  // The pin key of the session a press names (its agent and id); unset: the id itself.
  std::function<std::string(const std::string& id)> keyOf;
};

// Toggles the pin of each id in the list once, leaving out the leading run that the last drain
// already applied but did not clear. The result counts one more drain, which read the whole list.
PinState applyPresses(PinState state, const WidgetActions& actions, const PressRouting& routing = {});

// The actions file as the drain leaves it: an empty list, its own key set, every other key kept.
WidgetActions clearedActions(WidgetActions actions, const PinState& applied);

}  // namespace brellan::companion
