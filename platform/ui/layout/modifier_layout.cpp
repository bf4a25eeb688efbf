#include "platform/ui/layout/modifier_layout.h"

#include <algorithm>

namespace brellan::ui {

namespace {

std::optional<double> shrink(std::optional<double> length, double by) {
  if (!length) return std::nullopt;
  return std::max(0.0, *length - by);
}

// Flexible frame, one axis. A proposal that asks for the ideal length is answered with the frame's own
// ideal when it has one; the other kinds keep their length (a maximum is infinite, a bound finite).
std::optional<double> effectiveProposal(std::optional<double> proposed, const std::optional<double>& ideal) {
  return sizing(proposed) == Sizing::ideal ? ideal : proposed;
}

// The child's proposal: the effective one clamped to [minimum, maximum]; still ideal without any.
std::optional<double> clampProposal(std::optional<double> proposed, const std::optional<double>& minimum,
                                    const std::optional<double>& ideal, const std::optional<double>& maximum) {
  std::optional<double> length = effectiveProposal(proposed, ideal);
  if (sizing(length) == Sizing::ideal) return std::nullopt;
  if (minimum) length = std::max(*minimum, *length);
  if (maximum) length = std::min(*maximum, *length);
  return length;
}

// The reported length: the child's, pushed towards the proposal by each bound that is set:
// with a maximum min(max, max(child, proposal)); with a minimum max(min, min(child, proposal)).
// Asked for the ideal (and without an ideal of its own) the child's length is clamped to [minimum, maximum];
// asked for the maximum, an infinite maximum bound reports infinity, as flexible as it can be.
double reportedLength(double child, std::optional<double> proposed, const std::optional<double>& minimum,
                      const std::optional<double>& ideal, const std::optional<double>& maximum) {
  const std::optional<double> proposal = effectiveProposal(proposed, ideal);
  const double reference = sizing(proposal) == Sizing::ideal ? child : *proposal;
  double length = child;
  if (minimum) length = std::max(*minimum, std::min(length, reference));
  if (maximum) length = std::min(*maximum, std::max(length, reference));
  return length;
}

}  // namespace

ProposedSize PaddingElement::childProposal(ProposedSize proposal) const {
  return {shrink(proposal.width, insets_.horizontal()), shrink(proposal.height, insets_.vertical())};
}

Size PaddingElement::measure(ProposedSize proposal) {
  const Size child = child_->sizeThatFits(childProposal(proposal));
  return {child.width + insets_.horizontal(), child.height + insets_.vertical()};
}

void PaddingElement::build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) {
  node.kind = NodeKind::padding;
  node.payload = PaddingPayload{insets_};
  node.children.push_back(child_->place({node.frame.x + insets_.leading, node.frame.y + insets_.top},
                                        childProposal(proposal), context));
}

ProposedSize FixedFrameElement::childProposal(ProposedSize proposal) const {
  return {width_ ? width_ : proposal.width, height_ ? height_ : proposal.height};
}

Size FixedFrameElement::measure(ProposedSize proposal) {
  const Size child = child_->sizeThatFits(childProposal(proposal));
  return {width_.value_or(child.width), height_.value_or(child.height)};
}

void FixedFrameElement::build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) {
  node.kind = NodeKind::frame;
  node.payload = FramePayload{width_, height_, alignment_};
  const ProposedSize inner = childProposal(proposal);
  const Size child = child_->sizeThatFits(inner);
  node.children.push_back(
      child_->place(alignedOrigin(alignment_, node.frame.origin(), node.frame.size(), child), inner, context));
}

ProposedSize FlexibleFrameElement::childProposal(ProposedSize proposal) const {
  return {clampProposal(proposal.width, bounds_.minWidth, bounds_.idealWidth, bounds_.maxWidth),
          clampProposal(proposal.height, bounds_.minHeight, bounds_.idealHeight, bounds_.maxHeight)};
}

Size FlexibleFrameElement::measure(ProposedSize proposal) {
  const Size child = child_->sizeThatFits(childProposal(proposal));
  return {reportedLength(child.width, proposal.width, bounds_.minWidth, bounds_.idealWidth, bounds_.maxWidth),
          reportedLength(child.height, proposal.height, bounds_.minHeight, bounds_.idealHeight,
                         bounds_.maxHeight)};
}

void FlexibleFrameElement::build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) {
  node.kind = NodeKind::flexibleFrame;
  node.payload = FlexibleFramePayload{bounds_};
  const ProposedSize inner = childProposal(proposal);
  const Size child = child_->sizeThatFits(inner);
  node.children.push_back(child_->place(
      alignedOrigin(bounds_.alignment, node.frame.origin(), node.frame.size(), child), inner, context));
}

ProposedSize FixedSizeElement::childProposal(ProposedSize proposal) const {
  return {horizontal_ ? std::nullopt : proposal.width, vertical_ ? std::nullopt : proposal.height};
}

Size FixedSizeElement::measure(ProposedSize proposal) { return child_->sizeThatFits(childProposal(proposal)); }

void FixedSizeElement::build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) {
  node.kind = NodeKind::fixedSize;
  node.payload = FixedSizePayload{horizontal_, vertical_};
  // The child was measured at its ideal size on the fixed axes; it is laid out with that size as the
  // proposal, so flexible children (a bar beside a text column) stretch to the measured extent.
  const ProposedSize placed{horizontal_ ? std::optional<double>(node.frame.width) : proposal.width,
                            vertical_ ? std::optional<double>(node.frame.height) : proposal.height};
  node.children.push_back(child_->place(node.frame.origin(), placed, context));
}

void SecondaryElement::build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) {
  node.kind = isOverlay_ ? NodeKind::overlay : NodeKind::background;
  node.payload = AlignmentPayload{alignment_};
  LaidOutNode primary = primary_->place(node.frame.origin(), proposal, context);
  const ProposedSize exact = ProposedSize::exactly(node.frame.size());
  const Size secondarySize = secondary_->sizeThatFits(exact);
  LaidOutNode secondary = secondary_->place(
      alignedOrigin(alignment_, node.frame.origin(), node.frame.size(), secondarySize), exact, context);
  if (isOverlay_) {
    node.children.push_back(std::move(primary));
    node.children.push_back(std::move(secondary));
  } else {
    node.children.push_back(std::move(secondary));
    node.children.push_back(std::move(primary));
  }
}

}  // namespace brellan::ui
