#pragma once
// The display list: flat drawing commands in widget coordinates (points), in painting order.
// One Cairo backend draws it on any surface (image, SVG, PDF, a window's cairo_t).

#include "platform/ui/view/color.h"
#include "platform/ui/view/font.h"
#include "platform/ui/geometry/path.h"

#include <memory>
#include <string>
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
struct SymbolCommand {
  std::string name;
  Font font = Font::system(13);
  Rect frame;
  Rgba color;
};
// Content between a begin and its end is composited as one layer at this opacity.
struct BeginGroupCommand {
  double opacity = 1;
};
struct EndGroupCommand {};

struct DrawCommand {
  std::variant<FillCommand, StrokeCommand, TextCommand, SymbolCommand, BeginGroupCommand, EndGroupCommand> operation;
  bool accentable = false;  // belongs to the widgetAccentable group
};

using DisplayList = std::vector<DrawCommand>;

}  // namespace brellan::ui
