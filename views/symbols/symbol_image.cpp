/*
 * Provides path and style helpers for the drawings, and a small table that finds a drawing by
 * name. The first lookup builds all the drawings in the table. Later lookups hand out shared
 * pointers to the same constant objects, so no drawing is built twice.
 */
#include "views/symbols/symbol_image.h"

#include "views/symbols/artwork.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <utility>

namespace brellan {

namespace symbols {

// Four quarter arcs run from the top of the upper right corner round through the lower right; the
// straight sides are the lines joining one arc to the next. The radius must be at most half the
// shorter side: width 1.5 with radius 0.75 puts the left and right centres on one x, giving round
// ends.
void addRoundedRect(ui::Path& path, double x, double y, double width, double height, double radius) {
  constexpr double quarter = std::numbers::pi / 2;
  using ui::Point;
  path.addArc(Point{x + width - radius, y + radius}, radius, -quarter, 0);
  path.addArc(Point{x + width - radius, y + height - radius}, radius, 0, quarter);
  path.addArc(Point{x + radius, y + height - radius}, radius, quarter, 2 * quarter);
  path.addArc(Point{x + radius, y + radius}, radius, 2 * quarter, 3 * quarter);
  path.closeSubpath();
}

ui::SymbolArtwork::Part filled(ui::Path path, ui::FillStyle style) {
  return {ui::SymbolArtwork::Part::Kind::fill, std::move(path), style, {}};
}

ui::SymbolArtwork::Part stroked(ui::Path path, ui::StrokeStyle style) {
  return {ui::SymbolArtwork::Part::Kind::stroke, std::move(path), {}, std::move(style)};
}

ui::StrokeStyle pen(double lineWidth, ui::LineCap cap, ui::LineJoin join) {
  ui::StrokeStyle style;
  style.lineWidth = lineWidth;
  style.lineCap = cap;
  style.lineJoin = join;
  return style;
}

}  // namespace symbols

namespace {

struct NamedArtwork {
  // Views a string literal, which outlives the table.
  std::string_view name;
  std::shared_ptr<const ui::SymbolArtwork> artwork;
};

// Built once: the drawings are constant.
const std::array<NamedArtwork, 4>& artworks() {
  static const std::array<NamedArtwork, 4> table{
      NamedArtwork{"lock", std::make_shared<const ui::SymbolArtwork>(symbols::lockArtwork())},
      NamedArtwork{"moon.zzz", std::make_shared<const ui::SymbolArtwork>(symbols::moonZzzArtwork())},
      NamedArtwork{"pin", std::make_shared<const ui::SymbolArtwork>(symbols::pinArtwork())},
      NamedArtwork{"pin.fill", std::make_shared<const ui::SymbolArtwork>(symbols::pinFillArtwork())},
  };
  return table;
}

}  // namespace

std::shared_ptr<const ui::SymbolArtwork> symbolArtwork(std::string_view name) {
  const auto& table = artworks();
  const auto found = std::find_if(table.begin(), table.end(), [&](const NamedArtwork& a) { return a.name == name; });
  return found == table.end() ? nullptr : found->artwork;
}

ui::Image symbolImage(std::string name) {
  // Looked up before the name is moved into the image, as a moved-from string may no longer hold
  // it.
  auto artwork = symbolArtwork(name);
  return ui::Image::systemName(std::move(name), std::move(artwork));
}

}  // namespace brellan
