#pragma once
// Canvas: a view that draws with a renderer procedure. It takes the size proposed to it (10 × 10 when a
// dimension is unspecified). The renderer runs at layout, once per render, into a recording context.

#include "platform/ui/view/color.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/view/view.h"

#include <functional>
#include <vector>

namespace brellan::ui {

// How a canvas operation is painted: the foreground style where the canvas is placed, or a colour.
class Shading {
 public:
  static Shading foreground() { return Shading(); }
  static Shading color(Color color) { return Shading(color); }
  bool isForeground() const { return !color_.has_value(); }
  const std::optional<Color>& colorValue() const { return color_; }
  friend bool operator==(const Shading&, const Shading&) = default;

 private:
  Shading() = default;
  explicit Shading(Color color) : color_(color) {}
  std::optional<Color> color_;
};

// Records fills and strokes in the canvas's own coordinates (origin at its top-left corner).
class GraphicsContext {
 public:
  struct Operation {
    enum class Kind { fill, stroke };
    Kind kind;
    Path path;
    Shading shading;
    StrokeStyle stroke;  // stroke only
    FillStyle fill;      // fill only
  };

  explicit GraphicsContext(Size size) : size_(size) {}

  void fill(const Path& path, const Shading& shading, FillStyle style = {});
  void stroke(const Path& path, const Shading& shading, const StrokeStyle& style);
  void stroke(const Path& path, const Shading& shading, double lineWidth = 1);

  Size size() const { return size_; }
  const std::vector<Operation>& operations() const { return operations_; }

 private:
  Size size_;
  std::vector<Operation> operations_;
};

using CanvasRenderer = std::function<void(GraphicsContext&, Size)>;

class Canvas : public View {
 public:
  // opaque: the canvas promises to cover its whole frame (the dump's "opaque").
  Canvas(bool opaque, CanvasRenderer renderer);
  explicit Canvas(CanvasRenderer renderer);
};

}  // namespace brellan::ui
