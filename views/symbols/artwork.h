#pragma once
// The drawings behind the symbol names. Each is drawn on a grid 24 units high; its strokes' widths are
// the regular weight's.

#include "platform/ui/view/symbol_artwork.h"

namespace brellan::symbols {

inline constexpr double gridHeight = 24.0;

ui::SymbolArtwork lockArtwork();
ui::SymbolArtwork moonZzzArtwork();
ui::SymbolArtwork pinArtwork();
ui::SymbolArtwork pinFillArtwork();

// A rounded rectangle as a closed sub-path of path.
void addRoundedRect(ui::Path& path, double x, double y, double width, double height, double radius);

// A part of a drawing: path filled, or stroked with style.
ui::SymbolArtwork::Part filled(ui::Path path, ui::FillStyle style = {});
ui::SymbolArtwork::Part stroked(ui::Path path, ui::StrokeStyle style);
// A solid stroke style.
ui::StrokeStyle pen(double lineWidth, ui::LineCap cap, ui::LineJoin join);

}  // namespace brellan::symbols
