// "lock": a padlock, a shackle arch over a solid body with a keyhole cut out of it.
#include "views/symbols/artwork.h"

#include <numbers>

namespace brellan::symbols {

ui::SymbolArtwork lockArtwork() {
  constexpr double pi = std::numbers::pi;
  using ui::Point;
  // The shackle's legs reach into the body so no gap shows at any weight.
  ui::Path shackle;
  shackle.move({5.6, 11.5});
  shackle.addLine({5.6, 7.4});
  shackle.addArc(Point{10.0, 7.4}, 4.4, pi, 2 * pi);
  shackle.addLine({14.4, 11.5});

  // The keyhole is the body's hole: even-odd.
  ui::Path body;
  addRoundedRect(body, 2.5, 10.2, 15.0, 11.8, 2.4);
  body.addArc(Point{10.0, 15.2}, 1.6, 0, 2 * pi);
  body.closeSubpath();
  addRoundedRect(body, 9.25, 15.6, 1.5, 3.2, 0.75);

  return {{20.0, gridHeight},
          {stroked(std::move(shackle), pen(2.2, ui::LineCap::butt, ui::LineJoin::miter)),
           filled(std::move(body), ui::FillStyle{true, true})}};
}

}  // namespace brellan::symbols
