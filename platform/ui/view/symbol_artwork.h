#pragma once
// The drawing behind a symbol image: fills and strokes on the drawing's own grid, as path data. Whoever
// owns the artwork (the widget's views) supplies it with the image; the toolkit sizes it like a glyph of
// the font in effect and paints its parts with the same fill and stroke commands as shapes and canvases.

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/view/font.h"

#include <vector>

namespace brellan::ui {

struct SymbolArtwork {
  struct Part {
    enum class Kind { fill, stroke };
    Kind kind = Kind::fill;
    Path path;
    FillStyle fill;
    StrokeStyle stroke;  // its widths are the ones of the regular weight
  };
  Size grid;                // the drawing's extent in its own units
  std::vector<Part> parts;  // in painting order
};

// A symbol stands as tall as a line of text of its font, as wide as its grid's proportion gives.
Size symbolSize(const SymbolArtwork& artwork, const Font& font);

// How much a symbol's strokes thicken at a weight of its font (1 at regular), as a glyph's stems do.
double symbolStrokeScale(Font::Weight weight);

}  // namespace brellan::ui
