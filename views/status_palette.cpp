/*
 * Turns a session's status kind into a tint and a short label. Both functions are plain switches
 * over the same kinds, so a new kind needs a decision in each; one without a case runs past the
 * switch to the secondary colour and "Closed".
 */
#include "views/status_palette.h"

namespace brellan {

ui::Color statusColor(SessionStatus::Kind status, ui::ColorScheme scheme) {
  const bool dark = scheme == ui::ColorScheme::dark;
  switch (status) {
    case SessionStatus::needsInput: return dark ? ui::Color::sRGB(1.0, 0.62, 0.4) : ui::Color::sRGB(0.89, 0.43, 0.2);
    case SessionStatus::working:
      return dark ? ui::Color::sRGB(112.0 / 255.0, 162.0 / 255.0, 255.0 / 255.0)
                  : ui::Color::sRGB(62.0 / 255.0, 115.0 / 255.0, 224.0 / 255.0);
    case SessionStatus::idle:
      return dark ? ui::Color::sRGB(88.0 / 255.0, 204.0 / 255.0, 170.0 / 255.0)
                  : ui::Color::sRGB(44.0 / 255.0, 150.0 / 255.0, 124.0 / 255.0);
    case SessionStatus::closed:
    case SessionStatus::other: break;
  }
  return ui::Color::secondary();
}

std::string statusLabel(SessionStatus::Kind status, std::string_view activity) {
  switch (status) {
    // Copies the view, so the label outlives the caller's text; an empty activity gives an empty
    // label.
    case SessionStatus::working: return std::string(activity);
    case SessionStatus::needsInput: return "Needs you";
    case SessionStatus::idle: return "Done";
    case SessionStatus::closed:
    case SessionStatus::other: break;
  }
  return "Closed";
}

std::string statusLabel(const WidgetSnapshot::Session& session) { return statusLabel(session.status.kind(), session.activity); }

}  // namespace brellan
