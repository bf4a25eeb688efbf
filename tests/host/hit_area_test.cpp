#include "host/logic/hit_area.h"

#include <gtest/gtest.h>

#include <vector>

namespace brellan::host {
namespace {

const Frame widget{0, 0, 364, 170};

struct HitCase {
  const char* name;
  std::vector<Frame> symbols;
  std::vector<Frame> expected;
};

class HitAreas : public testing::TestWithParam<HitCase> {};

TEST_P(HitAreas, AreAtLeast24PointsCentredAndNeverOverlap) {
  const HitCase& c = GetParam();
  const std::vector<Frame> areas = hitAreas(c.symbols, minimumHitSide, widget);
  EXPECT_EQ(areas, c.expected);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    for (std::size_t j = i + 1; j < areas.size(); ++j) {
      const bool apart = areas[i].x + areas[i].width <= areas[j].x || areas[j].x + areas[j].width <= areas[i].x ||
                         areas[i].y + areas[i].height <= areas[j].y || areas[j].y + areas[j].height <= areas[i].y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HitAreas,
    testing::Values(
        // Two medium rows' pins, 9 × 13 points, 50 points apart: each gets 24 × 24 around its centre.
        HitCase{"rowsFarApart", {{330, 60, 9, 13}, {330, 110, 9, 13}}, {{322.5, 54.5, 24, 24}, {322.5, 104.5, 24, 24}}},
        // 16 points apart (3 below the first's bottom): they meet halfway between the symbols.
        HitCase{"closeRowsMeetHalfway", {{330, 60, 9, 13}, {330, 76, 9, 13}}, {{322.5, 54.5, 24, 20}, {322.5, 74.5, 24, 20}}},
        HitCase{"sideBySide", {{100, 60, 9, 13}, {114, 60, 9, 13}}, {{92.5, 54.5, 19, 24}, {111.5, 54.5, 19, 24}}},
        // Large enough already: unchanged; at the widget's edge: cut by it.
        HitCase{"alreadyLarge", {{10, 10, 30, 30}}, {{10, 10, 30, 30}}},
        HitCase{"atTheEdge", {{358, 0, 6, 6}}, {{349, 0, 15, 15}}},
        HitCase{"none", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan::host
