// Application fonts registered after text was already measured on this thread are found from then on:
// the text engine notices the grown application font set, looks the face up again and shapes anew
// what it had kept.
#include "platform/ui/pango/font_configuration.h"
#include "platform/ui/pango/font_resolver.h"
#include "platform/ui/pango/pango_text.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace brellan::ui {
namespace {

TextRequest semibold() {
  TextRequest request;
  request.text = "Brellan";
  request.font = Font::custom("Inter-SemiBold", 15);
  return request;
}

TEST(FontRegistration, FacesRegisteredLaterAreUsedFromThenOn) {
  const auto before = PangoTextLayout::make(semibold());
  ASSERT_NE(before->resolvedFamily(), "Inter") << "Inter must not be installed system-wide for this test";
  const auto measuredBefore = pangoTextMeasurer()->measure(semibold());
  ASSERT_EQ(pangoTextMeasurer()->measure(semibold()), measuredBefore);
  const std::uint64_t generation = fontSetGeneration();

  std::string file = BRELLAN_SOURCE_DIR;
  file += "/resources/Inter-SemiBold.ttf";
  ASSERT_TRUE(FcConfigAppFontAddFile(fontConfiguration(), reinterpret_cast<const FcChar8*>(file.c_str())));
  EXPECT_GT(fontSetGeneration(), generation);

  const auto after = PangoTextLayout::make(semibold());
  EXPECT_EQ(after->resolvedFamily(), "Inter");
  EXPECT_NE(after->size().width, before->size().width);
  // The layout the measurer kept was shaped with the older font set: the same request is shaped again.
  const auto measuredAfter = pangoTextMeasurer()->measure(semibold());
  EXPECT_NE(measuredAfter, measuredBefore);
  EXPECT_EQ(measuredAfter->resolvedFamily(), "Inter");
  EXPECT_EQ(measuredAfter->size(), after->size());
  // Other faces of the family that were not registered still fall back to the system face.
  TextRequest bold = semibold();
  bold.font = Font::custom("Inter-Bold", 15);
  EXPECT_EQ(PangoTextLayout::make(bold)->resolvedFamily(), before->resolvedFamily());
}

}  // namespace
}  // namespace brellan::ui
