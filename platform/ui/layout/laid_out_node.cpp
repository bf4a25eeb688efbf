/*
 * Gives a node the type name written to the tree dump, chosen by its kind alone except for shapes,
 * whose geometry supplies the name.
 */
#include "platform/ui/layout/laid_out_node.h"

namespace brellan::ui {

const char* LaidOutNode::typeName() const {
  switch (kind) {
    case NodeKind::emptyView: return "EmptyView";
    case NodeKind::vStack: return "VStack";
    case NodeKind::hStack: return "HStack";
    case NodeKind::zStack: return "ZStack";
    case NodeKind::fittingVStack: return "FittingVStack";
    case NodeKind::forEach: return "ForEach";
    case NodeKind::spacer: return "Spacer";
    case NodeKind::text: return "Text";
    case NodeKind::image: return "Image";
    case NodeKind::shape:
      // A shape node whose payload is of another type yields null here and falls back to the plain
      // name.
      if (const auto* shape = as<ShapePayload>()) return shape->geometry.typeName();
      return "Rectangle";
    case NodeKind::canvas: return "Canvas";
    case NodeKind::button: return "Button";
    case NodeKind::padding: return "Padding";
    case NodeKind::frame: return "Frame";
    case NodeKind::flexibleFrame: return "FlexibleFrame";
    case NodeKind::fixedSize: return "FixedSize";
    case NodeKind::background: return "Background";
    case NodeKind::overlay: return "Overlay";
  }
  // Each enumerator returns above, so only a value outside the enumeration gets here.
  return "EmptyView";
}

}  // namespace brellan::ui
