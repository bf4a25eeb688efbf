#pragma once
// The environment values that the widget host hands to every render.

#include <optional>
#include <string>
#include <string_view>

namespace brellan::ui {

enum class ColorScheme { light, dark };

enum class WidgetFamily { systemSmall, systemMedium, systemLarge, systemExtraLarge };

enum class WidgetRenderingMode { fullColor, accented, vibrant };

std::string_view name(ColorScheme scheme);
std::string_view name(WidgetFamily family);
std::string_view name(WidgetRenderingMode mode);

// Accepts the short names ("small", "medium", "large", "extraLarge") and the full ones ("systemSmall", ...).
std::optional<WidgetFamily> parseWidgetFamily(std::string_view text);
std::optional<ColorScheme> parseColorScheme(std::string_view text);
std::optional<WidgetRenderingMode> parseWidgetRenderingMode(std::string_view text);

}  // namespace brellan::ui
