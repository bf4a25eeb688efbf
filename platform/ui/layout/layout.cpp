/*
 * Every call resolves the view into a new element tree, so sizes cached in elements last for one
 * call.
 */
#include "platform/ui/layout/layout.h"

#include "platform/ui/layout/element.h"
#include "platform/ui/view/node.h"

namespace brellan::ui {

Size sizeThatFits(const View& view, const Environment& environment, ProposedSize proposal) {
  return resolveView(view, environment)->sizeThatFits(proposal);
}

LaidOutNode layout(const View& view, const Environment& environment, Rect bounds) {
  ElementPtr root = resolveView(view, environment);
  const ProposedSize proposal = ProposedSize::exactly(bounds.size());
  const Size size = root->sizeThatFits(proposal);
  // A view that chose a width of 60 in bounds 100 wide starts 20 in from the left.
  const Point origin = alignedOrigin(Alignment::center(), bounds.origin(), bounds.size(), size);
  return root->place(origin, proposal, PlaceContext{});
}

}  // namespace brellan::ui
