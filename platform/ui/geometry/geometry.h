/*
 * Holds positions, extents and placement choices as small value types, each starting at zero,
 * empty or centred and compared field by field with exact equality. Path code builds outlines from
 * Point and Rect, and layout elements combine an Alignment with a container's and a child's Size
 * to get the child's origin. No type checks or normalises its values: a negative width simply puts
 * maxX left of minX, so code that needs ordered edges has to clamp first.
 */
#pragma once
// Points, sizes, rectangles, edge insets and alignments, all in points (not pixels).

#include <cstdint>
#include <limits>

namespace brellan::ui {

// Serves as unlimited room in comparisons, where every finite length is smaller. Subtracting it
// from itself gives NaN, so test for it before doing arithmetic.
inline constexpr double infinity = std::numeric_limits<double>::infinity();

// The two directions a stack lays its children along.
enum class Axis { horizontal, vertical };

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Edges and centre are derived on each call, so changing x moves them all: x 10 with width 40
// gives maxX 50 and midX 30.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  constexpr double minX() const { return x; }
  constexpr double minY() const { return y; }
  constexpr double maxX() const { return x + width; }
  constexpr double maxY() const { return y + height; }
  constexpr double midX() const { return x + width / 2; }
  constexpr double midY() const { return y + height / 2; }
  constexpr Point origin() const { return {x, y}; }
  constexpr Size size() const { return {width, height}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The edges a padding acts on, combinable with |.
enum class Edge : std::uint8_t { top = 1, leading = 2, bottom = 4, trailing = 8 };

// The literals must stay equal to the Edge values, because contains() masks one against the other:
// horizontal() is 2 | 8 = 10, and 10 & 4 is 0, so bottom is not in it.
struct EdgeSet {
  std::uint8_t bits = 0;
  static constexpr EdgeSet top() { return {1}; }
  static constexpr EdgeSet leading() { return {2}; }
  static constexpr EdgeSet bottom() { return {4}; }
  static constexpr EdgeSet trailing() { return {8}; }
  static constexpr EdgeSet horizontal() { return {2 | 8}; }
  static constexpr EdgeSet vertical() { return {1 | 4}; }
  static constexpr EdgeSet all() { return {15}; }
  constexpr bool contains(Edge edge) const { return (bits & static_cast<std::uint8_t>(edge)) != 0; }
  // The operands of | are promoted to int, and brace initialisation rejects narrowing a
  // non-constant int, hence the cast.
  friend constexpr EdgeSet operator|(EdgeSet a, EdgeSet b) { return {static_cast<std::uint8_t>(a.bits | b.bits)}; }
  friend bool operator==(const EdgeSet&, const EdgeSet&) = default;
};

struct EdgeInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;
  constexpr double horizontal() const { return leading + trailing; }
  constexpr double vertical() const { return top + bottom; }
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// alignedOrigin takes leading as the smaller x and trailing as the larger.
enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::center;
  VerticalAlignment vertical = VerticalAlignment::center;

  static constexpr Alignment topLeading() { return {HorizontalAlignment::leading, VerticalAlignment::top}; }
  static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
  static constexpr Alignment topTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::top}; }
  static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
  static constexpr Alignment center() { return {HorizontalAlignment::center, VerticalAlignment::center}; }
  static constexpr Alignment trailing() { return {HorizontalAlignment::trailing, VerticalAlignment::center}; }
  static constexpr Alignment bottomLeading() { return {HorizontalAlignment::leading, VerticalAlignment::bottom}; }
  static constexpr Alignment bottom() { return {HorizontalAlignment::center, VerticalAlignment::bottom}; }
  static constexpr Alignment bottomTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::bottom}; }
  friend bool operator==(const Alignment&, const Alignment&) = default;
};

}  // namespace brellan::ui
