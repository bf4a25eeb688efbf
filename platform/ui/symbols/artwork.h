#pragma once
// The drawings behind the symbol names, inside the symbols module. Each drawing paints on a grid 24 units
// high (and `width` units wide) with cr's current source, in a fresh cairo state.

#include <cairo.h>

#include <string_view>

namespace brellan::ui::symbols {

inline constexpr double gridHeight = 24.0;

struct Artwork {
  std::string_view name;
  double width;  // in grid units
  // strokeScale thickens or thins the strokes with the font's weight (1 at regular).
  void (*paint)(cairo_t* cr, double strokeScale);
};

void paintLock(cairo_t* cr, double strokeScale);
void paintMoonZzz(cairo_t* cr, double strokeScale);
void paintPin(cairo_t* cr, double strokeScale);
void paintPinFill(cairo_t* cr, double strokeScale);

// The drawing for a name, or nullptr for an unknown one. Names are compared exactly.
const Artwork* findArtwork(std::string_view name);

// Appends a rounded rectangle as a closed sub-path.
void addRoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius);

}  // namespace brellan::ui::symbols
