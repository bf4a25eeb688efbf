#include "views/typography.h"

#include <fontconfig/fontconfig.h>

#include <string>

namespace brellan {

std::string_view appFontFaceName(ui::Font::Weight weight) {
  using Weight = ui::Font::Weight;
  if (weight == Weight::bold || weight == Weight::heavy || weight == Weight::black) return "Inter-Bold";
  if (weight == Weight::semibold) return "Inter-SemiBold";
  if (weight == Weight::medium) return "Inter-Medium";
  return "Inter-Regular";
}

ui::Font appFont(double size, ui::Font::Weight weight) {
  registerFonts();
  return ui::Font::custom(std::string(appFontFaceName(weight)), size, /*fixedSize=*/true);
}

void registerFonts() {
  // A function-local static is initialised exactly once, and concurrent first callers wait for it.
  static const bool registered = [] {
    registerFontsFrom(foundation::ResourceBundle::main());
    return true;
  }();
  (void)registered;
}

void registerFontsFrom(const foundation::ResourceBundle& bundle) {
  for (std::string_view weightName : interWeightNames) {
    std::string resourceName = "Inter-";
    resourceName.append(weightName);
    const auto path = bundle.urlForResource(resourceName, "ttf");
    if (!path) continue;
    // The result is not examined: a file that fontconfig rejects leaves its face unavailable, and
    // text asking for that face falls back to the default face.
    FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path->c_str()));
  }
}

}  // namespace brellan
