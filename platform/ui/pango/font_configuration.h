#pragma once
// The process's fontconfig configuration. Loading the system's full configuration parses some sixty rule
// files at every start; a widget needs only the font folders (read from fontconfig's caches), the
// generic families and the fallback for emoji and CJK, so those come from a small built-in description.

#include "platform/ui/pango/application_fonts.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>

namespace brellan::ui {

// The configuration every text of this process is measured and drawn with, and where application fonts
// are added. Made once, on first use, and made fontconfig's current configuration then. When the user
// names a configuration (FONTCONFIG_FILE or FONTCONFIG_PATH), or when the built-in one finds no system
// font at all, fontconfig's own full configuration is loaded instead. Never null.
FcConfig* fontConfiguration();

// A new configuration from the built-in description, with its fonts built: the system and user font
// folders, bitmap fonts left out, and the generic families. Null when fontconfig cannot build it.
// The caller owns it (FcConfigDestroy).
FcConfig* makeBuiltInFontConfiguration();

}  // namespace brellan::ui
