#include "platform/ui/paint/display_list.h"

namespace brellan::ui {

namespace {

std::size_t countCommands(const LaidOutNode& node) {
  std::size_t count = node.drawing.size();
  for (const LaidOutNode& child : node.children) count += countCommands(child);
  return count;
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
  for (const DrawCommand& command : node.drawing) {
    DrawCommand copy = command;
    multiplyAlpha(copy, inner);
    list.push_back(std::move(copy));
  }
  for (const LaidOutNode& child : node.children) emit(child, inner, list);
  if (group) list.push_back({EndGroupCommand{}, node.accentable});
}

}  // namespace

DisplayList buildDisplayList(const LaidOutNode& root) {
  DisplayList list;
  emit(root, 1, list);
  return list;
}

}  // namespace brellan::ui
