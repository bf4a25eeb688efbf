/*
 * Reads the time from the lent clock or the system one, and resolves styles to concrete colours
 * for the environment's scheme.
 */
#include "platform/ui/view/environment.h"

namespace brellan::ui {

foundation::Date Environment::now() const {
  if (clock) return clock->now();
  return foundation::SystemClock().now();
}

Rgba Environment::resolvedForeground() const {
  Rgba color = foregroundColor.resolve(colorScheme);
  color.a *= foregroundLevel.opacityFactor();
  return color;
}

Rgba Environment::resolve(const ShapeStyle& style) const {
  if (const Color* color = style.color()) return color->resolve(colorScheme);
  // Starts from foregroundColor without foregroundLevel, so levels do not compound: secondary
  // inside secondary gives 0.5, not 0.25.
  Rgba color = foregroundColor.resolve(colorScheme);
  color.a *= style.hierarchical()->opacityFactor();
  return color;
}

}  // namespace brellan::ui
