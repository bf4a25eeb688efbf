/*
 * Draws lines at their boxes, taking each shaped layout from the thread's cache and shaping and
 * inserting those that miss. The font is resolved at most once a call, so a fully cached text
 * resolves nothing.
 */
#include "platform/ui/pango/text_drawing.h"

#include "platform/ui/pango/font_resolver.h"
#include "platform/ui/pango/shaped_lines.h"

#include <pango/pangocairo.h>

#include <optional>

namespace brellan::ui {

void drawTextLines(cairo_t* cr, const std::vector<TextLine>& lines, const Font& font, bool monospacedDigit, Point origin) {
  if (lines.empty()) return;
  ShapedLineCache& cache = threadShapedLines();
  const std::uint64_t generation = fontSetGeneration();
  PangoFontDescription* description = nullptr;  // resolved for the first line that must be shaped
  cairo_save(cr);
  for (const TextLine& line : lines) {
    ShapedLine shaped = cache.find(ShapedLineProbe{line.text, font, monospacedDigit, generation});
    if (!shaped) {
      if (description == nullptr) description = resolveFont(font).description;
      shaped = ShapedLine(makeLayout(description, monospacedDigit, line.text));
      // `shaped` keeps its own share, so the layout outlives any later eviction while it is drawn.
      cache.insert({line.text, font, monospacedDigit, generation}, shaped);
    }
    cairo_move_to(cr, origin.x + line.box.x, origin.y + line.box.y);
    pango_cairo_show_layout(cr, shaped.get());
  }
  cairo_restore(cr);
  // Freed only after the last line; the cached layouts hold copies.
  if (description != nullptr) pango_font_description_free(description);
}

}  // namespace brellan::ui
