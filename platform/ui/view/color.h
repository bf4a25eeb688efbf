#pragma once
// Colours and shape styles. Adaptive colours (primary, secondary) stay unresolved in view values and
// are resolved for the colour scheme at layout, so the laid-out tree only holds concrete sRGB values.

#include "platform/ui/view/environment_values.h"

#include <variant>

namespace brellan::ui {

// A resolved sRGB colour, components and opacity from 0 to 1.
struct Rgba {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Color.secondary: a dimmed neutral grey that follows the scheme.
inline constexpr Rgba secondaryColorLight{60.0 / 255.0, 60.0 / 255.0, 67.0 / 255.0, 0.6};
inline constexpr Rgba secondaryColorDark{235.0 / 255.0, 235.0 / 255.0, 245.0 / 255.0, 0.6};

class Color {
 public:
  static Color sRGB(double red, double green, double blue, double opacity = 1.0);
  static Color sRGBWhite(double white, double opacity = 1.0);
  static Color primary();    // black in the light scheme, white in the dark one
  static Color secondary();  // secondaryColorLight / secondaryColorDark
  static Color white();
  static Color black();
  static Color clear();

  // Multiplies the colour's opacity by factor.
  Color opacity(double factor) const;
  Rgba resolve(ColorScheme scheme) const;

  friend bool operator==(const Color&, const Color&) = default;

 private:
  enum class Kind { fixed, primary, secondary };
  Color(Kind kind, Rgba components) : kind_(kind), components_(components) {}
  Kind kind_ = Kind::fixed;
  Rgba components_{};  // for adaptive kinds only `a` is used, as an opacity factor
};

// The levels of the current foreground style. Each level is the current foreground colour at a lower opacity.
struct HierarchicalShapeStyle {
  int level = 0;
  static const HierarchicalShapeStyle primary;
  static const HierarchicalShapeStyle secondary;
  static const HierarchicalShapeStyle tertiary;
  static const HierarchicalShapeStyle quaternary;
  // The opacity factor of this level: 1, 0.5, 0.3, 0.18.
  double opacityFactor() const;
  friend bool operator==(const HierarchicalShapeStyle&, const HierarchicalShapeStyle&) = default;
};
inline constexpr HierarchicalShapeStyle HierarchicalShapeStyle::primary{0};
inline constexpr HierarchicalShapeStyle HierarchicalShapeStyle::secondary{1};
inline constexpr HierarchicalShapeStyle HierarchicalShapeStyle::tertiary{2};
inline constexpr HierarchicalShapeStyle HierarchicalShapeStyle::quaternary{3};

// What foregroundStyle and fill accept: a colour or a level of the current foreground.
class ShapeStyle {
 public:
  ShapeStyle(Color color) : style_(color) {}                     // NOLINT: implicit like the toolkit's
  ShapeStyle(HierarchicalShapeStyle level) : style_(level) {}    // NOLINT
  const Color* color() const { return std::get_if<Color>(&style_); }
  const HierarchicalShapeStyle* hierarchical() const { return std::get_if<HierarchicalShapeStyle>(&style_); }
  friend bool operator==(const ShapeStyle&, const ShapeStyle&) = default;

 private:
  std::variant<Color, HierarchicalShapeStyle> style_;
};

}  // namespace brellan::ui
