/*
 * Computes click areas in three passes: grow each symbol's frame to the minimum size, cut back
 * pairs that overlap, then clip to the bounds. Areas and symbols share their indexes throughout,
 * and the result keeps that order.
 */
#include "host/logic/hit_area.h"

#include <algorithm>
#include <cmath>

namespace brellan::host {
namespace {

struct Edges {
  double left, top, right, bottom;
};

Edges edges(const Frame& frame) { return {frame.x, frame.y, frame.x + frame.width, frame.y + frame.height}; }

// A 9 by 13 symbol at (10, 10) with minimum 24 has its centre at (14.5, 16.5) and spans 2.5 to
// 26.5 across and 4.5 to 28.5 down.
Edges grown(const Frame& symbol, double minimumSide) {
  const double width = std::max(symbol.width, minimumSide);
  const double height = std::max(symbol.height, minimumSide);
  const double centreX = symbol.x + symbol.width / 2;
  const double centreY = symbol.y + symbol.height / 2;
  return {centreX - width / 2, centreY - height / 2, centreX + width / 2, centreY + height / 2};
}

// The comparisons are strict, so areas that merely touch, as after a cut, do not overlap.
bool overlap(const Edges& a, const Edges& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

std::vector<Frame> hitAreas(const std::vector<Frame>& symbols, double minimumSide, Frame bounds) {
  std::vector<Edges> areas;
  areas.reserve(symbols.size());
  for (const Frame& symbol : symbols) areas.push_back(grown(symbol, minimumSide));
  for (std::size_t i = 0; i < areas.size(); ++i) {
    for (std::size_t j = i + 1; j < areas.size(); ++j) {
      if (!overlap(areas[i], areas[j])) continue;
      const Edges a = edges(symbols[i]);
      const Edges b = edges(symbols[j]);
      // Split along the axis on which the symbols lie further apart, halfway between them.
      const double gapX = std::max(b.left - a.right, a.left - b.right);
      // A gap is negative where the symbols themselves overlap on that axis.
      const double gapY = std::max(b.top - a.bottom, a.top - b.bottom);
      Edges& first = areas[i];
      Edges& second = areas[j];
      if (gapX >= gapY) {
        Edges& left = a.left <= b.left ? first : second;
        Edges& right = a.left <= b.left ? second : first;
        // Symbols 9 wide at x 0 and 15 have areas reaching 16.5 and starting at 7.5; both now meet
        // at (9 + 15) / 2 = 12.
        const double middle = a.left <= b.left ? (a.right + b.left) / 2 : (b.right + a.left) / 2;
        // Taking the minimum and maximum keeps a tighter cut made by an earlier pair.
        left.right = std::min(left.right, middle);
        right.left = std::max(right.left, middle);
      } else {
        Edges& upper = a.top <= b.top ? first : second;
        Edges& lower = a.top <= b.top ? second : first;
        const double middle = a.top <= b.top ? (a.bottom + b.top) / 2 : (b.bottom + a.top) / 2;
        upper.bottom = std::min(upper.bottom, middle);
        lower.top = std::max(lower.top, middle);
      }
    }
  }
  const Edges limit = edges(bounds);
  std::vector<Frame> frames;
  frames.reserve(areas.size());
  for (const Edges& area : areas) {
    const double left = std::max(area.left, limit.left);
    const double top = std::max(area.top, limit.top);
    const double right = std::min(area.right, limit.right);
    const double bottom = std::min(area.bottom, limit.bottom);
    // An area wholly outside the bounds gets a zero side instead of a negative one, and keeps its
    // place in the list.
    frames.push_back(Frame{left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)});
  }
  return frames;
}

}  // namespace brellan::host
