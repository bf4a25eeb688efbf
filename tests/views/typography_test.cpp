#include "views/typography.h"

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
  const Case cases[] = {
      {Weight::ultraLight, "Inter-Regular"}, {Weight::thin, "Inter-Regular"},     {Weight::light, "Inter-Regular"},
      {Weight::regular, "Inter-Regular"},    {Weight::medium, "Inter-Medium"},     {Weight::semibold, "Inter-SemiBold"},
      {Weight::bold, "Inter-Bold"},          {Weight::heavy, "Inter-Bold"},        {Weight::black, "Inter-Bold"},
  };
  for (const auto& c : cases) {
    const ui::Font font = appFont(12, c.weight);
    EXPECT_EQ(appFontFaceName(c.weight), c.face) << ui::name(c.weight);
    EXPECT_EQ(font, ui::Font::custom(c.face, 12, /*fixedSize=*/true)) << ui::name(c.weight);
  }
}

TEST(AppFont, PassesTheSizeThroughUnchangedAndFixed) {
  for (double size : {9.5, 11.0, 12.0, 22.0, 48.0}) {
    const ui::Font font = appFont(size, Weight::medium);
    EXPECT_EQ(font.size(), size);
    EXPECT_TRUE(font.fixedSize());
    EXPECT_TRUE(font.isCustom());
  }
}

TEST(AppFont, WeightNamesAreTheResourceSuffixesInRegistrationOrder) {
  std::string joined;
  for (auto weightName : interWeightNames) joined.append("Inter-").append(weightName).append(" ");
  EXPECT_EQ(joined, "Inter-Regular Inter-Medium Inter-SemiBold Inter-Bold ");
}

}  // namespace
}  // namespace brellan
