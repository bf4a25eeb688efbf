#include "platform/ui/layout/element.h"

#include "platform/ui/output/tree_dump.h"

namespace brellan::ui {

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
  node.accessibilityLabel = accessibilityLabel;
  node.containerBackground = containerBackground;
  const PlaceContext context{node.opacity, node.accentable};
  build(node, proposal, context);
  if (id) node.attributes["id"] = *id;
  if (accessibilityLabel) node.attributes["accessibilityLabel"] = *accessibilityLabel;
  if (accentable) node.attributes["widgetAccentable"] = *accentable;
  if (containerBackground) node.attributes["containerBackground"] = toJson(*containerBackground);
  if (layoutPriority != 0) node.attributes["layoutPriority"] = layoutPriority;
  return node;
}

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

const char* name(HorizontalAlignment alignment) {
  switch (alignment) {
    case HorizontalAlignment::leading: return "leading";
    case HorizontalAlignment::center: return "center";
    case HorizontalAlignment::trailing: return "trailing";
  }
  return "center";
}

const char* name(VerticalAlignment alignment) {
  switch (alignment) {
    case VerticalAlignment::top: return "top";
    case VerticalAlignment::center: return "center";
    case VerticalAlignment::bottom: return "bottom";
  }
  return "center";
}

std::string name(Alignment alignment) {
  const bool centerX = alignment.horizontal == HorizontalAlignment::center;
  const bool centerY = alignment.vertical == VerticalAlignment::center;
  if (centerX && centerY) return "center";
  if (centerY) return name(alignment.horizontal);
  if (centerX) return name(alignment.vertical);
  std::string horizontal = name(alignment.horizontal);
  horizontal[0] = static_cast<char>(horizontal[0] - 'a' + 'A');
  return std::string(name(alignment.vertical)) + horizontal;
}

}  // namespace brellan::ui
