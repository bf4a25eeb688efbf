#pragma once
// Where the desktop's light or dark preference is read when the settings portal cannot tell: GNOME's
// GSettings key first, then GTK's own settings (the dark-theme preference and the theme's name).

#include <optional>
#include <string_view>

#include "platform/ui/view/environment_values.h"

namespace brellan::host {

// org.gnome.desktop.interface color-scheme: "prefer-dark" is dark, "prefer-light" light; "default"
// (and anything newer) states no preference, and the next source decides.
std::optional<ui::ColorScheme> colorSchemeFromGnomeSetting(std::string_view value);

// gtk-application-prefer-dark-theme, or a theme named like "Adwaita-dark" (in any case), is dark.
ui::ColorScheme colorSchemeFromGtkSettings(bool preferDarkTheme, std::string_view themeName);

}  // namespace brellan::host
