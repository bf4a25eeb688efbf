/*
 * Measures and places one element: place() fixes the frame from the cached size and copies the
 * modifiers into the node before build(), which can therefore rely on both.
 */
#include "platform/ui/layout/element.h"

namespace brellan::ui {

// Entries are never dropped, so whatever measure() depends on must stay unchanged after the first
// call.
Size Element::sizeThatFits(ProposedSize proposal) {
  for (const auto& [cached, size] : sizeCache_) {
    if (cached == proposal) return size;
  }
  const Size size = measure(proposal);
  sizeCache_.emplace_back(proposal, size);
  return size;
}

LaidOutNode Element::place(Point origin, ProposedSize proposal, const PlaceContext& parent) {
  LaidOutNode node;
  const Size size = sizeThatFits(proposal);
  node.frame = {origin.x, origin.y, size.width, size.height};
  node.ownOpacity = opacity;
  node.opacity = parent.opacity * opacity;
  node.accentable = accentable.value_or(parent.accentable);
  node.widgetAccentable = accentable;
  node.accessibilityLabel = accessibilityLabel;
  node.accessibilityElement = accessibilityElement;
  node.containerBackground = containerBackground;
  node.layoutPriority = layoutPriority;
  node.id = id;
  // Children inherit the combined values: a parent at 0.5 and an element at 0.5 hand down 0.25.
  const PlaceContext context{node.opacity, node.accentable};
  build(node, proposal, context);
  return node;
}

// A child larger than its container gets a negative offset when centred or trailing: width 140 in
// 100 starts 20 to the left.
Point alignedOrigin(Alignment alignment, Point containerOrigin, Size container, Size child) {
  Point point = containerOrigin;
  switch (alignment.horizontal) {
    case HorizontalAlignment::leading: break;
    case HorizontalAlignment::center: point.x += (container.width - child.width) / 2; break;
    case HorizontalAlignment::trailing: point.x += container.width - child.width; break;
  }
  switch (alignment.vertical) {
    case VerticalAlignment::top: break;
    case VerticalAlignment::center: point.y += (container.height - child.height) / 2; break;
    case VerticalAlignment::bottom: point.y += container.height - child.height; break;
  }
  return point;
}

}  // namespace brellan::ui
