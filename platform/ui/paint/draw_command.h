#pragma once
// The display list: flat drawing commands in widget coordinates (points), in painting order.
// Fills and strokes carry every vector drawing (shapes, canvases, symbols); one Cairo backend draws the list
// on any surface (image, SVG, PDF, a window's cairo_t).

#include "platform/ui/view/color.h"
#include "platform/ui/geometry/path.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace brellan::ui {

class TextLayout;

struct FillCommand {
  Path path;
  Rgba color;
  FillStyle style;
};
struct StrokeCommand {
  Path path;
  Rgba color;
  StrokeStyle style;
};
struct TextCommand {
  std::shared_ptr<const TextLayout> layout;
  Point origin;
  Rgba color;
};
// Content between a begin and its end is composited as one layer at this opacity. With bounds, the layer
// holds only what falls inside them (cheaper than a layer as large as the surface).
struct BeginGroupCommand {
  double opacity = 1;
  std::optional<Rect> bounds;
};
struct EndGroupCommand {};

struct DrawCommand {
  std::variant<FillCommand, StrokeCommand, TextCommand, BeginGroupCommand, EndGroupCommand> operation;
  bool accentable = false;  // belongs to the widgetAccentable group
};

using DisplayList = std::vector<DrawCommand>;

}  // namespace brellan::ui
