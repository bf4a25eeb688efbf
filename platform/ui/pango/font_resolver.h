#pragma once
// Font descriptions for Pango (internal). A custom face is looked up by its PostScript name in the current
// fontconfig configuration, which includes the application fonts registered before the first text render;
// a face that is not found falls back to the system face at the same size.

#include "platform/ui/view/font.h"

#include <pango/pango.h>

#include <cstdint>
#include <string>

namespace brellan::ui {

struct ResolvedFont {
  PangoFontDescription* description;  // owned by the caller
  std::string family;                 // the family it resolved to
};

// The thread's Pango context (its own font map, refreshed when fontconfig gains application fonts).
PangoContext* textContext();

ResolvedFont resolveFont(const Font& font);

// Begins looking up the faces for a font without waiting for the answer (once per description and size).
void startFontLookup(const Font& font);

// Which font set this thread's text engine works with: it grows each time the thread notices that
// application fonts were registered since it last looked. What was measured under an older generation
// may have been set in another face.
std::uint64_t fontSetGeneration();

}  // namespace brellan::ui
