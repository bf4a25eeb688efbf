#pragma once
// The host's widget sizes and content margins, in points. The one place these numbers live.

#include "platform/ui/view/environment_values.h"
#include "platform/ui/geometry/geometry.h"

namespace brellan::widgetkit {

// The margin the host keeps between the widget's edge and its content, on every side.
inline constexpr double defaultContentMargin = 16;

constexpr ui::Size widgetSize(ui::WidgetFamily family) {
  switch (family) {
    case ui::WidgetFamily::systemSmall: return {170, 170};
    case ui::WidgetFamily::systemMedium: return {364, 170};
    case ui::WidgetFamily::systemLarge: return {364, 382};
    case ui::WidgetFamily::systemExtraLarge: return {768, 382};
  }
  return {364, 170};
}

constexpr ui::EdgeInsets contentMargins(ui::WidgetFamily) {
  return {defaultContentMargin, defaultContentMargin, defaultContentMargin, defaultContentMargin};
}

// The area the content view is laid out in: the widget's rectangle less its margins.
constexpr ui::Rect contentRect(ui::WidgetFamily family) {
  const ui::Size size = widgetSize(family);
  const ui::EdgeInsets margins = contentMargins(family);
  return {margins.leading, margins.top, size.width - margins.horizontal(), size.height - margins.vertical()};
}

}  // namespace brellan::widgetkit
