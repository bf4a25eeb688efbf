// Application fonts registered after text was already measured on this thread are found from then on:
// the text engine notices the grown application font set and looks the face up again.
#include "platform/ui/text/font_configuration.h"
#include "platform/ui/text/text_layout.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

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

  std::string file = BRELLAN_SOURCE_DIR;
  file += "/resources/Inter-SemiBold.ttf";
  ASSERT_TRUE(FcConfigAppFontAddFile(fontConfiguration(), reinterpret_cast<const FcChar8*>(file.c_str())));

  const auto after = PangoTextLayout::make(semibold());
  EXPECT_EQ(after->resolvedFamily(), "Inter");
  EXPECT_NE(after->size().width, before->size().width);
  // Other faces of the family that were not registered still fall back to the system face.
  TextRequest bold = semibold();
  bold.font = Font::custom("Inter-Bold", 15);
  EXPECT_EQ(PangoTextLayout::make(bold)->resolvedFamily(), before->resolvedFamily());
}

}  // namespace
}  // namespace brellan::ui
