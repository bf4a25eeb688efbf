/*
 * Turns corner and margin text into values, picks which source supplies them, and works out where
 * windows go. A parsed setting passes through resolvePlacement to stackInCorner, whose offsets
 * count inwards from the chosen corner; absolutePosition converts such an offset to ordinary
 * top-left coordinates. The functions share only a constant table of names.
 */
#include "host/logic/placement.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <utility>

namespace brellan::host {
namespace {

constexpr std::array<std::pair<std::string_view, Corner>, 4> cornerNames{{
    {"top-left", Corner::topLeft},
    {"top-right", Corner::topRight},
    {"bottom-left", Corner::bottomLeft},
    {"bottom-right", Corner::bottomRight},
}};

}  // namespace

std::optional<Corner> parseCorner(std::string_view text) {
  for (const auto& [key, corner] : cornerNames) {
    if (key == text) return corner;
  }
  return std::nullopt;
}

std::string_view name(Corner corner) {
  for (const auto& [key, value] : cornerNames) {
    if (value == corner) return key;
  }
  return "top-right";
}

// The whole text must be the number: for "24px" the parse stops at "p", short of the end, and is
// refused. Empty text fails with an error code.
std::optional<int> parseMargin(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 0 || value > maximumMargin) return std::nullopt;
  return value;
}

Placement resolvePlacement(const PlacementSettings& fromFile, std::optional<Corner> corner, std::optional<int> margin) {
  Placement placement;
  placement.corner = corner.value_or(fromFile.corner.value_or(placement.corner));
  placement.margin = margin.value_or(fromFile.margin.value_or(placement.margin));
  return placement;
}

std::vector<CornerOffset> stackInCorner(const Placement& placement, Size area, const std::vector<Size>& windows) {
  std::vector<CornerOffset> offsets;
  offsets.reserve(windows.size());
  const int margin = placement.margin;
  int column = margin;       // distance of the current column from the vertical edge
  int columnWidth = 0;
  int along = margin;        // where the next window starts along the column
  for (const Size& window : windows) {
    const bool columnStarted = along > margin;
    // With margin 24 and area height 600, a 300 high window at 24 moves along to 348; since 348 +
    // 300 + 24 exceeds 600, a second one opens a new column. The columnStarted test keeps a window
    // taller than the area in the fresh column instead of skipping one for nothing.
    if (columnStarted && along + window.height + margin > area.height) {
      column += columnWidth + margin;
      columnWidth = 0;
      along = margin;
    }
    offsets.push_back(CornerOffset{column, along});
    along += window.height + margin;
    columnWidth = std::max(columnWidth, window.width);
  }
  return offsets;
}

Point absolutePosition(Corner corner, Point areaOrigin, Size area, Size window, CornerOffset offset) {
  const bool left = corner == Corner::topLeft || corner == Corner::bottomLeft;
  const bool top = corner == Corner::topLeft || corner == Corner::topRight;
  const int x = left ? offset.horizontal : area.width - offset.horizontal - window.width;
  const int y = top ? offset.vertical : area.height - offset.vertical - window.height;
  return Point{areaOrigin.x + x, areaOrigin.y + y};
}

}  // namespace brellan::host
