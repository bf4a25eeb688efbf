#pragma once
// Turns a laid-out tree into a display list. Opacity multiplies down the tree: a node with its own
// opacity below 1 that paints more than one command becomes a group (composited once, so overlapping
// children do not double-blend); a single command takes the opacity into its colour.

#include "platform/ui/paint/draw_command.h"
#include "platform/ui/layout/laid_out_node.h"

namespace brellan::ui {

DisplayList buildDisplayList(const LaidOutNode& root);

}  // namespace brellan::ui
