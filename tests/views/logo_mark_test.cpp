/*
 * Checks the logo in two stages: first the numbers that logoGeometry computes for a size, then the
 * operations that drawLogoMark records in a GraphicsContext. The geometry tests compare against
 * values worked out independently, from the circle's angles and from the figure at 18 points. The
 * drawing test takes its expected values from logoGeometry for the same size, so it relies on the
 * geometry tests to pin down the actual numbers.
 */
#include "views/logo_mark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brellan {
namespace {

// An absolute tolerance that absorbs the rounding of sines, cosines and products.
constexpr double rounding = 1e-9;

void expectPoint(ui::Point actual, ui::Point expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, rounding) << what;
  EXPECT_NEAR(actual.y, expected.y, rounding) << what;
}

TEST(LogoGeometry, ScalesWithTheWidth) {
  struct Case {
    ui::Size size;
    ui::Point center;
    double unit;
  };
  // The unit is the width divided by 18, so a width of 36 gives 2 whatever the height; only the
  // centre depends on the height.
  const Case cases[] = {
      {{18, 18}, {9, 9}, 1},
      {{36, 36}, {18, 18}, 2},
      {{36, 18}, {18, 9}, 2},  // wider than tall: sized by the width alone, still centred
  };
  for (const auto& c : cases) {
    const LogoGeometry g = logoGeometry(c.size);
    const double u = c.unit;
    expectPoint(g.center, c.center, "centre");
    EXPECT_DOUBLE_EQ(g.unit, u);
    EXPECT_DOUBLE_EQ(g.ringRadius, 6.4 * u);
    EXPECT_DOUBLE_EQ(g.lineWidth, 2.1 * u);
    EXPECT_DOUBLE_EQ(g.openDotRadius, 1.25 * u);
    EXPECT_DOUBLE_EQ(g.centerDotRadius, 2.2 * u);

    const double cx = c.center.x, cy = c.center.y, r = 6.4 * u;
    // Left, bottom, right and top of the circle at i = 0, 30, 60, 90.
    expectPoint(g.ring[0], {cx - r, cy}, "ring start (left)");
    // Point i lies at 180 + 3i degrees, with y growing downwards. At i = 30 the angle is 270, its
    // sine is -1 and y becomes cy + r, the bottom. At i = 90 it is 450, the same as 90, so the
    // ring covers 270 degrees and leaves the upper left quarter open.
    expectPoint(g.ring[30], {cx, cy + r}, "bottom");
    expectPoint(g.ring[60], {cx + r, cy}, "right");
    expectPoint(g.ring[90], {cx, cy - r}, "ring end (top)");
    expectPoint(g.ring[1], {cx + r * std::cos(183 * std::numbers::pi / 180), cy - r * std::sin(183 * std::numbers::pi / 180)}, "3 degrees on");
    // The dot sits at 135 degrees, the middle of the open quarter, where cosine and sine both have
    // the size 0.7071.
    expectPoint(g.openDotCenter, {cx - 0.7071067811865475 * r, cy - 0.7071067811865476 * r}, "open-quarter dot");

    for (const auto& p : g.ring) EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), r, rounding);

    // The figure, with half the line width around the ring, fills a square of 14.9 units.
    double minX = cx, maxX = cx, minY = cy, maxY = cy;
    // The ring has points at all four extremes, so the box spans the full diameter despite the
    // open quarter: 2 * 6.4 + 2.1 = 14.9 units.
    for (const auto& p : g.ring) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(maxX - minX + g.lineWidth, 14.9 * u, rounding);
    EXPECT_NEAR(maxY - minY + g.lineWidth, 14.9 * u, rounding);
  }
}

TEST(LogoGeometry, MatchesTheFigureAtEighteenPoints) {
  const LogoGeometry g = logoGeometry({18, 18});
  expectPoint(g.ring.front(), {2.6, 9}, "left end");
  expectPoint(g.ring.back(), {9, 2.6}, "top end");
  // 9 - 0.7071 * 6.4 is 4.4745 to four decimals, hence the wider tolerance.
  EXPECT_NEAR(g.openDotCenter.x, 4.4745, 1e-4);
  EXPECT_NEAR(g.openDotCenter.y, 4.4745, 1e-4);
  const ui::Rect openDot = g.openDotSquare();
  EXPECT_NEAR(openDot.x, g.openDotCenter.x - 1.25, rounding);
  EXPECT_NEAR(openDot.width, 2.5, rounding);
  const ui::Rect centerDot = g.centerDotSquare();
  // The square reaches one radius out from the centre: 9 - 2.2 = 6.8, with a side of 2 * 2.2 =
  // 4.4.
  EXPECT_NEAR(centerDot.x, 6.8, rounding);
  EXPECT_NEAR(centerDot.y, 6.8, rounding);
  EXPECT_NEAR(centerDot.width, 4.4, rounding);
  EXPECT_NEAR(centerDot.height, 4.4, rounding);
}

TEST(LogoMark, DrawsRingThenOpenDotThenCentreDotInTheForeground) {
  for (ui::Size size : {ui::Size{18, 18}, ui::Size{36, 36}, ui::Size{40, 18}}) {
    ui::GraphicsContext context(size);
    drawLogoMark(context, size);
    const LogoGeometry g = logoGeometry(size);
    const auto& ops = context.operations();
    // This has to be fatal, because the checks below index three operations.
    ASSERT_EQ(ops.size(), 3u);

    const auto& ring = ops[0];
    EXPECT_EQ(ring.kind, ui::GraphicsContext::Operation::Kind::stroke);
    EXPECT_TRUE(ring.shading.isForeground());
    EXPECT_EQ(ring.stroke.lineWidth, g.lineWidth);
    EXPECT_EQ(ring.stroke.lineCap, ui::LineCap::round);
    EXPECT_EQ(ring.stroke.lineJoin, ui::LineJoin::round);
    EXPECT_EQ(ring.stroke.miterLimit, 10);
    EXPECT_TRUE(ring.stroke.dash.empty());
    EXPECT_EQ(ring.stroke.dashPhase, 0);
    const auto& elements = ring.path.elements();
    // Ninety-one ring points make one move and ninety lines, so element i matches ring point i.
    // The count must hold before the loop indexes both.
    ASSERT_EQ(elements.size(), 91u);  // one move, ninety lines, not closed
    EXPECT_EQ(elements[0].kind, ui::Path::ElementKind::move);
    for (std::size_t i = 1; i < elements.size(); ++i) {
      EXPECT_EQ(elements[i].kind, ui::Path::ElementKind::line);
      EXPECT_EQ(elements[i].points[0], g.ring[i]);
    }

    for (std::size_t i : {1u, 2u}) {
      EXPECT_EQ(ops[i].kind, ui::GraphicsContext::Operation::Kind::fill);
      EXPECT_TRUE(ops[i].shading.isForeground());
      EXPECT_EQ(ops[i].fill, ui::FillStyle{});  // non-zero winding, antialiased
    }
    EXPECT_EQ(ops[1].path, ui::Path::ellipseIn(g.openDotSquare()));
    EXPECT_EQ(ops[2].path, ui::Path::ellipseIn(g.centerDotSquare()));
  }
}

}  // namespace
}  // namespace brellan
