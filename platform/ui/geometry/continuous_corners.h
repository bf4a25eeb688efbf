#pragma once
// Rounded rectangles with continuous (curvature-continuous) corners.
//
// When a corner of 1.52866483 × r fits along each edge, every corner uses the published seven-point
// construction (three cubic curves and a short line). Where it does not fit (every capsule, and any corner
// near half the shorter side), the corner's extent along that edge is limited to the room available and the
// curves are blended towards a plain circular quarter arc of radius r, reaching it exactly when the room
// is only r.

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/geometry/path.h"

namespace brellan::ui {

// The corner's reach along each edge, in units of the corner radius.
inline constexpr double continuousCornerExtent = 1.52866483;

// A rectangle with continuous corners of radius cornerSize (clamped to half of each side).
Path continuousRoundedRect(Rect rect, Size cornerSize);
// What continuousRoundedRect leaves out of the rectangle: one closed area per corner, between the corner's
// vertex and its curve, exactly along the same curve. Empty when the corners are square.
Path continuousCornerAreas(Rect rect, Size cornerSize);
// A rectangle with circular-arc corners.
Path circularRoundedRect(Rect rect, Size cornerSize);

}  // namespace brellan::ui
