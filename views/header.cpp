/*
 * Builds the row from a fixed part, then appends whatever badges the family and state allow. The
 * spacer between them takes the free width, which pushes the badges to the trailing edge.
 */
#include "views/header.h"

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "views/badge.h"
#include "views/logo_mark.h"
#include "views/status_palette.h"
#include "views/typography.h"

namespace brellan {
namespace {

using namespace ui;

Color logoColor(ColorScheme scheme) {
  return scheme == ColorScheme::dark ? Color::sRGBWhite(0.95) : Color::sRGB(35.0 / 255, 35.0 / 255, 35.0 / 255);
}

// The order of the checks matters: the small family gets no badge even when stale, and staleness
// replaces the counts rather than joining them.
std::vector<View> badges(const WidgetInputs& inputs) {
  if (inputs.family == WidgetFamily::systemSmall) return {};
  if (inputs.state.stale) return {Badge(outOfDateText, Color::secondary())};

  std::vector<View> shown;
  for (CountText& count : inputs.state.countTexts()) {
    // Only the sessions that need the user take their tint.
    const Color tint = count.status == SessionStatus::needsInput ? statusColor(count.status, inputs.scheme) : Color::secondary();
    shown.push_back(Badge(std::move(count.text), tint));
  }
  return shown;
}

}  // namespace

View header(const WidgetInputs& inputs) {
  std::vector<View> children{
      makeView(LogoMark()).frame(18, 18).foregroundStyle(logoColor(inputs.scheme)).widgetAccentable(true),
      Text::localized("Brellan").font(appFont(15, Font::Weight::semibold)),
      Spacer(0),
  };
  // With no badges the spacer stays last, so logo and title keep their place.
  for (View& badge : badges(inputs)) children.push_back(std::move(badge));
  return HStack(VerticalAlignment::center, 5, std::move(children));
}

}  // namespace brellan
