/*
 * Builds colours as a kind plus components and turns them into concrete sRGB once the scheme is
 * known. Fixed colours pass through resolve unchanged, while adaptive ones take their channels
 * from the scheme and keep just their opacity.
 */
#include "platform/ui/view/color.h"

namespace brellan::ui {

Color Color::sRGB(double red, double green, double blue, double opacity) {
  return Color(Kind::fixed, Rgba{red, green, blue, opacity});
}

Color Color::sRGBWhite(double white, double opacity) { return sRGB(white, white, white, opacity); }

Color Color::primary() { return Color(Kind::primary, Rgba{0, 0, 0, 1}); }
Color Color::secondary() { return Color(Kind::secondary, Rgba{0, 0, 0, 1}); }
Color Color::white() { return sRGB(1, 1, 1, 1); }
Color Color::black() { return sRGB(0, 0, 0, 1); }
Color Color::clear() { return sRGB(0, 0, 0, 0); }

// Works on adaptive colours too, since resolve carries `a` along. The product is not clamped: a
// factor of 2 on an opaque colour gives 2.
Color Color::opacity(double factor) const {
  Color result = *this;
  result.components_.a *= factor;
  return result;
}

Rgba Color::resolve(ColorScheme scheme) const {
  const bool dark = scheme == ColorScheme::dark;
  switch (kind_) {
    case Kind::fixed: return components_;
    case Kind::primary: {
      const double level = dark ? 1.0 : 0.0;
      return Rgba{level, level, level, components_.a};
    }
    case Kind::secondary: {
      Rgba base = dark ? secondaryColorDark : secondaryColorLight;
      // The grey has its own opacity, so secondary().opacity(0.5) resolves to 0.6 × 0.5 = 0.3.
      base.a *= components_.a;
      return base;
    }
  }
  return components_;
}

double HierarchicalShapeStyle::opacityFactor() const {
  switch (level) {
    case 0: return 1.0;
    case 1: return 0.5;
    case 2: return 0.3;
    default: return 0.18;
  }
}

}  // namespace brellan::ui
