/*
 * Stacks children downwards for as long as they fit the proposed height, and ends with an overflow
 * view when some do not. Both measure() and build() go through arrange(), so the size reported and
 * the children placed follow from the same decision. Repeating it is cheap, since each element
 * caches its sizes and overflow elements are kept per hidden count.
 */
#include "platform/ui/layout/fitting_stack_layout.h"

#include "platform/ui/layout/stack_layout.h"

#include <algorithm>
#include <cmath>

namespace brellan::ui {

namespace {

// Sums of fractional heights land a rounding error away from the height they exactly fill.
constexpr double fitTolerance = 1e-9;

// Every child is asked for its ideal height at the stack's width.
ProposedSize childProposal(ProposedSize proposal) { return {proposal.width, std::nullopt}; }

}  // namespace

// A negative leftOutBefore counts as 0, so it can never lower the hidden count.
FittingVStackElement::FittingVStackElement(HorizontalAlignment alignment, double spacing,
                                           std::vector<ElementPtr> children, ResolveOverflow resolveOverflow,
                                           int leftOutBefore)
    : alignment_(alignment),
      spacing_(spacing),
      children_(stackChildren(std::move(children), Axis::vertical)),
      resolveOverflow_(std::move(resolveOverflow)),
      leftOutBefore_(std::max(0, leftOutBefore)) {}

// Resolves the overflow view once per count, so build() places the very element that arrange()
// measured.
Element& FittingVStackElement::overflowFor(int hiddenCount) {
  auto found = overflows_.find(hiddenCount);
  if (found == overflows_.end()) found = overflows_.emplace(hiddenCount, resolveOverflow_(hiddenCount)).first;
  return *found->second;
}

FittingVStackElement::Arrangement FittingVStackElement::arrange(ProposedSize proposal) {
  const ProposedSize each = childProposal(proposal);
  // Without a bounded height the room is infinite, and no child of finite height is turned away.
  const bool bounded = sizing(proposal.height) == Sizing::bounded;
  const double room = bounded ? *proposal.height : infinity;

  Arrangement result;
  // The height after each child taken, so that children can be given up again for the overflow view.
  std::vector<double> heights;
  // Running maximum, parallel to heights, so giving up a child also gives up its width.
  std::vector<double> widths;
  for (ElementPtr& child : children_) {
    const Size size = child->sizeThatFits(each);
    const double before = heights.empty() ? 0 : heights.back();
    const double after = before + (heights.empty() ? 0 : spacing_) + size.height;
    // Stops at the first child that does not fit, even if a later, shorter one would, so the shown
    // children are always a prefix.
    if (after > room + fitTolerance) break;
    heights.push_back(after);
    widths.push_back(std::max(widths.empty() ? 0.0 : widths.back(), size.width));
  }
  auto hiddenWith = [&](std::size_t shown) { return static_cast<int>(children_.size() - shown) + leftOutBefore_; };
  result.shown = heights.size();
  result.hidden = static_cast<int>(children_.size() - result.shown);
  double height = heights.empty() ? 0 : heights.back();
  double width = widths.empty() ? 0 : widths.back();
  // The line is there for children that do not fit; once there, it counts every item not shown, a child
  // given up to make room for it included.
  if (heights.size() < children_.size()) {
    // Tries the overflow view after all fitting children, then after one fewer each time, down to
    // none. With room 100, spacing 10 and five children of height 30, two fit (70). An overflow of
    // height 20 ends at exactly 100 and reports 3 hidden; one of height 25 would reach 105, so a
    // second child goes and it ends at 65 with 4 hidden. If it fits nowhere, the result set before
    // the loop stands.
    for (std::size_t shown = heights.size() + 1; shown-- > 0;) {
      const int hidden = hiddenWith(shown);
      Element& overflow = overflowFor(hidden);
      // An empty overflow view means no line is wanted, so no child is given up for it.
      if (overflow.isEmpty()) break;
      const Size size = overflow.sizeThatFits(each);
      const double before = shown == 0 ? 0 : heights[shown - 1];
      const double after = before + (shown == 0 ? 0 : spacing_) + size.height;
      if (after <= room + fitTolerance) {
        result.shown = shown;
        result.hidden = hidden;
        result.overflow = &overflow;
        height = after;
        width = std::max(shown == 0 ? 0.0 : widths[shown - 1], size.width);
        break;
      }
    }
  }
  result.total = {width, height};
  return result;
}

Size FittingVStackElement::measure(ProposedSize proposal) { return arrange(proposal).total; }

void FittingVStackElement::build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) {
  const Arrangement arrangement = arrange(proposal);
  node.kind = NodeKind::fittingVStack;
  node.payload = StackPayload{Alignment{alignment_, VerticalAlignment::top}, spacing_, arrangement.hidden};

  std::vector<Element*> shown;
  for (std::size_t i = 0; i < arrangement.shown; ++i) shown.push_back(children_[i].get());
  if (arrangement.overflow != nullptr) shown.push_back(arrangement.overflow);

  const ProposedSize each = childProposal(proposal);
  double cursor = node.frame.y;
  for (Element* child : shown) {
    const Size size = child->sizeThatFits(each);
    // The slot is as tall as the child, so only the horizontal alignment moves it.
    const Point origin = alignedOrigin(Alignment{alignment_, VerticalAlignment::top}, {node.frame.x, cursor},
                                       {node.frame.width, size.height}, size);
    // Must use the proposal the child was measured with, or its placed height could differ from
    // the one the cursor advances by.
    node.children.push_back(child->place(origin, each, context));
    cursor += size.height + spacing_;
  }
}

}  // namespace brellan::ui
