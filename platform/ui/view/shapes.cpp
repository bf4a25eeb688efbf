/*
 * Turns a shape's kind and corner settings into an outline for a given rectangle, and into the
 * name and single radius that describe it. For a capsule, path takes its radius from cornerRadius,
 * so the drawn and the reported value agree.
 */
#include "platform/ui/view/shapes.h"

#include "platform/ui/geometry/continuous_corners.h"

#include <algorithm>

namespace brellan::ui {

double ShapeGeometry::cornerRadius(Size size) const {
  // The outer max keeps a negative width or height from giving a negative radius.
  const double half = std::max(0.0, std::min(size.width, size.height) / 2);
  switch (kind) {
    case Kind::rectangle:
    case Kind::ellipse: return 0;
    case Kind::capsule: return half;
    // One number stands for both corner dimensions, the larger winning: corners of 30 × 10 in a
    // 100 × 40 rect give min(30, 20) = 20.
    case Kind::roundedRectangle: return std::min(std::max(cornerSize.width, cornerSize.height), half);
  }
  return 0;
}

Path ShapeGeometry::path(Rect rect) const {
  switch (kind) {
    case Kind::rectangle: return Path::rect(rect);
    case Kind::ellipse: return Path::ellipseIn(rect);
    case Kind::capsule: {
      const double radius = cornerRadius(rect.size());
      return style == RoundedCornerStyle::continuous ? continuousRoundedRect(rect, {radius, radius})
                                                     : circularRoundedRect(rect, {radius, radius});
    }
    case Kind::roundedRectangle:
      // Passes cornerSize whole, so unequal corner width and height reach the outline.
      return style == RoundedCornerStyle::continuous ? continuousRoundedRect(rect, cornerSize)
                                                     : circularRoundedRect(rect, cornerSize);
  }
  return Path::rect(rect);
}

const char* ShapeGeometry::typeName() const {
  switch (kind) {
    case Kind::rectangle: return "Rectangle";
    case Kind::roundedRectangle: return "RoundedRectangle";
    case Kind::capsule: return "Capsule";
    case Kind::ellipse: return "Ellipse";
  }
  return "Rectangle";
}

}  // namespace brellan::ui
