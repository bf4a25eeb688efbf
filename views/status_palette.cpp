#include "views/status_palette.h"

namespace brellan {

ui::Color statusColor(std::string_view status, ui::ColorScheme scheme) {
  const bool dark = scheme == ui::ColorScheme::dark;
  if (status == "needsInput") {
    return dark ? ui::Color::sRGB(1.0, 0.62, 0.4) : ui::Color::sRGB(0.89, 0.43, 0.2);
  }
  if (status == "working") {
    return dark ? ui::Color::sRGB(112.0 / 255.0, 162.0 / 255.0, 255.0 / 255.0)
                : ui::Color::sRGB(62.0 / 255.0, 115.0 / 255.0, 224.0 / 255.0);
  }
  if (status == "idle") {
    return dark ? ui::Color::sRGB(88.0 / 255.0, 204.0 / 255.0, 170.0 / 255.0)
                : ui::Color::sRGB(44.0 / 255.0, 150.0 / 255.0, 124.0 / 255.0);
  }
  return ui::Color::secondary();
}

std::string statusLabel(std::string_view status, std::string_view activity) {
  if (status == "working") return std::string(activity);
  if (status == "needsInput") return "Needs you";
  if (status == "idle") return "Done";
  return "Closed";
}

std::string statusLabel(const WidgetSnapshot::Session& session) {
  return statusLabel(session.status, session.activity);
}

}  // namespace brellan
