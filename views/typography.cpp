#include "views/typography.h"

#include "platform/ui/pango/application_fonts.h"

#include <cstdio>
#include <string>
#include <vector>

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
  return ui::Font::custom(std::string(appFontFaceName(weight)), size);
}

void registerFonts() {
  // A function-local static is initialised exactly once, and concurrent first callers wait for it.
  static const bool registered = [] {
    const auto bundle = foundation::ResourceBundle::main();
    const auto missing = registerFontsFrom(bundle);
    // Without its faces (and without system fonts) the widget draws no text at all: say where it looked.
    if (!missing.empty()) {
      const auto folders =
          bundle.folder().empty() ? foundation::ResourceBundle::mainCandidates() : std::vector{bundle.folder()};
      std::fputs((missingFontsLine(missing, folders) + "\n").c_str(), stderr);
    }
    return true;
  }();
  (void)registered;
}

std::vector<std::string> registerFontsFrom(const foundation::ResourceBundle& bundle) {
  std::vector<std::string> missing;
  for (std::string_view weightName : interWeightNames) {
    std::string resourceName = "Inter-";
    resourceName.append(weightName);
    const auto path = bundle.urlForResource(resourceName, "ttf");
    // A file that fontconfig rejects leaves its face unavailable, as a missing one does: text asking for
    // that face falls back to the default face.
    if (!path || !ui::addApplicationFont(*path)) {
      missing.push_back(resourceName + ".ttf");
    }
  }
  return missing;
}

std::string missingFontsLine(const std::vector<std::string>& missing,
                             const std::vector<std::filesystem::path>& folders) {
  std::string line = "brellan-widget: ";
  for (std::size_t i = 0; i < missing.size(); ++i) line += (i > 0 ? ", " : "") + missing[i];
  line += " not found or not readable (looked in ";
  if (folders.empty()) line += "no resources folder";
  for (std::size_t i = 0; i < folders.size(); ++i) line += (i > 0 ? ", " : "") + folders[i].string();
  line += "); text falls back to the system's fonts";
  // A path is the user's to choose and may hold a newline; the message stays one line.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace brellan
