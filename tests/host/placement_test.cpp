/*
 * Follows a widget window's place from text to coordinates: corner and margin are parsed, the
 * command line, file and defaults merge into one placement, windows are stacked into offsets, and
 * an offset becomes an absolute position. Offsets count inwards from the chosen corner; only the
 * last step turns them into coordinates that grow right and down. The tests compare plain values
 * and share no state.
 */
#include "host/logic/placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brellan::host {
namespace {

TEST(Placement, ParsesCornersAndMargins) {
  EXPECT_EQ(parseCorner("top-left"), Corner::topLeft);
  EXPECT_EQ(parseCorner("top-right"), Corner::topRight);
  EXPECT_EQ(parseCorner("bottom-left"), Corner::bottomLeft);
  EXPECT_EQ(parseCorner("bottom-right"), Corner::bottomRight);
  for (const char* bad : {"", "top", "Top-Left", "topLeft", "top-left "}) EXPECT_EQ(parseCorner(bad), std::nullopt) << bad;
  // The round trip ties name() to parseCorner(): a spelling changed in only one of them fails
  // here.
  for (Corner corner : {Corner::topLeft, Corner::topRight, Corner::bottomLeft, Corner::bottomRight}) {
    EXPECT_EQ(parseCorner(name(corner)), corner);
  }
  EXPECT_EQ(parseMargin("0"), 0);
  EXPECT_EQ(parseMargin("24"), 24);
  EXPECT_EQ(parseMargin("1000"), 1000);
  // A sign, a unit, a fraction or a leading space refuses the whole text. The last number does not
  // fit a 32-bit int, so it must be refused and not wrapped into range.
  for (const char* bad : {"", "-1", "1001", "12px", "1.5", " 3", "99999999999"}) EXPECT_EQ(parseMargin(bad), std::nullopt) << bad;
}

TEST(Placement, CommandLineWinsOverFileOverDefaults) {
  const PlacementSettings file{Corner::bottomLeft, 8};
  EXPECT_EQ(resolvePlacement({}, std::nullopt, std::nullopt), (Placement{Corner::topRight, 24}));
  EXPECT_EQ(resolvePlacement(file, std::nullopt, std::nullopt), (Placement{Corner::bottomLeft, 8}));
  EXPECT_EQ(resolvePlacement(file, Corner::topLeft, std::nullopt), (Placement{Corner::topLeft, 8}));
  // Corner and margin are resolved separately, and a margin of 0 counts as given: it replaces the
  // file's 8 while the file's corner stays.
  EXPECT_EQ(resolvePlacement(file, std::nullopt, 0), (Placement{Corner::bottomLeft, 0}));
}

struct StackCase {
  const char* name;
  int margin;
  Size area;
  std::vector<Size> windows;
  std::vector<CornerOffset> expected;
};

class Stacking : public ::testing::TestWithParam<StackCase> {};

TEST_P(Stacking, KeepsOneMarginEverywhere) {
  const StackCase& c = GetParam();
  EXPECT_EQ(stackInCorner(Placement{Corner::topRight, c.margin}, c.area, c.windows), c.expected);
}

// In the four-family column each offset is the one before plus that window's height and the
// margin: 24 + 170 + 24 = 218, then 412, then 818. A new column moves in by width plus margin: 24
// + 364 + 24 = 412.
INSTANTIATE_TEST_SUITE_P(
    Table, Stacking,
    ::testing::Values(
        StackCase{"one", 24, {1920, 1080}, {{364, 170}}, {{24, 24}}},
        StackCase{"fourFamiliesFitInOneColumn", 24, {1920, 1300},
                  {{170, 170}, {364, 170}, {364, 382}, {768, 382}},
                  {{24, 24}, {24, 218}, {24, 412}, {24, 818}}},
        // 24 + 382 + 24 + 382 + 24 = 836 > 800: the second large widget starts a column further in.
        StackCase{"overflowStartsNewColumn", 24, {1280, 800}, {{364, 382}, {364, 382}, {170, 170}},
                  {{24, 24}, {412, 24}, {412, 430}}},
        // A single window taller than the area still goes to the corner instead of nowhere.
        StackCase{"tooTallStaysInCorner", 10, {300, 100}, {{364, 382}}, {{10, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's own size counts only on the far sides: left is 100 + 24 = 124, while right is 100 +
// 1000 - 24 - 364 = 712.
TEST(Placement, AbsolutePositionCountsFromEachCorner) {
  const Point origin{100, 30};  // e.g. a panel at the top of a monitor to the right of another
  const Size area{1000, 700};
  const Size window{364, 170};
  const CornerOffset offset{24, 10};
  EXPECT_EQ(absolutePosition(Corner::topLeft, origin, area, window, offset), (Point{124, 40}));
  EXPECT_EQ(absolutePosition(Corner::topRight, origin, area, window, offset), (Point{100 + 1000 - 24 - 364, 40}));
  EXPECT_EQ(absolutePosition(Corner::bottomLeft, origin, area, window, offset), (Point{124, 30 + 700 - 10 - 170}));
  EXPECT_EQ(absolutePosition(Corner::bottomRight, origin, area, window, offset),
            (Point{100 + 1000 - 24 - 364, 30 + 700 - 10 - 170}));
}

}  // namespace
}  // namespace brellan::host
