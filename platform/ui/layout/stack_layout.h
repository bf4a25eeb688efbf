#pragma once
// Stacks, the z-stack, spacers and the empty view (internal).

#include "platform/ui/layout/element.h"

namespace brellan::ui {

class EmptyElement final : public Element {
 public:
  bool isEmpty() const override { return true; }

 protected:
  Size measure(ProposedSize) override { return {}; }
  void build(LaidOutNode& node, ProposedSize, const PlaceContext&) override { node.kind = NodeKind::emptyView; }
};

class SpacerElement final : public Element {
 public:
  explicit SpacerElement(double minLength) : minLength_(minLength) {}
  bool isSpacer() const override { return true; }
  // Set by the stack that holds the spacer; outside a stack it spans both axes.
  std::optional<Axis> axis;

 protected:
  Size measure(ProposedSize proposal) override;
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  double minLength_;
};

class StackElement final : public Element {
 public:
  StackElement(Axis axis, HorizontalAlignment horizontal, VerticalAlignment vertical, double spacing,
               std::vector<ElementPtr> children, bool isForEach = false);
  bool isForEach() const { return isForEach_; }
  // Hands the children of a ForEach to the stack that holds it.
  std::vector<ElementPtr> releaseChildren() { return std::move(children_); }

 protected:
  Size measure(ProposedSize proposal) override;
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  struct Distribution {
    std::vector<ProposedSize> proposals;
    std::vector<Size> sizes;
    Size total;
  };
  Distribution distribute(ProposedSize proposal);

  Axis axis_;
  HorizontalAlignment horizontal_;
  VerticalAlignment vertical_;
  double spacing_;
  std::vector<ElementPtr> children_;
  bool isForEach_;
};

// A stack's children as it lays them out: empty views dropped, the elements of a ForEach in its place,
// spacers told the stack's axis.
std::vector<ElementPtr> stackChildren(std::vector<ElementPtr> children, Axis axis);

class ZStackElement final : public Element {
 public:
  ZStackElement(Alignment alignment, std::vector<ElementPtr> children);

 protected:
  Size measure(ProposedSize proposal) override;
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  Alignment alignment_;
  std::vector<ElementPtr> children_;
};

}  // namespace brellan::ui
