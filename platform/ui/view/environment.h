#pragma once
// The environment a view's body is evaluated in. The host sets family, scheme and rendering mode, and
// lends its clock; the style modifiers (font, foregroundStyle, lineLimit, monospacedDigit) and `clock`
// change it for their subtree.

#include "platform/foundation/clock.h"
#include "platform/ui/view/color.h"
#include "platform/ui/view/environment_values.h"
#include "platform/ui/view/font.h"

#include <memory>
#include <optional>

namespace brellan::ui {

class TextMeasurer;

struct Environment {
  WidgetFamily widgetFamily = WidgetFamily::systemMedium;
  ColorScheme colorScheme = ColorScheme::light;
  WidgetRenderingMode widgetRenderingMode = WidgetRenderingMode::fullColor;

  Font font = Font::system(13);
  Color foregroundColor = Color::primary();                           // the base of the hierarchical levels
  HierarchicalShapeStyle foregroundLevel = HierarchicalShapeStyle::primary;
  std::optional<int> lineLimit;
  bool monospacedDigit = false;
  // How texts are measured and broken. Layout needs one: the programs set Pango's (widgetkit, output/).
  std::shared_ptr<const TextMeasurer> textMeasurer;
  // What "now" is for content that shows times (a row's "2 min. ago"); none: the system clock.
  std::shared_ptr<const foundation::Clock> clock;

  // The clock's reading, taken when a body is evaluated, that is at render time.
  foundation::Date now() const;

  // The current foreground: foregroundColor at the opacity of foregroundLevel, resolved for the scheme.
  Rgba resolvedForeground() const;
  // A style resolved here: a colour for the scheme, a hierarchical level against foregroundColor.
  Rgba resolve(const ShapeStyle& style) const;
};

}  // namespace brellan::ui
