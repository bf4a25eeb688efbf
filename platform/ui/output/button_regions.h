#pragma once
// The laid-out buttons, for the host's hit-testing and accessibility.

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/view/button_action.h"

#include <memory>
#include <string>
#include <vector>

namespace brellan::ui {

struct LaidOutNode;

struct ButtonRegion {
  Rect frame;  // in widget coordinates
  std::shared_ptr<const ButtonAction> action;
  std::string accessibilityLabel;  // empty when none was set
};

// The nodes of kind button, in painting order (the last one is frontmost).
std::vector<ButtonRegion> hitRegions(const LaidOutNode& root);

}  // namespace brellan::ui
