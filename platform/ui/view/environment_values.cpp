/*
 * Converts the environment enums to text and back. The spelling that name returns for an
 * enumerator is accepted by the matching parse function, so the two directions must change
 * together. Parsing is exact and case-sensitive, and unknown or empty text gives nullopt rather
 * than a default.
 */
#include "platform/ui/view/environment_values.h"

#include <array>
#include <utility>

namespace brellan::ui {

std::string_view name(ColorScheme scheme) { return scheme == ColorScheme::dark ? "dark" : "light"; }

std::string_view name(WidgetFamily family) {
  switch (family) {
    case WidgetFamily::systemSmall: return "systemSmall";
    case WidgetFamily::systemMedium: return "systemMedium";
    case WidgetFamily::systemLarge: return "systemLarge";
    case WidgetFamily::systemExtraLarge: return "systemExtraLarge";
  }
  // Reached just for a value outside the enumerators, such as one cast from an integer; the switch
  // has no default label, so compilers can warn when a new family is not handled.
  return "systemMedium";
}

std::string_view name(WidgetRenderingMode mode) {
  switch (mode) {
    case WidgetRenderingMode::fullColor: return "fullColor";
    case WidgetRenderingMode::accented: return "accented";
    case WidgetRenderingMode::vibrant: return "vibrant";
  }
  return "fullColor";
}

std::optional<WidgetFamily> parseWidgetFamily(std::string_view text) {
  // Two spellings per family, so "large" and "systemLarge" both give systemLarge. The array size
  // is explicit: a new family needs two more entries and a size of 10.
  static constexpr std::array<std::pair<std::string_view, WidgetFamily>, 8> names{{
      {"small", WidgetFamily::systemSmall},
      {"medium", WidgetFamily::systemMedium},
      {"large", WidgetFamily::systemLarge},
      {"extraLarge", WidgetFamily::systemExtraLarge},
      {"systemSmall", WidgetFamily::systemSmall},
      {"systemMedium", WidgetFamily::systemMedium},
      {"systemLarge", WidgetFamily::systemLarge},
      {"systemExtraLarge", WidgetFamily::systemExtraLarge},
  }};
  for (const auto& [key, family] : names) {
    if (key == text) return family;
  }
  return std::nullopt;
}

std::optional<ColorScheme> parseColorScheme(std::string_view text) {
  if (text == "light") return ColorScheme::light;
  if (text == "dark") return ColorScheme::dark;
  return std::nullopt;
}

std::optional<WidgetRenderingMode> parseWidgetRenderingMode(std::string_view text) {
  if (text == "fullColor") return WidgetRenderingMode::fullColor;
  if (text == "accented") return WidgetRenderingMode::accented;
  if (text == "vibrant") return WidgetRenderingMode::vibrant;
  return std::nullopt;
}

}  // namespace brellan::ui
