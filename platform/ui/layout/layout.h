#pragma once
// Entry points of layout: measure a view for a proposal, or lay it out into a rectangle.

#include "platform/ui/view/environment.h"
#include "platform/ui/layout/laid_out_node.h"
#include "platform/ui/layout/proposed_size.h"
#include "platform/ui/view/view.h"

namespace brellan::ui {

// The size the view chooses for the proposal.
Size sizeThatFits(const View& view, const Environment& environment, ProposedSize proposal);

// Proposes bounds' size to the view, then places it centred in bounds at the size it chose.
LaidOutNode layout(const View& view, const Environment& environment, Rect bounds);

}  // namespace brellan::ui
