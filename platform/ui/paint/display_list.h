#pragma once
// Paint: turns a laid-out tree into a display list. Opacity multiplies down the tree: a node with its own
// opacity below 1 that paints more than one command becomes a group (composited once, so overlapping
// children do not double-blend); a single command takes the opacity into its colour.

#include "platform/ui/layout/laid_out_node.h"
#include "platform/ui/paint/draw_command.h"

namespace brellan::ui {

DisplayList paint(const LaidOutNode& root);

}  // namespace brellan::ui
