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

FittingVStackElement::FittingVStackElement(HorizontalAlignment alignment, double spacing,
                                           std::vector<ElementPtr> children, ResolveOverflow resolveOverflow)
    : alignment_(alignment),
      spacing_(spacing),
      children_(stackChildren(std::move(children), Axis::vertical)),
      resolveOverflow_(std::move(resolveOverflow)) {}

Element& FittingVStackElement::overflowFor(int hiddenCount) {
  auto found = overflows_.find(hiddenCount);
  if (found == overflows_.end()) found = overflows_.emplace(hiddenCount, resolveOverflow_(hiddenCount)).first;
  return *found->second;
}

FittingVStackElement::Arrangement FittingVStackElement::arrange(ProposedSize proposal) {
  const ProposedSize each = childProposal(proposal);
  const bool bounded = sizing(proposal.height) == Sizing::bounded;
  // An unspecified or infinite height leaves no limit, so no child is left out.
  const double room = bounded ? *proposal.height : infinity;

  Arrangement result;
  double height = 0;
  double width = 0;
  // Below `height` plus the spacing before it, a next view of this height still fits.
  auto fits = [&](double next) {
    // With room 100, spacing 8 and heights 40, 40 and 30, the first two reach 88. The third would
    // reach 126, so one child is hidden, and an overflow view fits only up to 4 high.
    const double spacing = result.shown > 0 ? spacing_ : 0;
    return height + spacing + next <= room + fitTolerance;
  };
  auto take = [&](Size size) {
    height += (result.shown > 0 ? spacing_ : 0) + size.height;
    width = std::max(width, size.width);
  };

  for (ElementPtr& child : children_) {
    const Size size = child->sizeThatFits(each);
    // Stops at the first child that does not fit, even if a later one would: build relies on the
    // shown children being a prefix.
    if (!fits(size.height)) break;
    take(size);
    ++result.shown;
  }
  result.hidden = static_cast<int>(children_.size() - result.shown);
  if (result.hidden > 0) {
    // No shown child gives way to the overflow view. If it does not fit it is dropped, while
    // hidden keeps its count.
    Element& overflow = overflowFor(result.hidden);
    const Size size = overflow.sizeThatFits(each);
    if (!overflow.isEmpty() && fits(size.height)) {
      take(size);
      result.overflow = &overflow;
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
    const Point origin = alignedOrigin(Alignment{alignment_, VerticalAlignment::top}, {node.frame.x, cursor},
                                       {node.frame.width, size.height}, size);
    node.children.push_back(child->place(origin, each, context));
    cursor += size.height + spacing_;
  }
}

}  // namespace brellan::ui
