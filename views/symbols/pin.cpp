// "pin" and "pin.fill": an upright push pin (a head, a tapering shank, a collar and a needle), outlined
// or solid. Both have the same outer edge, so switching between them does not move anything.
#include "views/symbols/artwork.h"

namespace brellan::symbols {
namespace {

ui::Path pinHead() {
  ui::Path path;
  path.move({3.6, 2.2});
  path.addLine({12.4, 2.2});
  path.addLine({12.4, 4.4});
  path.addLine({10.9, 4.4});
  path.addLine({10.9, 9.6});
  path.addLine({14.2, 13.6});
  path.addLine({1.8, 13.6});
  path.addLine({5.1, 9.6});
  path.addLine({5.1, 4.4});
  path.addLine({3.6, 4.4});
  path.closeSubpath();
  return path;
}

ui::Path needle() {
  ui::Path path;
  path.move({8.0, 13.6});
  path.addLine({8.0, 22.0});
  return path;
}

ui::SymbolArtwork pin(bool solid) {
  const ui::StrokeStyle line = pen(1.6, ui::LineCap::round, ui::LineJoin::round);
  ui::SymbolArtwork artwork{{16.0, gridHeight}, {}};
  if (solid) artwork.parts.push_back(filled(pinHead()));
  artwork.parts.push_back(stroked(pinHead(), line));
  artwork.parts.push_back(stroked(needle(), line));
  return artwork;
}

}  // namespace

ui::SymbolArtwork pinArtwork() { return pin(false); }
ui::SymbolArtwork pinFillArtwork() { return pin(true); }

}  // namespace brellan::symbols
