#pragma once
// The fitting vertical stack (internal): the leading children that fit wholly in the proposed height, then,
// when some do not, the overflow view counting every item not shown (those that do not fit and those the
// caller left out before layout). When the overflow view does not fit after the last whole child,
// children are given up, last first, until it does.

#include "platform/ui/layout/element.h"

#include <functional>
#include <map>

namespace brellan::ui {

class FittingVStackElement final : public Element {
 public:
  using ResolveOverflow = std::function<ElementPtr(int hiddenCount)>;
  FittingVStackElement(HorizontalAlignment alignment, double spacing, std::vector<ElementPtr> children,
                       ResolveOverflow resolveOverflow, int leftOutBefore = 0);

 protected:
  Size measure(ProposedSize proposal) override;
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  // What is shown for a proposal: the first `shown` children, and the overflow view when there is one.
  struct Arrangement {
    std::size_t shown = 0;
    int hidden = 0;
    Element* overflow = nullptr;
    Size total;
  };
  Arrangement arrange(ProposedSize proposal);
  Element& overflowFor(int hiddenCount);

  HorizontalAlignment alignment_;
  double spacing_;
  std::vector<ElementPtr> children_;
  ResolveOverflow resolveOverflow_;
  int leftOutBefore_;
  std::map<int, ElementPtr> overflows_;  // resolved once per count
};

}  // namespace brellan::ui
