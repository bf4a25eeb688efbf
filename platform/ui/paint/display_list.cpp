#include "platform/ui/paint/display_list.h"

#include <algorithm>

namespace brellan::ui {

namespace {

// How many commands the node itself paints (its children aside).
std::size_t ownCommandCount(const LaidOutNode& node) {
  switch (node.kind) {
    case NodeKind::text:
    case NodeKind::shape: return 1;
    case NodeKind::image: {
      const auto& artwork = node.as<ImagePayload>()->artwork;
      return artwork ? artwork->parts.size() : 0;
    }
    case NodeKind::canvas: return node.as<CanvasPayload>()->operations.size();
    default: return 0;
  }
}

std::size_t countCommands(const LaidOutNode& node) {
  std::size_t count = ownCommandCount(node);
  for (const LaidOutNode& child : node.children) count += countCommands(child);
  return count;
}

Rgba faded(Rgba color, double alpha) {
  color.a *= alpha;
  return color;
}

DrawCommand shapeCommand(const LaidOutNode& node, const ShapePayload& shape, double alpha) {
  if (shape.paint == ShapePayload::Paint::fill) {
    return {FillCommand{shape.geometry.path(node.frame), faded(shape.color, alpha), {}}, node.accentable};
  }
  // strokeBorder: the shape inset by half the line width, so the stroke lies wholly inside the edge.
  // A thin plain border of a rounded rectangle or a capsule (or of a rectangle with mitred corners) is
  // the ring between the edge and the edge inset by the line's width, whose corners are arcs about the
  // same centres: filled as two outlines, even-odd, it covers what the stroke covers to within the
  // tolerance both flatten curves to, without the stroker's work, which was a third of a large frame.
  // An ellipse's inset edge is no ellipse, and a thick line shows the flattening more: those stay
  // strokes.
  const StrokeStyle& stroke = shape.stroke;
  const double width = stroke.lineWidth;
  const ShapeGeometry& geometry = shape.geometry;
  constexpr double thinnestCornerToLine = 1;
  constexpr double thickestRingLine = 1;
  const bool rounded = geometry.kind == ShapeGeometry::Kind::capsule ||
                       (geometry.kind == ShapeGeometry::Kind::roundedRectangle &&
                        geometry.cornerSize.width > thinnestCornerToLine * width &&
                        geometry.cornerSize.height > thinnestCornerToLine * width);
  const bool mitred = geometry.kind == ShapeGeometry::Kind::rectangle && stroke.lineJoin == LineJoin::miter &&
                      stroke.miterLimit >= 1.5;
  if ((rounded || mitred) && stroke.dash.empty() && width > 0 && width <= thickestRingLine &&
      node.frame.width > 2 * width && node.frame.height > 2 * width) {
    const Rect hole{node.frame.x + width, node.frame.y + width, node.frame.width - 2 * width,
                    node.frame.height - 2 * width};
    ShapeGeometry holeGeometry = geometry;
    holeGeometry.cornerSize = {std::max(0.0, geometry.cornerSize.width - width),
                               std::max(0.0, geometry.cornerSize.height - width)};
    Path ring = geometry.path(node.frame);
    ring.addPath(holeGeometry.path(hole));
    return {FillCommand{std::move(ring), faded(shape.color, alpha), FillStyle{true, true}}, node.accentable};
  }
  const double inset = shape.stroke.lineWidth / 2;
  const Rect inner{node.frame.x + inset, node.frame.y + inset, std::max(0.0, node.frame.width - 2 * inset),
                   std::max(0.0, node.frame.height - 2 * inset)};
  ShapeGeometry insetGeometry = shape.geometry;
  insetGeometry.cornerSize = {std::max(0.0, shape.geometry.cornerSize.width - inset),
                              std::max(0.0, shape.geometry.cornerSize.height - inset)};
  return {StrokeCommand{insetGeometry.path(inner), faded(shape.color, alpha), shape.stroke}, node.accentable};
}

// The symbol's parts, its grid fitted into the frame without distortion and centred.
void symbolCommands(const LaidOutNode& node, const ImagePayload& image, double alpha, DisplayList& list) {
  if (!image.artwork || image.artwork->parts.empty()) return;
  const SymbolArtwork& artwork = *image.artwork;
  const Rect& frame = node.frame;
  if (frame.width <= 0 || frame.height <= 0 || artwork.grid.width <= 0 || artwork.grid.height <= 0) return;
  const double scale = std::min(frame.width / artwork.grid.width, frame.height / artwork.grid.height);
  const double x = frame.midX() - artwork.grid.width * scale / 2;
  const double y = frame.midY() - artwork.grid.height * scale / 2;
  const double strokeScale = symbolStrokeScale(image.font.weight());
  Rgba color = faded(image.foreground, alpha);
  // The parts overlap (a filled pin's outline, the lock's shackle in its body): in a translucent colour
  // they would darken where they meet, so they are drawn opaque in a layer composited once at the colour's
  // opacity. The layer holds only the frame and a margin for round caps.
  const bool layered = color.a < 1 && artwork.parts.size() > 1;
  if (layered) {
    const double margin = std::max(frame.width, frame.height) * 0.25;
    const Rect bounds{frame.x - margin, frame.y - margin, frame.width + 2 * margin, frame.height + 2 * margin};
    list.push_back({BeginGroupCommand{color.a, bounds}, node.accentable});
    color.a = 1;
  }
  for (const SymbolArtwork::Part& part : artwork.parts) {
    Path path = part.path.scaledBy(scale).offsetBy(x, y);
    if (part.kind == SymbolArtwork::Part::Kind::fill) {
      list.push_back({FillCommand{std::move(path), color, part.fill}, node.accentable});
    } else {
      StrokeStyle stroke = part.stroke;
      stroke.lineWidth *= scale * strokeScale;
      for (double& length : stroke.dash) length *= scale;
      stroke.dashPhase *= scale;
      list.push_back({StrokeCommand{std::move(path), color, std::move(stroke)}, node.accentable});
    }
  }
  if (layered) list.push_back({EndGroupCommand{}, node.accentable});
}

// The node's own commands, in widget coordinates, their colours faded by alpha.
void ownCommands(const LaidOutNode& node, double alpha, DisplayList& list) {
  if (const auto* text = node.as<TextPayload>()) {
    if (text->layout == nullptr) return;
    list.push_back({TextCommand{text->layout->drawnLines(), node.frame.origin(), faded(text->foreground, alpha),
                                text->font, text->monospacedDigit},
                    node.accentable});
  } else if (const auto* image = node.as<ImagePayload>()) {
    symbolCommands(node, *image, alpha, list);
  } else if (const auto* shape = node.as<ShapePayload>()) {
    list.push_back(shapeCommand(node, *shape, alpha));
  } else if (const auto* canvas = node.as<CanvasPayload>()) {
    for (const CanvasPayload::Operation& operation : canvas->operations) {
      Path path = operation.path.offsetBy(node.frame.x, node.frame.y);
      const Rgba color = faded(operation.color, alpha);
      if (operation.kind == CanvasPayload::Operation::Kind::fill) {
        list.push_back({FillCommand{std::move(path), color, operation.fill}, node.accentable});
      } else {
        list.push_back({StrokeCommand{std::move(path), color, operation.stroke}, node.accentable});
      }
    }
  }
}

// alpha: the product of the opacities since the nearest enclosing group, folded into each colour.
void emit(const LaidOutNode& node, double alpha, DisplayList& list) {
  const double own = node.ownOpacity;
  if (own <= 0) return;
  const bool group = own < 1 && countCommands(node) > 1;
  double inner = alpha * own;
  if (group) {
    list.push_back({BeginGroupCommand{alpha * own, std::nullopt}, node.accentable});
    inner = 1;
  }
  ownCommands(node, inner, list);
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
