#pragma once
// Where a button takes clicks: a drawn pin is 9 × 13 points, too small to hit reliably, so each button
// takes clicks over at least `minimumSide` × `minimumSide` points centred on its symbol, as pointer
// guidelines ask (24 × 24). Two areas that would overlap meet halfway between their symbols instead,
// and no area reaches past the widget.

#include <vector>

#include "platform/ui/geometry/geometry.h"

namespace brellan::host {

// In points from the widget's top-left corner, as the toolkit's frames are.
using Frame = ui::Rect;

inline constexpr double minimumHitSide = 24;

// One area per symbol frame, in the same order.
std::vector<Frame> hitAreas(const std::vector<Frame>& symbols, double minimumSide, Frame bounds);

}  // namespace brellan::host
