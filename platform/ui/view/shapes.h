#pragma once
// Shapes fill the size proposed to them. A bare shape fills with the foreground style; fill and
// strokeBorder choose the style. strokeBorder strokes inside the edge, on the shape inset by half the width.

#include "platform/ui/view/color.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/view/view.h"

namespace brellan::ui {

enum class RoundedCornerStyle { circular, continuous };

// Which shape, independent of its size.
struct ShapeGeometry {
  enum class Kind { rectangle, roundedRectangle, capsule, ellipse };
  Kind kind = Kind::rectangle;
  Size cornerSize{};  // roundedRectangle only
  RoundedCornerStyle style = RoundedCornerStyle::continuous;

  // The outline in rect. A corner larger than half the shorter side is reduced to it.
  Path path(Rect rect) const;
  // The corner radius the shape has in a rect of this size (the dump's "cornerRadius"), 0 for none.
  double cornerRadius(Size size) const;
  const char* typeName() const;
  friend bool operator==(const ShapeGeometry&, const ShapeGeometry&) = default;
};

class Shape : public View {
 public:
  View fill(ShapeStyle style) const;
  View strokeBorder(ShapeStyle style, double lineWidth = 1) const;
  View strokeBorder(ShapeStyle style, StrokeStyle strokeStyle) const;
  const ShapeGeometry& geometry() const { return geometry_; }

 protected:
  explicit Shape(ShapeGeometry geometry);

 private:
  ShapeGeometry geometry_;
};

class Rectangle : public Shape {
 public:
  Rectangle();
};

class RoundedRectangle : public Shape {
 public:
  explicit RoundedRectangle(Size cornerSize, RoundedCornerStyle style = RoundedCornerStyle::continuous);
  explicit RoundedRectangle(double cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::continuous);
};

// A rounded rectangle whose corner radius is half its shorter side.
class Capsule : public Shape {
 public:
  explicit Capsule(RoundedCornerStyle style = RoundedCornerStyle::continuous);
};

class Ellipse : public Shape {
 public:
  Ellipse();
};

}  // namespace brellan::ui
