/*
 * Checks the way from a requested weight and size to an Inter face, first by name and then by
 * measuring real text. The name checks alone would not notice a face that failed to load, which is
 * why the last test lays out a string in each weight.
 */
#include "views/typography.h"

#include "tests/views/font_set_probe.h"

#include <gtest/gtest.h>

#include <string>

namespace brellan {
namespace {

using Weight = ui::Font::Weight;

TEST(AppFont, MapsEveryWeightToItsInterFace) {
  struct Case {
    Weight weight;
    const char* face;
  };
  // Nine weights share four faces: those lighter than regular use Regular, those heavier than bold
  // use Bold.
  const Case cases[] = {
      {Weight::ultraLight, "Inter-Regular"}, {Weight::thin, "Inter-Regular"},     {Weight::light, "Inter-Regular"},
      {Weight::regular, "Inter-Regular"},    {Weight::medium, "Inter-Medium"},     {Weight::semibold, "Inter-SemiBold"},
      {Weight::bold, "Inter-Bold"},          {Weight::heavy, "Inter-Bold"},        {Weight::black, "Inter-Bold"},
  };
  for (const auto& c : cases) {
    const ui::Font font = appFont(12, c.weight);
    EXPECT_EQ(appFontFaceName(c.weight), c.face) << ui::name(c.weight);
    EXPECT_EQ(font, ui::Font::custom(c.face, 12)) << ui::name(c.weight);
  }
}

TEST(AppFont, PassesTheSizeThroughUnchanged) {
  for (double size : {9.5, 11.0, 12.0, 22.0, 48.0}) {
    const ui::Font font = appFont(size, Weight::medium);
    EXPECT_EQ(font.size(), size);
    EXPECT_TRUE(font.isCustom());
  }
}

TEST(AppFont, WeightNamesAreTheResourceSuffixesInRegistrationOrder) {
  std::string joined;
  // Joining the names checks spelling, count and order in one comparison.
  for (auto weightName : interWeightNames) joined.append("Inter-").append(weightName).append(" ");
  EXPECT_EQ(joined, "Inter-Regular Inter-Medium Inter-SemiBold Inter-Bold ");
}

TEST(AppFont, EveryFaceIsDrawnInItsOwnInterWeight) {
  // Must stay in ascending weight, as each width is compared with the one before. Starting from 0
  // only asks the first width to be positive.
  const Weight weights[] = {Weight::regular, Weight::medium, Weight::semibold, Weight::bold};
  double previousWidth = 0;
  for (Weight weight : weights) {
    const auto layout = testing::measureText("Needs you 42", appFont(12, weight));
    EXPECT_EQ(layout->resolvedFamily(), "Inter") << ui::name(weight);
    // Inter runs wider with each weight, so equal widths would mean two requests got the same face.
    EXPECT_GT(layout->size().width, previousWidth) << ui::name(weight);
    previousWidth = layout->size().width;
  }
}

}  // namespace
}  // namespace brellan
