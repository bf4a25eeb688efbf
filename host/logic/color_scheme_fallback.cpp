/*
 * Maps desktop settings that the caller has already read to a light or dark scheme; the first
 * source may give no answer, the second always gives one.
 */
#include "host/logic/color_scheme_fallback.h"

#include <algorithm>
#include <cctype>

namespace brellan::host {

std::optional<ui::ColorScheme> colorSchemeFromGnomeSetting(std::string_view value) {
  if (value == "prefer-dark") return ui::ColorScheme::dark;
  if (value == "prefer-light") return ui::ColorScheme::light;
  return std::nullopt;
}

ui::ColorScheme colorSchemeFromGtkSettings(bool preferDarkTheme, std::string_view themeName) {
  constexpr std::string_view darkSuffix = "-dark";
  // For "Adwaita-Dark", 12 characters, the comparison starts at index 7; the size check keeps
  // shorter names from reaching before their start.
  const bool darkTheme =
      themeName.size() >= darkSuffix.size() &&
      std::equal(darkSuffix.begin(), darkSuffix.end(), themeName.end() - static_cast<std::ptrdiff_t>(darkSuffix.size()),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  return preferDarkTheme || darkTheme ? ui::ColorScheme::dark : ui::ColorScheme::light;
}

}  // namespace brellan::host
