#include "platform/ui/geometry/continuous_corners.h"

#include <algorithm>
#include <array>

namespace brellan::ui {

namespace {

constexpr double kappa = 0.5522847498307936;

// A corner as eleven points (start, curve, line, curve, curve) in units of the radius: x measured back
// along the incoming edge from the corner's vertex, y measured along the outgoing edge.
using CornerPoints = std::array<Point, 11>;

// The published construction, written for the top-right corner.
constexpr CornerPoints continuousCorner{{
    {1.52866483, 0},
    {1.08849323, 0}, {0.86840689, 0}, {0.66993427, 0.065496},
    {0.63149399, 0.074911},
    {0.37282392, 0.16905899}, {0.16906013, 0.37282401}, {0.07491176, 0.63149399},
    {0, 0.86840701}, {0, 1.08849299}, {0, 1.52866483},
}};

// The circular quarter arc in the same eleven points: the first and last curves and the line collapse.
constexpr CornerPoints circularCorner{{
    {1, 0},
    {1, 0}, {1, 0}, {1, 0},
    {1, 0},
    {1 - kappa, 0}, {0, 1 - kappa}, {0, 1},
    {0, 1}, {0, 1}, {0, 1},
}};

Point mix(Point circular, Point continuous, double t) {
  return {circular.x + (continuous.x - circular.x) * t, circular.y + (continuous.y - circular.y) * t};
}

struct Corner {
  Point vertex;
  Point incoming;  // direction of travel along the edge that arrives at the corner
  Point outgoing;  // direction of travel along the edge that leaves it
};

// Maps a corner-space point (a along the incoming edge back from the vertex, b along the outgoing edge).
Point place(const Corner& corner, Point p, Size radius) {
  const double dx = -corner.incoming.x * p.x + corner.outgoing.x * p.y;
  const double dy = -corner.incoming.y * p.x + corner.outgoing.y * p.y;
  return {corner.vertex.x + dx * radius.width, corner.vertex.y + dy * radius.height};
}

std::array<Corner, 4> cornersOf(Rect rect) {
  // Clockwise on screen, starting with the top-right corner.
  return {{
      {{rect.maxX(), rect.minY()}, {1, 0}, {0, 1}},
      {{rect.maxX(), rect.maxY()}, {0, 1}, {-1, 0}},
      {{rect.minX(), rect.maxY()}, {-1, 0}, {0, -1}},
      {{rect.minX(), rect.minY()}, {0, -1}, {1, 0}},
  }};
}

Size clampedRadius(Rect rect, Size cornerSize) {
  const double halfWidth = std::max(0.0, rect.width / 2);
  const double halfHeight = std::max(0.0, rect.height / 2);
  return {std::clamp(cornerSize.width, 0.0, halfWidth), std::clamp(cornerSize.height, 0.0, halfHeight)};
}

// Appends one corner's curves, from its start point (the current point) to its end point.
void addCorner(Path& path, const Corner& corner, Size radius, const CornerPoints& points) {
  path.addCurve(place(corner, points[3], radius), place(corner, points[1], radius), place(corner, points[2], radius));
  path.addLine(place(corner, points[4], radius));
  path.addCurve(place(corner, points[7], radius), place(corner, points[5], radius), place(corner, points[6], radius));
  path.addCurve(place(corner, points[10], radius), place(corner, points[8], radius), place(corner, points[9], radius));
}

Path roundedRect(Rect rect, Size radius, const CornerPoints& points) {
  Path path;
  const auto corners = cornersOf(rect);
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Corner& corner = corners[i];
    const Point start = place(corner, points[0], radius);
    if (i == 0) {
      path.move(start);
    } else {
      path.addLine(start);
    }
    addCorner(path, corner, radius, points);
  }
  path.closeSubpath();
  return path;
}

// The corner construction blended for the room the rectangle leaves (see continuousRoundedRect).
CornerPoints continuousPoints(Rect rect, Size radius) {
  // How far the smooth reach fits along each edge: 1 when the full 1.528 r fits, 0 when only r does.
  auto fit = [](double halfSide, double r) {
    return std::clamp((halfSide / r - 1) / (continuousCornerExtent - 1), 0.0, 1.0);
  };
  const double t = std::min(fit(rect.width / 2, radius.width), fit(rect.height / 2, radius.height));
  CornerPoints points{};
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = mix(circularCorner[i], continuousCorner[i], t);
  return points;
}

}  // namespace

Path circularRoundedRect(Rect rect, Size cornerSize) {
  return roundedRect(rect, clampedRadius(rect, cornerSize), circularCorner);
}

Path continuousRoundedRect(Rect rect, Size cornerSize) {
  const Size radius = clampedRadius(rect, cornerSize);
  if (radius.width <= 0 || radius.height <= 0) return Path::rect(rect);
  return roundedRect(rect, radius, continuousPoints(rect, radius));
}

Path continuousCornerAreas(Rect rect, Size cornerSize) {
  const Size radius = clampedRadius(rect, cornerSize);
  Path path;
  if (radius.width <= 0 || radius.height <= 0) return path;
  const CornerPoints points = continuousPoints(rect, radius);
  for (const Corner& corner : cornersOf(rect)) {
    path.move(corner.vertex);
    path.addLine(place(corner, points[0], radius));
    addCorner(path, corner, radius, points);
    path.closeSubpath();
  }
  return path;
}

}  // namespace brellan::ui
