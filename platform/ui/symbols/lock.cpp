// "lock": a padlock, a shackle arch over a solid body with a keyhole cut out of it.
#include "platform/ui/symbols/artwork.h"

#include <numbers>

namespace brellan::ui::symbols {

void paintLock(cairo_t* cr, double strokeScale) {
  constexpr double pi = std::numbers::pi;
  // The shackle's legs reach into the body so no gap shows at any weight.
  cairo_set_line_width(cr, 2.2 * strokeScale);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, 5.6, 11.5);
  cairo_line_to(cr, 5.6, 7.4);
  cairo_arc(cr, 10.0, 7.4, 4.4, pi, 2 * pi);
  cairo_line_to(cr, 14.4, 11.5);
  cairo_stroke(cr);

  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  addRoundedRect(cr, 2.5, 10.2, 15.0, 11.8, 2.4);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 10.0, 15.2, 1.6, 0, 2 * pi);
  cairo_close_path(cr);
  addRoundedRect(cr, 9.25, 15.6, 1.5, 3.2, 0.75);
  cairo_fill(cr);
}

}  // namespace brellan::ui::symbols
