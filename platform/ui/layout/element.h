#pragma once
// Layout elements (internal): a view node resolved in its environment. An element answers the size it
// chooses for a proposal (cached per proposal, since stacks probe their children several times) and places
// itself, producing a laid-out node.

#include "platform/ui/view/color.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/layout/laid_out_node.h"
#include "platform/ui/layout/proposed_size.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brellan::ui {

// What a parent hands down when placing: the effective opacity and the accent group membership.
struct PlaceContext {
  double opacity = 1;
  bool accentable = false;
};

class Element {
 public:
  virtual ~Element() = default;

  Size sizeThatFits(ProposedSize proposal);
  // Lays the element out at the size it chooses for proposal, its top-left corner at origin.
  LaidOutNode place(Point origin, ProposedSize proposal, const PlaceContext& parent);

  virtual bool isSpacer() const { return false; }
  virtual bool isEmpty() const { return false; }

  // Set by the property modifiers.
  double opacity = 1;
  std::optional<bool> accentable;
  std::optional<std::string> accessibilityLabel;
  std::optional<AccessibilityChildBehavior> accessibilityElement;
  std::optional<Rgba> containerBackground;
  double layoutPriority = 0;
  std::optional<std::string> id;
  bool plainButtonStyle = false;

 protected:
  virtual Size measure(ProposedSize proposal) = 0;
  // Fills in the node's kind, payload and placed children; node.frame is already set.
  virtual void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) = 0;

 private:
  std::vector<std::pair<ProposedSize, Size>> sizeCache_;
};

using ElementPtr = std::unique_ptr<Element>;

// Where a child of this size sits in a container at origin with this size.
Point alignedOrigin(Alignment alignment, Point containerOrigin, Size container, Size child);

// A view resolved in its environment into its element: bodies evaluated, modifiers applied (resolve.cpp).
ElementPtr resolveView(const View& view, const Environment& environment);

}  // namespace brellan::ui
