#include "platform/ui/symbols/symbol_artwork.h"

#include "platform/ui/symbols/artwork.h"

#include <algorithm>
#include <array>

namespace brellan::ui::symbols {
namespace {

// Our own drawings; the names are the ones the widget asks for.
constexpr std::array artworks{
    Artwork{"lock", 20.0, paintLock},
    Artwork{"moon.zzz", 24.0, paintMoonZzz},
    Artwork{"pin", 16.0, paintPin},
    Artwork{"pin.fill", 16.0, paintPinFill},
};

// A symbol stands as tall as a line of text of its font (Inter and DejaVu both run about 1.2 em).
constexpr double lineHeightPerPoint = 1.2;

double strokeScale(Font::Weight weight) {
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

}  // namespace

const Artwork* findArtwork(std::string_view name) {
  const auto found = std::find_if(artworks.begin(), artworks.end(), [&](const Artwork& a) { return a.name == name; });
  return found == artworks.end() ? nullptr : &*found;
}

void addRoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) {
  constexpr double quarter = 1.5707963267948966;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -quarter, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, quarter);
  cairo_arc(cr, x + radius, y + height - radius, radius, quarter, 2 * quarter);
  cairo_arc(cr, x + radius, y + radius, radius, 2 * quarter, 3 * quarter);
  cairo_close_path(cr);
}

std::optional<Size> symbolSize(std::string_view name, const Font& font) {
  const Artwork* artwork = findArtwork(name);
  if (artwork == nullptr) return std::nullopt;
  const double height = font.size() * lineHeightPerPoint;
  return Size{height * artwork->width / gridHeight, height};
}

bool drawSymbol(cairo_t* cr, std::string_view name, const Font& font, const Rect& frame) {
  const Artwork* artwork = findArtwork(name);
  if (artwork == nullptr || frame.width <= 0 || frame.height <= 0) return artwork != nullptr;
  // Fit the drawing into the frame without distorting it, centred.
  const double scale = std::min(frame.width / artwork->width, frame.height / gridHeight);
  cairo_save(cr);
  cairo_new_path(cr);
  // The group below is as large as the clip: without this it would cover the whole surface, and a
  // frame's handful of symbols would cost more than all of its text. The margin keeps round caps.
  const double margin = std::max(frame.width, frame.height) * 0.25;
  cairo_rectangle(cr, frame.x - margin, frame.y - margin, frame.width + 2 * margin, frame.height + 2 * margin);
  cairo_clip(cr);
  // The parts of a drawing overlap (a filled pin's outline, the lock's shackle in its body). Drawn
  // straight, a translucent colour would darken where they meet, so the drawing is gathered as one
  // coverage mask and the caller's source is painted through it once.
  cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_translate(cr, frame.midX() - artwork->width * scale / 2, frame.midY() - gridHeight * scale / 2);
  cairo_scale(cr, scale, scale);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  artwork->paint(cr, strokeScale(font.weight()));
  cairo_pattern_t* coverage = cairo_pop_group(cr);
  cairo_mask(cr, coverage);
  cairo_pattern_destroy(coverage);
  cairo_restore(cr);
  return true;
}

}  // namespace brellan::ui::symbols
