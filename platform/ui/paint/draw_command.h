#pragma once
// The display list: flat drawing commands in widget coordinates (points), in painting order.
// Fills and strokes carry every vector drawing (shapes, canvases, symbols); one Cairo backend draws the list
// on any surface (image, SVG, PDF, a window's cairo_t).

#include "platform/ui/geometry/path.h"
#include "platform/ui/text/text_measurer.h"
#include "platform/ui/view/color.h"
#include "platform/ui/view/font.h"

#include <optional>
#include <variant>
#include <vector>

namespace brellan::ui {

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
// A text as it is drawn: its visible lines as the measurer gave them (each with its box, from the
// text's top-left corner), in a font with its features, at an origin, in a colour.
struct TextCommand {
  TextLines lines;
  Point origin;
  Rgba color;
  Font font = Font::system(13);  // what the lines were measured in
  bool monospacedDigit = false;  // the font's tabular digits
  friend bool operator==(const TextCommand&, const TextCommand&) = default;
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
