#pragma once
// A vector path of straight lines and cubic curves, in the coordinates of whoever draws it.

#include "platform/ui/geometry/geometry.h"

#include <array>
#include <vector>

namespace brellan::ui {

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
  double lineWidth = 1;
  LineCap lineCap = LineCap::butt;
  LineJoin lineJoin = LineJoin::miter;
  double miterLimit = 10;
  std::vector<double> dash;
  double dashPhase = 0;
  friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

// Non-zero winding unless evenOdd; always antialiased unless antialiased is false.
struct FillStyle {
  bool evenOdd = false;
  bool antialiased = true;
  friend bool operator==(const FillStyle&, const FillStyle&) = default;
};

class Path {
 public:
  enum class ElementKind { move, line, curve, close };
  // points[0] is the end point; points[1], points[2] are the control points of a curve.
  struct Element {
    ElementKind kind;
    std::array<Point, 3> points{};
    friend bool operator==(const Element&, const Element&) = default;
  };

  static Path ellipseIn(Rect rect);
  static Path rect(Rect rect);

  void move(Point to);
  void addLine(Point to);
  void addCurve(Point to, Point control1, Point control2);
  void closeSubpath();
  // A circular arc from startAngle to endAngle (radians, y down, so increasing angles turn clockwise on
  // screen), as few cubic curves as stay within tolerance (in the path's units) of the circle. Like a
  // line, it is joined to the current point; it starts a sub-path when there is none (an empty path, or
  // after a close).
  enum class ArcDirection { increasingAngle, decreasingAngle };
  void addArc(Point center, double radius, double startAngle, double endAngle,
              ArcDirection direction = ArcDirection::increasingAngle, double tolerance = 0.05);
  void addEllipse(Rect rect);
  void addRect(Rect rect);
  void addPath(const Path& other);

  Path offsetBy(double dx, double dy) const;
  // Every point multiplied by factor, about the origin.
  Path scaledBy(double factor) const;
  // The smallest rectangle holding every point, control points included.
  Rect boundingRect() const;
  bool empty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }

  friend bool operator==(const Path&, const Path&) = default;

 private:
  std::vector<Element> elements_;
};

}  // namespace brellan::ui
