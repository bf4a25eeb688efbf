// "moon.zzz": a crescent moon with a large and a small "z" above its opening, for "asleep".
#include "platform/ui/symbols/artwork.h"

#include <cmath>

namespace brellan::ui::symbols {
namespace {

// The part of the disc (cx, cy, r) outside the disc (bx, by, br). The two circles must cross.
void addCrescent(cairo_t* cr, double cx, double cy, double r, double bx, double by, double br) {
  const double dx = bx - cx, dy = by - cy, d = std::hypot(dx, dy);
  const double a = (r * r - br * br + d * d) / (2 * d);  // from the disc's centre to the chord
  const double h = std::sqrt(r * r - a * a);             // half the chord
  const double mx = cx + a * dx / d, my = cy + a * dy / d;
  const double p1x = mx + h * dy / d, p1y = my - h * dx / d;
  const double p2x = mx - h * dy / d, p2y = my + h * dx / d;
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, std::atan2(p2y - cy, p2x - cx), std::atan2(p1y - cy, p1x - cx));
  cairo_arc_negative(cr, bx, by, br, std::atan2(p1y - by, p1x - bx), std::atan2(p2y - by, p2x - bx));
  cairo_close_path(cr);
}

void strokeZ(cairo_t* cr, double x, double y, double side) {
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + side, y);
  cairo_line_to(cr, x, y + side);
  cairo_line_to(cr, x + side, y + side);
  cairo_stroke(cr);
}

}  // namespace

void paintMoonZzz(cairo_t* cr, double strokeScale) {
  addCrescent(cr, 9.6, 14.0, 7.6, 14.2, 9.2, 6.2);
  cairo_fill(cr);

  cairo_set_line_width(cr, 1.6 * strokeScale);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  strokeZ(cr, 14.8, 2.2, 4.2);
  strokeZ(cr, 19.2, 8.6, 2.8);
}

}  // namespace brellan::ui::symbols
