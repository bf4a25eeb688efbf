#include "platform/ui/paint/display_list.h"

#include <algorithm>

namespace brellan::ui {

namespace {

// How many commands the node itself paints (its children aside).
std::size_t ownCommandCount(const LaidOutNode& node) {
  switch (node.kind) {
    case NodeKind::text:
    case NodeKind::image:
    case NodeKind::shape: return 1;
    case NodeKind::canvas: return node.as<CanvasPayload>()->operations.size();
    default: return 0;
  }
}

std::size_t countCommands(const LaidOutNode& node) {
  std::size_t count = ownCommandCount(node);
  for (const LaidOutNode& child : node.children) count += countCommands(child);
  return count;
}

DrawCommand shapeCommand(const LaidOutNode& node, const ShapePayload& shape) {
  if (shape.paint == ShapePayload::Paint::fill) {
    return {FillCommand{shape.geometry.path(node.frame), shape.color, {}}, node.accentable};
  }
  // strokeBorder: the shape inset by half the line width, so the stroke lies wholly inside the edge.
  const double inset = shape.stroke.lineWidth / 2;
  const Rect inner{node.frame.x + inset, node.frame.y + inset, std::max(0.0, node.frame.width - 2 * inset),
                   std::max(0.0, node.frame.height - 2 * inset)};
  ShapeGeometry insetGeometry = shape.geometry;
  insetGeometry.cornerSize = {std::max(0.0, shape.geometry.cornerSize.width - inset),
                              std::max(0.0, shape.geometry.cornerSize.height - inset)};
  return {StrokeCommand{insetGeometry.path(inner), shape.color, shape.stroke}, node.accentable};
}

// The node's own commands, in widget coordinates at full opacity.
void ownCommands(const LaidOutNode& node, DisplayList& list) {
  if (const auto* text = node.as<TextPayload>()) {
    list.push_back({TextCommand{text->layout, node.frame.origin(), text->foreground}, node.accentable});
  } else if (const auto* image = node.as<ImagePayload>()) {
    list.push_back({SymbolCommand{image->systemName, image->font, node.frame, image->foreground}, node.accentable});
  } else if (const auto* shape = node.as<ShapePayload>()) {
    list.push_back(shapeCommand(node, *shape));
  } else if (const auto* canvas = node.as<CanvasPayload>()) {
    for (const CanvasPayload::Operation& operation : canvas->operations) {
      Path path = operation.path.offsetBy(node.frame.x, node.frame.y);
      if (operation.kind == CanvasPayload::Operation::Kind::fill) {
        list.push_back({FillCommand{std::move(path), operation.color, operation.fill}, node.accentable});
      } else {
        list.push_back({StrokeCommand{std::move(path), operation.color, operation.stroke}, node.accentable});
      }
    }
  }
}

void multiplyAlpha(DrawCommand& command, double factor) {
  std::visit(
      [factor](auto& operation) {
        if constexpr (requires { operation.color; }) operation.color.a *= factor;
      },
      command.operation);
}

// alpha: the product of the opacities since the nearest enclosing group, folded into each colour.
void emit(const LaidOutNode& node, double alpha, DisplayList& list) {
  const double own = node.ownOpacity;
  if (own <= 0) return;
  const bool group = own < 1 && countCommands(node) > 1;
  double inner = alpha * own;
  if (group) {
    list.push_back({BeginGroupCommand{alpha * own}, node.accentable});
    inner = 1;
  }
  const std::size_t first = list.size();
  ownCommands(node, list);
  for (std::size_t i = first; i < list.size(); ++i) multiplyAlpha(list[i], inner);
  for (const LaidOutNode& child : node.children) emit(child, inner, list);
  if (group) list.push_back({EndGroupCommand{}, node.accentable});
}

}  // namespace

DisplayList paint(const LaidOutNode& root) {
  DisplayList list;
  emit(root, 1, list);
  return list;
}

}  // namespace brellan::ui
