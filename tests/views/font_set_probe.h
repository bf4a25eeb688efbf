#pragma once
// Probes of the text system for the typography tests.

#include "platform/ui/pango/font_configuration.h"
#include "platform/ui/pango/pango_text.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace brellan::testing {

// What fontconfig's application font set of this process holds, by PostScript name, sorted.
inline std::vector<std::string> applicationFaceNames() {
  std::vector<std::string> names;
  FcFontSet* fonts = FcConfigGetFonts(ui::fontConfiguration(), FcSetApplication);
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) == FcResultMatch) {
      names.emplace_back(reinterpret_cast<const char*>(name));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The text as the toolkit measures it in that font, on one unwrapped line.
inline std::shared_ptr<const ui::TextLayout> measureText(std::string text, ui::Font font) {
  ui::TextRequest request;
  request.text = std::move(text);
  request.font = std::move(font);
  return ui::PangoTextLayout::make(request);
}

}  // namespace brellan::testing
