/*
 * Divides a proposed size among a stack's children and places them one after another, or over each
 * other in the z-stack. Constructors drop empty children, and a stack also takes over the children
 * of a ForEach in it, so later steps see a flat list. A stack's measure and build both run
 * distribute, so children must answer equal proposals equally for the placed row to fit the
 * measured frame. Alignment is settled in build, against the node's frame.
 */
#include "platform/ui/layout/stack_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace brellan::ui {

namespace {

// Along is the stack's own direction, across the other, so one algorithm serves both axes: a size
// of 30 by 10 is 30 along a horizontal stack and 10 along a vertical one.
double along(Size size, Axis axis) { return axis == Axis::horizontal ? size.width : size.height; }
double across(Size size, Axis axis) { return axis == Axis::horizontal ? size.height : size.width; }
std::optional<double> along(ProposedSize proposal, Axis axis) {
  return axis == Axis::horizontal ? proposal.width : proposal.height;
}
std::optional<double> across(ProposedSize proposal, Axis axis) {
  return axis == Axis::horizontal ? proposal.height : proposal.width;
}
ProposedSize proposing(std::optional<double> alongLength, std::optional<double> acrossLength, Axis axis) {
  if (axis == Axis::horizontal) return {alongLength, acrossLength};
  return {acrossLength, alongLength};
}
Size sized(double alongLength, double acrossLength, Axis axis) {
  if (axis == Axis::horizontal) return {alongLength, acrossLength};
  return {acrossLength, alongLength};
}

// Spacers share the lowest priority of all.
constexpr double spacerPriority = -std::numeric_limits<double>::infinity();

}  // namespace

// With no length proposed a spacer takes its minimum; an infinite offer comes back infinite, which
// ranks it as fully flexible in distribute.
Size SpacerElement::measure(ProposedSize proposal) {
  if (!axis) {
    return {std::max(minLength_, proposal.width.value_or(minLength_)),
            std::max(minLength_, proposal.height.value_or(minLength_))};
  }
  const double offered = along(proposal, *axis).value_or(minLength_);
  // No extent across the axis, so a spacer never makes its stack thicker.
  return sized(std::max(minLength_, offered), 0, *axis);
}

void SpacerElement::build(LaidOutNode& node, ProposedSize, const PlaceContext&) {
  node.kind = NodeKind::spacer;
  node.payload = SpacerPayload{minLength_};
}

StackElement::StackElement(Axis axis, HorizontalAlignment horizontal, VerticalAlignment vertical, double spacing,
                           std::vector<ElementPtr> children, bool isForEach)
    : axis_(axis),
      horizontal_(horizontal),
      vertical_(vertical),
      spacing_(spacing),
      children_(stackChildren(std::move(children), axis)),
      isForEach_(isForEach) {}

std::vector<ElementPtr> stackChildren(std::vector<ElementPtr> children, Axis axis) {
  std::vector<ElementPtr> flattened;
  for (ElementPtr& child : children) {
    if (child->isEmpty()) continue;
    // One level is enough: the ForEach ran its own children through this function when it was
    // constructed, so a ForEach inside it is already unpacked.
    if (auto* nested = dynamic_cast<StackElement*>(child.get()); nested != nullptr && nested->isForEach()) {
      for (ElementPtr& element : nested->releaseChildren()) flattened.push_back(std::move(element));
      continue;
    }
    if (auto* spacer = dynamic_cast<SpacerElement*>(child.get())) spacer->axis = axis;
    flattened.push_back(std::move(child));
  }
  return flattened;
}

