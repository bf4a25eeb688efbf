// "pin" and "pin.fill": an upright push pin (a head, a tapering shank, a collar and a needle), outlined
// or solid. Both have the same outer edge, so switching between them does not move anything.
#include "platform/ui/symbols/artwork.h"

namespace brellan::ui::symbols {
namespace {

void addPinHead(cairo_t* cr) {
  cairo_move_to(cr, 3.6, 2.2);
  cairo_line_to(cr, 12.4, 2.2);
  cairo_line_to(cr, 12.4, 4.4);
  cairo_line_to(cr, 10.9, 4.4);
  cairo_line_to(cr, 10.9, 9.6);
  cairo_line_to(cr, 14.2, 13.6);
  cairo_line_to(cr, 1.8, 13.6);
  cairo_line_to(cr, 5.1, 9.6);
  cairo_line_to(cr, 5.1, 4.4);
  cairo_line_to(cr, 3.6, 4.4);
  cairo_close_path(cr);
}

void paint(cairo_t* cr, double strokeScale, bool solid) {
  cairo_set_line_width(cr, 1.6 * strokeScale);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  addPinHead(cr);
  if (solid) cairo_fill_preserve(cr);
  cairo_stroke(cr);
  cairo_move_to(cr, 8.0, 13.6);
  cairo_line_to(cr, 8.0, 22.0);
  cairo_stroke(cr);
}

}  // namespace

void paintPin(cairo_t* cr, double strokeScale) { paint(cr, strokeScale, false); }
void paintPinFill(cairo_t* cr, double strokeScale) { paint(cr, strokeScale, true); }

}  // namespace brellan::ui::symbols
