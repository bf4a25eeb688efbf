#pragma once
// The artwork of the symbol images ("lock", "moon.zzz", "pin", "pin.fill"): the typography helper owns this
// module (symbols/*.cpp); the toolkit only calls these two functions. Coordinates are in points.

#include "platform/ui/view/font.h"
#include "platform/ui/geometry/geometry.h"

#include <cairo.h>

#include <optional>
#include <string_view>

namespace brellan::ui::symbols {

// The size of the symbol set in font, like a glyph of that font; nullopt for an unknown name.
std::optional<Size> symbolSize(std::string_view name, const Font& font);

// Paints the symbol into frame with cr's current source (the toolkit sets the colour). Unknown names draw
// nothing and return false. Must leave cr's state as it found it (use cairo_save/cairo_restore).
bool drawSymbol(cairo_t* cr, std::string_view name, const Font& font, const Rect& frame);

}  // namespace brellan::ui::symbols