StackElement::Distribution StackElement::distribute(ProposedSize proposal) {
  Distribution result;
  const std::size_t count = children_.size();
  result.proposals.resize(count);
  result.sizes.resize(count);
  // Must come before count - 1, which is unsigned and would wrap around for an empty stack.
  if (count == 0) return result;

  const double totalSpacing = spacing_ * static_cast<double>(count - 1);
  const std::optional<double> offered = along(proposal, axis_);
  const std::optional<double> acrossOffer = across(proposal, axis_);

  if (sizing(offered) != Sizing::bounded) {
    // Ideal or maximum probe: every child gets the same unspecified or infinite length.
    for (std::size_t i = 0; i < count; ++i) {
      result.proposals[i] = proposing(offered, acrossOffer, axis_);
      result.sizes[i] = children_[i]->sizeThatFits(result.proposals[i]);
    }
  } else {
    struct Candidate {
      std::size_t index;
      double priority;
      double minimum;
      double flexibility;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      Element& child = *children_[i];
      const double minimum = along(child.sizeThatFits(minimumProbe(proposal, axis_)), axis_);
      const double maximum = along(child.sizeThatFits(maximumProbe(proposal, axis_)), axis_);
      // A spacer's own layoutPriority is ignored; ranked below every finite priority, spacers are
      // served after the other children.
      const double priority = child.isSpacer() ? spacerPriority : child.layoutPriority;
      candidates.push_back({i, priority, minimum, maximum - minimum});
    }
    // Higher priority first; within a priority the least flexible first.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
      if (a.priority != b.priority) return a.priority > b.priority;
      return a.flexibility < b.flexibility;
    });

    // Offered 100 with spacing 10 and three children of equal priority, 80 remain. One fixed at 20
    // is offered 80 / 3, about 26.7, and takes 20; two fully flexible ones then get 60 / 2 = 30
    // and 30 / 1 = 30. Serving the fixed one first lets the others share what it left over.
    double remaining = *offered - totalSpacing;
    std::size_t groupStart = 0;
    while (groupStart < candidates.size()) {
      std::size_t groupEnd = groupStart;
      while (groupEnd < candidates.size() && candidates[groupEnd].priority == candidates[groupStart].priority) {
        ++groupEnd;
      }
      // A group leaves the lower-priority children their minimum lengths.
      double reservedForLower = 0;
      for (std::size_t j = groupEnd; j < candidates.size(); ++j) reservedForLower += candidates[j].minimum;
      double available = remaining - reservedForLower;
      double used = 0;
      for (std::size_t j = groupStart; j < groupEnd; ++j) {
        const std::size_t left = groupEnd - j;
        // Clamped because spacing and reserved minimums can exceed the offer. A child may still
        // answer more than its share, and the stack then comes out longer than offered.
        const double share = std::max(0.0, available / static_cast<double>(left));
        // Results go back under the child's original index, so build can walk them in child order
        // despite the sorting.
        const std::size_t index = candidates[j].index;
        result.proposals[index] = proposing(share, acrossOffer, axis_);
        result.sizes[index] = children_[index]->sizeThatFits(result.proposals[index]);
        const double length = along(result.sizes[index], axis_);
        available -= length;
        used += length;
      }
      remaining -= used;
      groupStart = groupEnd;
    }
  }

  double alongTotal = totalSpacing;
  double acrossTotal = 0;
  for (const Size& size : result.sizes) {
    alongTotal += along(size, axis_);
    acrossTotal = std::max(acrossTotal, across(size, axis_));
  }
  result.total = sized(alongTotal, acrossTotal, axis_);
  return result;
}

Size StackElement::measure(ProposedSize proposal) { return distribute(proposal).total; }

void StackElement::build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) {
  // A ForEach is built as a node of its own only where no stack unpacked it, for instance inside a
  // ZStackElement.
  if (isForEach_) {
    node.kind = NodeKind::forEach;
  } else {
    node.kind = axis_ == Axis::horizontal ? NodeKind::hStack : NodeKind::vStack;
    node.payload = StackPayload{Alignment{horizontal_, vertical_}, spacing_};
  }
  const Distribution distribution = distribute(proposal);
  double cursor = axis_ == Axis::horizontal ? node.frame.x : node.frame.y;
  // Children align within the node's frame, not the distribution's total. In 40 across, a child of
  // 10 gets offset 15 for center and 30 for bottom or trailing; top and leading keep 0.
  const double acrossExtent = across(node.frame.size(), axis_);
  for (std::size_t i = 0; i < children_.size(); ++i) {
    const Size size = distribution.sizes[i];
    double offset = 0;
    if (axis_ == Axis::horizontal) {
      if (vertical_ == VerticalAlignment::center) offset = (acrossExtent - size.height) / 2;
      if (vertical_ == VerticalAlignment::bottom) offset = acrossExtent - size.height;
    } else {
      if (horizontal_ == HorizontalAlignment::center) offset = (acrossExtent - size.width) / 2;
      if (horizontal_ == HorizontalAlignment::trailing) offset = acrossExtent - size.width;
    }
    const Point origin = axis_ == Axis::horizontal ? Point{cursor, node.frame.y + offset}
                                                   : Point{node.frame.x + offset, cursor};
    // Passes on the proposal that distribute measured with, so the child's size matches the length
    // the cursor moves by.
    node.children.push_back(children_[i]->place(origin, distribution.proposals[i], context));
    cursor += along(size, axis_) + spacing_;
  }
}

// A ForEach is not unpacked here, and no axis is set on a spacer, so one placed directly in a
// z-stack grows both ways.
ZStackElement::ZStackElement(Alignment alignment, std::vector<ElementPtr> children) : alignment_(alignment) {
  for (ElementPtr& child : children) {
    if (!child->isEmpty()) children_.push_back(std::move(child));
  }
}

Size ZStackElement::measure(ProposedSize proposal) {
  Size extent;
  for (ElementPtr& child : children_) {
    const Size size = child->sizeThatFits(proposal);
    extent.width = std::max(extent.width, size.width);
    extent.height = std::max(extent.height, size.height);
  }
  return extent;
}

void ZStackElement::build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) {
  node.kind = NodeKind::zStack;
  node.payload = AlignmentPayload{alignment_};
  for (ElementPtr& child : children_) {
    // Alignment needs the child's own size within the frame, so it is measured with the proposal
    // that place receives.
    const Size size = child->sizeThatFits(proposal);
    node.children.push_back(
        child->place(alignedOrigin(alignment_, node.frame.origin(), node.frame.size(), size), proposal, context));
  }
}

}  // namespace brellan::ui
