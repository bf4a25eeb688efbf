#include "platform/ui/paint/damage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace brellan::ui {

namespace {

Rect inflated(const Rect& rect, double by) {
  return {rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by};
}

Rect unionOf(const Rect& a, const Rect& b) {
  if (a.width <= 0 && a.height <= 0) return b;
  if (b.width <= 0 && b.height <= 0) return a;
  const double x = std::min(a.x, b.x);
  const double y = std::min(a.y, b.y);
  return {x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}

// A point of antialiasing at every scale, on top of each command's own reach.
constexpr double antialiasingMargin = 1;

Rect leafBounds(const DrawCommand& command) {
  return std::visit(
      [](const auto& operation) -> Rect {
        using T = std::decay_t<decltype(operation)>;
        if constexpr (std::is_same_v<T, FillCommand>) {
          return inflated(operation.path.boundingRect(), antialiasingMargin);
        } else if constexpr (std::is_same_v<T, StrokeCommand>) {
          // A miter reaches at most miterLimit half-widths past the path; a square cap √2 of them.
          const double half = operation.style.lineWidth / 2;
          const double reach = operation.style.lineJoin == LineJoin::miter ? std::max(operation.style.miterLimit, 1.5) : 1.5;
          return inflated(operation.path.boundingRect(), half * reach + antialiasingMargin);
        } else if constexpr (std::is_same_v<T, TextCommand>) {
          if (operation.lines.empty()) return {};
          // Glyphs reach past their line boxes (accents, italics, emoji): half the font size around.
          Rect boxes{};
          for (const TextLine& line : operation.lines) {
            boxes = unionOf(boxes, {operation.origin.x + line.box.x, operation.origin.y + line.box.y, line.box.width,
                                    line.box.height});
          }
          return inflated(boxes, operation.font.size() / 2 + antialiasingMargin);
        } else {
          return {};
        }
      },
      command.operation);
}

}  // namespace

std::vector<Rect> paintedBounds(const DisplayList& list) {
  std::vector<Rect> bounds(list.size());
  std::vector<std::size_t> open;  // the begins of the open groups
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& operation = list[i].operation;
    if (std::holds_alternative<BeginGroupCommand>(operation)) {
      open.push_back(i);
      continue;
    }
    if (std::holds_alternative<EndGroupCommand>(operation)) {
      if (open.empty()) continue;
      const std::size_t begin = open.back();
      open.pop_back();
      bounds[i] = bounds[begin];
      if (!open.empty()) bounds[open.back()] = unionOf(bounds[open.back()], bounds[begin]);
      continue;
    }
    bounds[i] = leafBounds(list[i]);
    if (!open.empty()) bounds[open.back()] = unionOf(bounds[open.back()], bounds[i]);
  }
  return bounds;
}

std::vector<Rect> damageBetween(const DisplayList& before, const DisplayList& after) {
  // The common start and end first: a frame changes in a few places.
  std::size_t start = 0;
  while (start < before.size() && start < after.size() && before[start] == after[start]) ++start;
  std::size_t endBefore = before.size();
  std::size_t endAfter = after.size();
  while (endBefore > start && endAfter > start && before[endBefore - 1] == after[endAfter - 1]) {
    --endBefore;
    --endAfter;
  }
  const std::size_t n = endBefore - start;
  const std::size_t m = endAfter - start;
  std::vector<bool> keptBefore(n, false);
  std::vector<bool> keptAfter(m, false);
  // The longest common subsequence of the middle parts (lengths from the back, then a walk from the
  // front). A middle too large to compare keeps nothing: all of it is damage.
  constexpr std::size_t largestTable = 1 << 22;
  if (n > 0 && m > 0 && (n + 1) * (m + 1) <= largestTable) {
    std::vector<std::uint16_t> lengths((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& { return lengths[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t j = m; j-- > 0;) {
        at(i, j) = before[start + i] == after[start + j] ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                                                         : std::max(at(i + 1, j), at(i, j + 1));
      }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n && j < m) {
      if (before[start + i] == after[start + j]) {
        keptBefore[i++] = true;
        keptAfter[j++] = true;
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  std::vector<Rect> damage;
  const std::vector<Rect> boundsBefore = paintedBounds(before);
  const std::vector<Rect> boundsAfter = paintedBounds(after);
  for (std::size_t i = 0; i < n; ++i) {
    if (!keptBefore[i] && boundsBefore[start + i].width > 0) damage.push_back(boundsBefore[start + i]);
  }
  for (std::size_t j = 0; j < m; ++j) {
    if (!keptAfter[j] && boundsAfter[start + j].width > 0) damage.push_back(boundsAfter[start + j]);
  }
  return damage;
}

}  // namespace brellan::ui
