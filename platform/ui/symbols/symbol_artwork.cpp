// Placeholder until the symbol artwork lands: every name is unknown.
#include "platform/ui/symbols/symbol_artwork.h"

namespace brellan::ui::symbols {

std::optional<Size> symbolSize(std::string_view, const Font&) { return std::nullopt; }

bool drawSymbol(cairo_t*, std::string_view, const Font&, const Rect&) { return false; }

}  // namespace brellan::ui::symbols
