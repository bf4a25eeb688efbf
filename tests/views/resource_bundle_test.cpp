/*
 * Checks file lookup by name and extension against real folders on disk: a throwaway tree built by
 * the test, and the bundle that ships with the program. The throwaway tree holds files that must
 * be found beside a folder and an outside file that must not be, so a refusal is told apart from a
 * plain miss. The last test depends on the font files really being installed in one of the
 * candidate folders.
 */
#include "platform/foundation/resource_bundle.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace brellan::foundation {
namespace {

TEST(ResourceBundle, FindsOnlyRegularFilesInsideItsFolder) {
  testing::TempFolder root;
  const auto folder = root / "resources";
  std::filesystem::create_directories(folder / "Nested.ttf");
  testing::writeFile(folder / "Inter-Regular.ttf", "font");
  testing::writeFile(folder / "notes.txt.ttf", "font");
  // This file exists one level above the bundle's folder, so "../outside" fails because it leaves
  // the folder and not because nothing is there.
  testing::writeFile(root / "outside.ttf", "font");
  const ResourceBundle bundle(folder);

  struct Case {
    const char* name;
    const char* extension;
    bool found;
  };
  const Case cases[] = {
      {"Inter-Regular", "ttf", true},
      {"notes.txt", "ttf", true},
      {"Inter-Medium", "ttf", false},     // missing
      {"Inter-Regular", "otf", false},    // other extension
      {"Inter-Regular", "", false},
      {"Nested", "ttf", false},           // a folder, not a file
      {"../outside", "ttf", false},       // leaves the folder
      {"..", "ttf", false},
      {"", "ttf", false},
      {"Inter-Regular", "ttf/..", false},
  };
  for (const auto& c : cases) {
    const auto url = bundle.urlForResource(c.name, c.extension);
    EXPECT_EQ(url.has_value(), c.found) << c.name << "." << c.extension;
    // The path is compared only when a result was both expected and returned, so a wrong result is
    // reported once and an empty optional is not read.
    if (url && c.found) {
      EXPECT_EQ(*url, folder / (std::string(c.name) + "." + c.extension));
    }
  }
}

TEST(ResourceBundle, WithoutAFolderFindsNothing) {
  EXPECT_FALSE(ResourceBundle(std::filesystem::path()).urlForResource("Inter-Regular", "ttf"));
  testing::TempFolder root;
  EXPECT_FALSE(ResourceBundle(root / "absent").urlForResource("Inter-Regular", "ttf"));
}

TEST(ResourceBundle, TheMainBundleHoldsTheFourInterFaces) {
  const auto candidates = ResourceBundle::mainCandidates();
  ASSERT_FALSE(candidates.empty());
  EXPECT_EQ(candidates.front().filename(), "resources");  // next to the executable comes first
  const auto bundle = ResourceBundle::main();
  for (const char* name : {"Inter-Regular", "Inter-Medium", "Inter-SemiBold", "Inter-Bold"}) {
    EXPECT_TRUE(bundle.urlForResource(name, "ttf").has_value()) << name << " in " << bundle.folder();
  }
}

}  // namespace
}  // namespace brellan::foundation
