#pragma once
// Font descriptions for Pango (internal). A custom face is looked up by its PostScript name in the current
// fontconfig configuration, which includes the application fonts registered before the first text render;
// a face that is not found falls back to the system face at the same size.

#include "platform/ui/view/font.h"

#include <pango/pango.h>

#include <string>

namespace brellan::ui {

struct ResolvedFont {
  PangoFontDescription* description;  // owned by the caller
  std::string family;                 // the family it resolved to
};

// The thread's Pango context (its own font map, refreshed when fontconfig gains application fonts).
PangoContext* textContext();

ResolvedFont resolveFont(const Font& font);

}  // namespace brellan::ui
