#include "companion/core/pin_presses.h"


namespace brellan::companion {
namespace {

// The file still holds the list that the drain which saved `state` read and applied, because that
// drain stopped before clearing it; newer presses may follow. A file cleared by that drain carries its
// generation.
bool holdsLastDrain(const PinState& state, const WidgetActions& actions) {
  if (state.lastDrained.count == 0) return false;
  std::int64_t clearedBy = 0;  // a file never cleared carries no key
  const nlohmann::json extra = actions.extra.toObject();
  const auto key = extra.find(drainGenerationKey);
  if (key != extra.end() && key->is_number_integer()) clearedBy = key->get<std::int64_t>();
  const auto& list = actions.togglePin;
  return clearedBy != state.drainGeneration && list.size() >= state.lastDrained.count &&
         digestOfList(list, state.lastDrained.count) == state.lastDrained.digest;
}

}  // namespace

PinState applyPresses(PinState state, const WidgetActions& actions, const PressRouting& routing) {
  const std::size_t skip = holdsLastDrain(state, actions) ? state.lastDrained.count : 0;
  for (std::size_t i = skip; i < actions.togglePin.size(); ++i) {
    const std::string& pressed = actions.togglePin[i];
    if (routing.isElsewhere && routing.isElsewhere(pressed)) {
      if (routing.forwarded != nullptr) routing.forwarded->push_back(pressed);
      continue;
    }
    const std::string id = routing.keyOf ? routing.keyOf(pressed) : pressed;
    if (state.pinned.erase(id)) {
      state.seenAt.erase(id);
    } else {
      state.pinned.insert(id);
    }
  }
  ++state.drainGeneration;
  state.lastDrained = DrainedList{actions.togglePin.size(), digestOfList(actions.togglePin, actions.togglePin.size())};
  return state;
}

WidgetActions clearedActions(WidgetActions actions, const PinState& applied) {
  actions.togglePin.clear();
  nlohmann::json extra = actions.extra.toObject();
  extra[drainGenerationKey] = applied.drainGeneration;
  actions.extra = UnknownMembers::fromObject(extra);
  return actions;
}

}  // namespace brellan::companion
