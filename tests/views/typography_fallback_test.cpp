// Its own executable: it registers from a resources folder that lacks the medium face, and nothing in
// this process may register the full set first.
#include "platform/foundation/resource_bundle.h"
#include "tests/support/temp_folder.h"
#include "tests/views/font_set_probe.h"
#include "views/typography.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace brellan {
namespace {

using Weight = ui::Font::Weight;

TEST(RegisterFontsFrom, SkipsAMissingFaceWhoseTextThenFallsBackToTheDefaultFaceAtItsSize) {
  const auto shipped = foundation::ResourceBundle::main();
  testing::TempFolder folder;
  for (const char* name : {"Inter-Regular", "Inter-SemiBold", "Inter-Bold"}) {
    const auto file = shipped.urlForResource(name, "ttf");
    ASSERT_TRUE(file.has_value()) << name << " is missing from " << shipped.folder();
    std::filesystem::copy_file(*file, folder / (std::string(name) + ".ttf"));
  }

  // Text measured before the registration, as a host may do, must not keep the text engine blind to it.
  EXPECT_NE(testing::measureText("Needs you", ui::Font::custom("Inter-SemiBold", 12))->resolvedFamily(), "Inter");

  EXPECT_EQ(registerFontsFrom(foundation::ResourceBundle(folder.path())), std::vector<std::string>{"Inter-Medium.ttf"});
  EXPECT_EQ(testing::applicationFaceNames(), (std::vector<std::string>{"Inter-Bold", "Inter-Regular", "Inter-SemiBold"}));

  // What appFont(12, medium) returns, made without the once-only registration of the full set.
  const ui::Font medium = ui::Font::custom(std::string(appFontFaceName(Weight::medium)), 12);
  const auto asked = testing::measureText("Needs you", medium);
  const auto fallback = testing::measureText("Needs you", ui::Font::system(12));
  EXPECT_EQ(asked->resolvedFamily(), fallback->resolvedFamily());
  EXPECT_NE(asked->resolvedFamily(), "Inter");
  EXPECT_EQ(asked->size(), fallback->size());
  EXPECT_EQ(asked->displayed(), "Needs you");

  const ui::Font semibold = ui::Font::custom(std::string(appFontFaceName(Weight::semibold)), 12);
  EXPECT_EQ(testing::measureText("Needs you", semibold)->resolvedFamily(), "Inter");
}

}  // namespace
}  // namespace brellan

namespace brellan {
namespace {

// Without a resources folder nothing is registered, and the line said names every folder looked in.
TEST(RegisterFontsFrom, AMissingFolderGivesEveryFaceAndOneLineNamingTheFolders) {
  const auto missing = registerFontsFrom(foundation::ResourceBundle(std::filesystem::path()));
  EXPECT_EQ(missing, (std::vector<std::string>{"Inter-Regular.ttf", "Inter-Medium.ttf", "Inter-SemiBold.ttf",
                                               "Inter-Bold.ttf"}));
  const std::string line = missingFontsLine(missing, {"/opt/a/resources", "/usr/share/brellan-widget/resources\nx"});
  EXPECT_EQ(line.find('\n'), std::string::npos);
  for (const char* part : {"brellan-widget: ", "Inter-Regular.ttf", "Inter-Bold.ttf", "/opt/a/resources",
                           "/usr/share/brellan-widget/resources"}) {
    EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
  }
  EXPECT_NE(missingFontsLine(missing, {}).find("no resources folder"), std::string::npos);
}

}  // namespace
}  // namespace brellan
