#pragma once
// The widget's symbol images ("lock", "moon.zzz", "pin", "pin.fill"): our own drawings, as path data the
// toolkit paints with its fill and stroke commands.

#include "platform/ui/view/image.h"

#include <memory>
#include <string>
#include <string_view>

namespace brellan {

// The drawing for a name, or none for a name we have no drawing for. Names are compared exactly.
std::shared_ptr<const ui::SymbolArtwork> symbolArtwork(std::string_view name);

// The image of that name with its drawing; an unknown name gives an image that is 0 × 0 and draws nothing.
ui::Image symbolImage(std::string name);

}  // namespace brellan
