#pragma once
// The small pill-shaped label of the header: a short text in a tint, on a capsule of the same tint at
// low opacity. It has no logic of its own and reads nothing from its environment.

#include "platform/ui/view/color.h"
#include "platform/ui/view/environment.h"
#include "platform/ui/view/view.h"

#include <string>

namespace brellan {

struct Badge {
  std::string text;  // shown verbatim, never looked up for translation
  ui::Color tint;    // the text's colour and the capsule's base colour

  // The text plus 9 points each side and 3 points top and bottom, on a continuous capsule filled
  // with the tint at 0.14 of its own opacity.
  ui::View body(const ui::Environment& environment) const;
};

}  // namespace brellan
