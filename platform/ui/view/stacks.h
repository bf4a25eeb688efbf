#pragma once
// Containers: stacks, spacers, ForEach.

#include "platform/ui/view/view.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace brellan::ui {

// The spacing between stack children and the spacer minimum when none is given.
inline constexpr double defaultSpacing = 8;

class VStack : public View {
 public:
  VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
  explicit VStack(std::vector<View> children);
};

class HStack : public View {
 public:
  HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
  explicit HStack(std::vector<View> children);
};

// A vertical stack that shows only as many of its leading children as fit wholly in the proposed height.
// When children are left out, `overflow(how many)` stands in their place after the last one shown, if it
// fits too. Every child is measured at its ideal height, so a spacer inside takes its minimum length.
// The stack is as tall as what it shows; with no height to fit in (an ideal or infinite proposal) it shows
// every child, like a VStack.
class FittingVStack : public View {
 public:
  using Overflow = std::function<View(int hiddenCount)>;
  // `leftOutBefore` counts items the caller left out before any was laid out (past a limit): when children
  // do not fit, the overflow view counts those items too.
  FittingVStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children,
                Overflow overflow, int leftOutBefore = 0);
};

// Overlays its children, centred (or aligned) on each other; the size is their common extent.
class ZStack : public View {
 public:
  ZStack(Alignment alignment, std::vector<View> children);
  explicit ZStack(std::vector<View> children);
};

class Spacer : public View {
 public:
  explicit Spacer(std::optional<double> minLength = std::nullopt);
};

// One child per element, in order, each identified by its key. Inside a stack its elements are the
// stack's children; elsewhere it lays out as a VStack with the default spacing.
class ForEach : public View {
 public:
  explicit ForEach(std::vector<std::pair<std::string, View>> keyedChildren);

  template <class Range, class IdOf, class Make>
  ForEach(const Range& items, IdOf idOf, Make make) : ForEach(collect(items, idOf, make)) {}

 private:
  template <class Range, class IdOf, class Make>
  static std::vector<std::pair<std::string, View>> collect(const Range& items, IdOf& idOf, Make& make) {
    std::vector<std::pair<std::string, View>> keyed;
    for (const auto& item : items) {
      keyed.emplace_back(std::string(std::invoke(idOf, item)), View(std::invoke(make, item)));
    }
    return keyed;
  }
};

}  // namespace brellan::ui
