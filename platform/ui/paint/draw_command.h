#pragma once
// The display list: flat drawing commands in widget coordinates (points), in painting order.
// Fills and strokes carry every vector drawing (shapes, canvases, symbols); one Cairo backend draws the list
// on any surface (image, SVG, PDF, a window's cairo_t).

#include "platform/ui/view/color.h"
#include "platform/ui/view/font.h"
#include "platform/ui/geometry/path.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace brellan::ui {

class TextLayout;

// Commands compare by value: two equal commands paint the same pixels (what a redraw of only the
// changed parts relies on).
struct FillCommand {
  Path path;
  Rgba color;
  FillStyle style;
  friend bool operator==(const FillCommand&, const FillCommand&) = default;
};
struct StrokeCommand {
  Path path;
  Rgba color;
  StrokeStyle style;
  friend bool operator==(const StrokeCommand&, const StrokeCommand&) = default;
};
struct TextCommand {
  std::shared_ptr<const TextLayout> layout;
  Point origin;
  Rgba color;
  Font font = Font::system(13);  // what the layout was measured in
  bool monospacedDigit = false;
  // The same layout, or one of the same lines, size and face.
  friend bool operator==(const TextCommand& a, const TextCommand& b);
};
// Content between a begin and its end is composited as one layer at this opacity. With bounds, the layer
// holds only what falls inside them (cheaper than a layer as large as the surface).
struct BeginGroupCommand {
  double opacity = 1;
  std::optional<Rect> bounds;
  friend bool operator==(const BeginGroupCommand&, const BeginGroupCommand&) = default;
};
struct EndGroupCommand {
  friend bool operator==(const EndGroupCommand&, const EndGroupCommand&) = default;
};

struct DrawCommand {
  std::variant<FillCommand, StrokeCommand, TextCommand, BeginGroupCommand, EndGroupCommand> operation;
  bool accentable = false;  // belongs to the widgetAccentable group
  friend bool operator==(const DrawCommand&, const DrawCommand&) = default;
};

using DisplayList = std::vector<DrawCommand>;

}  // namespace brellan::ui
