#pragma once
// The widget's logo: an open ring of three quarters of a circle with rounded ends, a dot in the open
// upper-left quarter and a larger dot at the centre, drawn with vector paths in the foreground style.
// Everything scales with the width of the drawing area (one unit is a point at 18 points wide).

#include "platform/ui/view/canvas.h"
#include "platform/ui/view/environment.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/view/view.h"

#include <array>

namespace brellan {

// The figure's quantities for a drawing area, in points. Angles run counter-clockwise from the right,
// so the point at angle t on the ring is (cx + R cos t, cy - R sin t).
struct LogoGeometry {
  static constexpr int ringPointCount = 91;  // 90 segments of 3 degrees, from 180 to 450 degrees

  ui::Point center;
  double unit = 0;         // width / 18
  double ringRadius = 0;   // 6.4 units
  double lineWidth = 0;    // 2.1 units
  double openDotRadius = 0;    // 1.25 units
  double centerDotRadius = 0;  // 2.2 units
  std::array<ui::Point, ringPointCount> ring{};
  ui::Point openDotCenter;  // on the ring's circle at 135 degrees

  ui::Rect openDotSquare() const;    // the square the open-quarter dot is inscribed in
  ui::Rect centerDotSquare() const;  // the square the centre dot is inscribed in
  ui::StrokeStyle ringStroke() const;
};

LogoGeometry logoGeometry(ui::Size size);

// The three steps in order: stroke the ring, fill the open-quarter dot, fill the centre dot, each with
// the foreground shading.
void drawLogoMark(ui::GraphicsContext& context, ui::Size size);

struct LogoMark {
  // A transparent, non-linear, synchronously drawn canvas that takes the size it is proposed.
  ui::View body(const ui::Environment& environment) const;
};

}  // namespace brellan
