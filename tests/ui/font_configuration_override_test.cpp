// A configuration the user names with FONTCONFIG_FILE is loaded as fontconfig would load it, in place of
// the built-in one. Its own program: the configuration is made once per process, on first use.
#include "platform/ui/pango/font_configuration.h"
#include "platform/ui/pango/font_resolver.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace brellan::ui {
namespace {

TEST(UserFontConfiguration, AFileNamedByFontconfigFileIsUsed) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("brellan-fonts-" + std::to_string(getpid()) + ".conf");
  std::ofstream(file) << "<fontconfig><dir>/usr/share/fonts</dir><cachedir>/var/cache/fontconfig</cachedir>"
                         "<cachedir prefix=\"xdg\">fontconfig</cachedir><alias><family>sans-serif</family>"
                         "<prefer><family>DejaVu Serif</family></prefer></alias></fontconfig>";
  ASSERT_EQ(setenv("FONTCONFIG_FILE", file.c_str(), 1), 0);

  const ResolvedFont resolved = resolveFont(Font::system(13));
  pango_font_description_free(resolved.description);
  EXPECT_EQ(resolved.family, "DejaVu Serif") << "the user's sans-serif";
  FcStrList* files = FcConfigGetConfigFiles(fontConfiguration());
  const FcChar8* read = files != nullptr ? FcStrListNext(files) : nullptr;
  EXPECT_EQ(read != nullptr ? std::string(reinterpret_cast<const char*>(read)) : "", file.string());
  if (files != nullptr) FcStrListDone(files);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace brellan::ui
