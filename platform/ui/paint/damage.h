#pragma once
// Where two display lists paint differently: the damage a redraw of only the changed parts must cover.

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/paint/draw_command.h"

#include <vector>

namespace brellan::ui {

// Where each command of the list may touch pixels, in points: a leaf its ink with room for antialiasing,
// a group's begin and end everything between them. Generous rather than tight: a redraw that misses a
// pixel leaves a stale one behind.
std::vector<Rect> paintedBounds(const DisplayList& list);

// The areas, in points, where `after` may paint differently from `before`: the bounds of every command
// that the two lists do not share, matching equal commands in painting order (the longest common
// subsequence). Outside these areas every pixel is painted by the same commands in the same order.
// Empty when the lists are equal. Overlapping areas are not merged.
std::vector<Rect> damageBetween(const DisplayList& before, const DisplayList& after);

}  // namespace brellan::ui
