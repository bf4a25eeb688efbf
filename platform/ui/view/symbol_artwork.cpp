/*
 * Turns a font's size and weight into a symbol's box and a stroke multiplier, so that artwork
 * drawn once on its own grid can stand in a line of text.
 */
#include "platform/ui/view/symbol_artwork.h"

namespace brellan::ui {

namespace {
// A line of Inter or DejaVu Sans runs about 1.2 em.
constexpr double lineHeightPerPoint = 1.2;
}  // namespace

Size symbolSize(const SymbolArtwork& artwork, const Font& font) {
  // Guards the division below, so a grid without height yields a default size.
  if (artwork.grid.height <= 0) return {};
  const double height = font.size() * lineHeightPerPoint;
  // A 20 by 10 grid at font size 10 gives height 12 and width 24.
  return {height * artwork.grid.width / artwork.grid.height, height};
}

double symbolStrokeScale(Font::Weight weight) {
  switch (weight) {
    case Font::Weight::ultraLight: return 0.7;
    case Font::Weight::thin: return 0.75;
    case Font::Weight::light: return 0.85;
    case Font::Weight::regular: return 1.0;
    case Font::Weight::medium: return 1.1;
    case Font::Weight::semibold: return 1.2;
    case Font::Weight::bold: return 1.3;
    case Font::Weight::heavy: return 1.45;
    case Font::Weight::black: return 1.6;
  }
  return 1.0;
}

}  // namespace brellan::ui
