/*
 * Computes the figure's geometry from the canvas size, then strokes and fills it. logoGeometry()
 * does all the arithmetic, and drawLogoMark() only turns its result into paths, so proportions are
 * changed in the former.
 */
#include "views/logo_mark.h"

#include <cmath>
#include <numbers>

namespace brellan {
namespace {

constexpr double degrees = std::numbers::pi / 180.0;

// Subtracts the sine because y grows downwards on the canvas while the angles run
// counter-clockwise.
ui::Point onCircle(ui::Point center, double radius, double angleInDegrees) {
  const double angle = angleInDegrees * degrees;
  return {center.x + radius * std::cos(angle), center.y - radius * std::sin(angle)};
}

ui::Rect squareAround(ui::Point center, double radius) {
  return {center.x - radius, center.y - radius, 2 * radius, 2 * radius};
}

}  // namespace

LogoGeometry logoGeometry(ui::Size size) {
  LogoGeometry g;
  g.center = {0.5 * size.width, 0.5 * size.height};
  g.unit = size.width / 18.0;  // the width alone, so a wide canvas keeps the figure round
  g.ringRadius = 6.4 * g.unit;
  g.lineWidth = 2.1 * g.unit;
  g.openDotRadius = 1.25 * g.unit;
  g.centerDotRadius = 2.2 * g.unit;
  for (int i = 0; i < LogoGeometry::ringPointCount; ++i) {
    // The angle goes from 180 (left) through 270 (bottom, i = 30) to 450 (top, i = 90). In an 18
    // by 18 area the ring starts at (2.6, 9) and ends at (9, 2.6).
    g.ring[static_cast<std::size_t>(i)] = onCircle(g.center, g.ringRadius, 180.0 + 270.0 * i / 90.0);
  }
  // 135 degrees is the middle of the gap between the ring's ends at 90 and 180.
  g.openDotCenter = onCircle(g.center, g.ringRadius, 135.0);
  return g;
}

ui::Rect LogoGeometry::openDotSquare() const { return squareAround(openDotCenter, openDotRadius); }
ui::Rect LogoGeometry::centerDotSquare() const { return squareAround(center, centerDotRadius); }

ui::StrokeStyle LogoGeometry::ringStroke() const {
  return ui::StrokeStyle{.lineWidth = lineWidth,
                         .lineCap = ui::LineCap::round,
                         .lineJoin = ui::LineJoin::round,
                         .miterLimit = 10,
                         .dash = {},
                         .dashPhase = 0};
}

void drawLogoMark(ui::GraphicsContext& context, ui::Size size) {
  const LogoGeometry g = logoGeometry(size);

  ui::Path ring;
  ring.move(g.ring.front());
  // Starts at 1 because move() has used point 0. The path is not closed, as closing it would draw
  // a line across the gap.
  for (std::size_t i = 1; i < g.ring.size(); ++i) ring.addLine(g.ring[i]);
  context.stroke(ring, ui::Shading::foreground(), g.ringStroke());

  context.fill(ui::Path::ellipseIn(g.openDotSquare()), ui::Shading::foreground());
  context.fill(ui::Path::ellipseIn(g.centerDotSquare()), ui::Shading::foreground());
}

ui::View LogoMark::body(const ui::Environment&) const {
  return ui::Canvas(drawLogoMark);
}

}  // namespace brellan
