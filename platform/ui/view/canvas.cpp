/*
 * Appends each fill or stroke to operations_ in call order, with a default value in the style
 * member its kind does not use.
 */
#include "platform/ui/view/canvas.h"

namespace brellan::ui {

void GraphicsContext::fill(const Path& path, const Shading& shading, FillStyle style) {
  operations_.push_back({Operation::Kind::fill, path, shading, {}, style});
}

void GraphicsContext::stroke(const Path& path, const Shading& shading, const StrokeStyle& style) {
  operations_.push_back({Operation::Kind::stroke, path, shading, style, {}});
}

// A lineWidth of 2 becomes a default StrokeStyle with that width, recorded by the overload above.
void GraphicsContext::stroke(const Path& path, const Shading& shading, double lineWidth) {
  StrokeStyle style;
  style.lineWidth = lineWidth;
  stroke(path, shading, style);
}

}  // namespace brellan::ui
