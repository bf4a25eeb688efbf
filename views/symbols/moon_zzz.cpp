// "moon.zzz": a crescent moon with a large and a small "z" above its opening, for "asleep".
#include "views/symbols/artwork.h"

#include <cmath>

namespace brellan::symbols {
namespace {

using ui::Point;

// The part of the disc (cx, cy, r) outside the disc (bx, by, br). The two circles must cross.
ui::Path crescent(double cx, double cy, double r, double bx, double by, double br) {
  const double dx = bx - cx, dy = by - cy, d = std::hypot(dx, dy);
  const double a = (r * r - br * br + d * d) / (2 * d);  // from the disc's centre to the chord
  const double h = std::sqrt(r * r - a * a);             // half the chord
  const double mx = cx + a * dx / d, my = cy + a * dy / d;
  const double p1x = mx + h * dy / d, p1y = my - h * dx / d;
  const double p2x = mx - h * dy / d, p2y = my + h * dx / d;
  ui::Path path;
  path.addArc(Point{cx, cy}, r, std::atan2(p2y - cy, p2x - cx), std::atan2(p1y - cy, p1x - cx));
  path.addArc(Point{bx, by}, br, std::atan2(p1y - by, p1x - bx), std::atan2(p2y - by, p2x - bx),
              ui::Path::ArcDirection::decreasingAngle);
  path.closeSubpath();
  return path;
}

ui::Path zigzag(double x, double y, double side) {
  ui::Path path;
  path.move({x, y});
  path.addLine({x + side, y});
  path.addLine({x, y + side});
  path.addLine({x + side, y + side});
  return path;
}

}  // namespace

ui::SymbolArtwork moonZzzArtwork() {
  const ui::StrokeStyle line = pen(1.6, ui::LineCap::round, ui::LineJoin::round);
  return {{24.0, gridHeight},
          {filled(crescent(9.6, 14.0, 7.6, 14.2, 9.2, 6.2)), stroked(zigzag(14.8, 2.2, 4.2), line),
           stroked(zigzag(19.2, 8.6, 2.8), line)}};
}

}  // namespace brellan::symbols
