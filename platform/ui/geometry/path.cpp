#include "platform/ui/geometry/path.h"

#include <algorithm>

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
