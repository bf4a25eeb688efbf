#include "platform/ui/geometry/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brellan::ui {

namespace {
// The control distance of a cubic Bézier quarter circle, in units of the radius.
constexpr double kappa = 0.5522847498307936;
}  // namespace

Path Path::ellipseIn(Rect rect) {
  Path path;
  path.addEllipse(rect);
  return path;
}

Path Path::rect(Rect rect) {
  Path path;
  path.addRect(rect);
  return path;
}

void Path::move(Point to) { elements_.push_back({ElementKind::move, {to, {}, {}}}); }

void Path::addLine(Point to) {
  if (elements_.empty()) {
    move(to);
    return;
  }
  elements_.push_back({ElementKind::line, {to, {}, {}}});
}

void Path::addCurve(Point to, Point control1, Point control2) {
  if (elements_.empty()) move(control1);
  elements_.push_back({ElementKind::curve, {to, control1, control2}});
}

void Path::closeSubpath() {
  if (!elements_.empty()) elements_.push_back({ElementKind::close, {}});
}

namespace {

// The largest distance from the circle of a cubic arc of `angle` radians, in units of the radius.
double cubicArcError(double angle) {
  const double s = std::sin(angle / 4);
  const double c = std::cos(angle / 4);
  return 2.0 / 27.0 * std::pow(s, 6) / (c * c);
}

// The widest angle of the form pi/k whose cubic stays within tolerance of a circle of that radius.
double widestArcPiece(double tolerance, double radius) {
  int k = 1;
  while (k < 1000 && cubicArcError(std::numbers::pi / k) >= tolerance / radius) ++k;
  return std::numbers::pi / k;
}

}  // namespace

void Path::addArc(Point center, double radius, double startAngle, double endAngle, ArcDirection direction,
                  double tolerance) {
  constexpr double turn = 2 * std::numbers::pi;
  // The sweep runs in the given direction, less than one full turn further.
  if (direction == ArcDirection::increasingAngle) {
    while (endAngle < startAngle) endAngle += turn;
  } else {
    while (endAngle > startAngle) endAngle -= turn;
  }
  auto at = [&](double angle) { return Point{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)}; };
  const Point start = at(startAngle);
  if (elements_.empty() || elements_.back().kind == ElementKind::close) {
    move(start);
  } else if (const Point current = elements_.back().points[0];
             std::hypot(current.x - start.x, current.y - start.y) > 1e-9) {
    addLine(start);
  }
  if (radius <= 0 || startAngle == endAngle) return;
  // Halves of more than half a turn are cut in two first, then each into equal pieces no wider than the
  // tolerance allows: the same pieces as Cairo's own arcs, so a drawing keeps its pixels.
  const double sweep = endAngle - startAngle;
  const int halves = std::abs(sweep) > std::numbers::pi + 1e-12 ? 2 : 1;
  const double widest = widestArcPiece(tolerance, radius);
  for (int half = 0; half < halves; ++half) {
    const double from = startAngle + half * sweep / halves;
    const double piece = sweep / halves;
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(piece) / widest)));
    const double step = piece / segments;
    // The control distance of a cubic arc of `step` radians, along the tangents at its ends.
    const double handle = 4.0 / 3.0 * std::tan(step / 4) * radius;
    for (int i = 0; i < segments; ++i) {
      const double a = from + i * step;
      const double b = i + 1 == segments ? from + piece : a + step;
      const Point p = at(a);
      const Point q = at(b);
      addCurve(q, {p.x - handle * std::sin(a), p.y + handle * std::cos(a)},
               {q.x + handle * std::sin(b), q.y - handle * std::cos(b)});
    }
  }
}

void Path::addEllipse(Rect r) {
  const double cx = r.midX();
  const double cy = r.midY();
  const double rx = r.width / 2;
  const double ry = r.height / 2;
  const double kx = rx * kappa;
  const double ky = ry * kappa;
  // Clockwise on screen from the rightmost point, as the toolkit's ellipse does.
  move({cx + rx, cy});
  addCurve({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
  addCurve({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
  addCurve({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
  addCurve({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
  closeSubpath();
}

void Path::addRect(Rect r) {
  move({r.minX(), r.minY()});
  addLine({r.maxX(), r.minY()});
  addLine({r.maxX(), r.maxY()});
  addLine({r.minX(), r.maxY()});
  closeSubpath();
}

void Path::addPath(const Path& other) {
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

Path Path::offsetBy(double dx, double dy) const {
  Path result = *this;
  for (Element& element : result.elements_) {
    for (Point& point : element.points) {
      point.x += dx;
      point.y += dy;
    }
  }
  return result;
}

Path Path::scaledBy(double factor) const {
  Path result = *this;
  for (Element& element : result.elements_) {
    for (Point& point : element.points) {
      point.x *= factor;
      point.y *= factor;
    }
  }
  return result;
}

Rect Path::boundingRect() const {
  bool any = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  auto include = [&](Point p) {
    if (!any) {
      minX = maxX = p.x;
      minY = maxY = p.y;
      any = true;
      return;
    }
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  };
  for (const Element& element : elements_) {
    switch (element.kind) {
      case ElementKind::move:
      case ElementKind::line: include(element.points[0]); break;
      case ElementKind::curve:
        for (const Point& point : element.points) include(point);
        break;
      case ElementKind::close: break;
    }
  }
  return any ? Rect{minX, minY, maxX - minX, maxY - minY} : Rect{};
}

}  // namespace brellan::ui
