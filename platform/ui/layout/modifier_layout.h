/*
 * Elements that wrap a child and change the proposal it receives, the size reported for it, or
 * where it sits. Padding and both frames derive the child's proposal through one helper in measure
 * and build alike, so the child is placed with the proposal it was measured for; changing one path
 * alone would break that.
 */
#pragma once
// The layout modifiers (internal): padding, fixed and flexible frames, fixedSize, background and overlay.

#include "platform/ui/layout/element.h"
#include "platform/ui/view/view.h"

namespace brellan::ui {

class PaddingElement final : public Element {
 public:
  PaddingElement(ElementPtr child, EdgeInsets insets) : child_(std::move(child)), insets_(insets) {}

 protected:
  Size measure(ProposedSize proposal) override;
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  // Takes the insets off each specified dimension, stopping at zero. With 8 on both sides and 10
  // offered, the child gets 0 and the padding still reports at least 16, more than the offer.
  ProposedSize childProposal(ProposedSize proposal) const;
  ElementPtr child_;
  EdgeInsets insets_;
};

class FixedFrameElement final : public Element {
 public:
  FixedFrameElement(ElementPtr child, std::optional<double> width, std::optional<double> height,
                    Alignment alignment)
      : child_(std::move(child)), width_(width), height_(height), alignment_(alignment) {}

 protected:
  // A set dimension is reported whatever the child chose, so a larger child extends beyond the
  // frame.
  Size measure(ProposedSize proposal) override;
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  ProposedSize childProposal(ProposedSize proposal) const;
  ElementPtr child_;
  std::optional<double> width_;
  std::optional<double> height_;
  Alignment alignment_;
};

class FlexibleFrameElement final : public Element {
 public:
  FlexibleFrameElement(ElementPtr child, const FlexibleFrame& bounds) : child_(std::move(child)), bounds_(bounds) {}

 protected:
  // With bounds 50 to 200, an offer of 300 and a child 80 wide, the child is offered 200 and the
  // frame reports 200. With the minimum alone it reports 80, since only a maximum lets the frame
  // grow towards the offer.
  Size measure(ProposedSize proposal) override;
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  // Applies the minimum before the maximum, so the maximum wins if the two cross.
  ProposedSize childProposal(ProposedSize proposal) const;
  ElementPtr child_;
  FlexibleFrame bounds_;
};

class FixedSizeElement final : public Element {
 public:
  FixedSizeElement(ElementPtr child, bool horizontal, bool vertical)
      : child_(std::move(child)), horizontal_(horizontal), vertical_(vertical) {}

 protected:
  Size measure(ProposedSize proposal) override;
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  // Serves measure only; build offers the measured extent on the fixed axes instead.
  ProposedSize childProposal(ProposedSize proposal) const;
  ElementPtr child_;
  bool horizontal_;
  bool vertical_;
};

// background (secondary painted behind) and overlay (in front): the secondary view is proposed exactly the
// primary's size and aligned on it; the primary alone decides the size.
class SecondaryElement final : public Element {
 public:
  SecondaryElement(bool isOverlay, ElementPtr primary, ElementPtr secondary, Alignment alignment)
      : isOverlay_(isOverlay), primary_(std::move(primary)), secondary_(std::move(secondary)),
        alignment_(alignment) {}

 protected:
  Size measure(ProposedSize proposal) override { return primary_->sizeThatFits(proposal); }
  // The secondary view is first measured here, against the final frame. Child order is painting
  // order, so it goes in first for a background and last for an overlay.
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  bool isOverlay_;
  ElementPtr primary_;
  ElementPtr secondary_;
  Alignment alignment_;
};

}  // namespace brellan::ui
