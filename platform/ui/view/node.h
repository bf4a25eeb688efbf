#pragma once
// The immutable data behind View values (internal to the toolkit). Layout resolves a node, in its
// environment, into a layout element (layout/element.h).

#include "platform/ui/view/app_intent.h"
#include "platform/ui/view/canvas.h"
#include "platform/ui/view/color.h"
#include "platform/ui/view/environment.h"
#include "platform/ui/view/font.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/layout/proposed_size.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/view/shapes.h"
#include "platform/ui/view/symbol_artwork.h"
#include "platform/ui/view/view.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brellan::ui {

class Element;

struct Node {
  virtual ~Node() = default;
  virtual std::unique_ptr<Element> resolve(const Environment& environment) const = 0;
};

struct EmptyNode final : Node {
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct CustomNode final : Node {
  std::function<View(const Environment&)> body;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct StackNode final : Node {
  Axis axis = Axis::vertical;
  HorizontalAlignment horizontalAlignment = HorizontalAlignment::center;  // VStack
  VerticalAlignment verticalAlignment = VerticalAlignment::center;        // HStack
  double spacing = 8;
  std::vector<View> children;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct FittingVStackNode final : Node {
  HorizontalAlignment alignment = HorizontalAlignment::center;
  double spacing = 8;
  std::vector<View> children;
  std::function<View(int hiddenCount)> overflow;
  int leftOutBefore = 0;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct ZStackNode final : Node {
  Alignment alignment;
  std::vector<View> children;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct SpacerNode final : Node {
  double minLength = 8;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct ForEachNode final : Node {
  std::vector<std::pair<std::string, View>> children;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct TextNode final : Node {
  std::string text;  // the literal to show
  std::optional<std::string> key;  // the localizable key it came from
  std::optional<double> relativeTo;  // a relative time's date (Text::relativeTo)
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct ImageNode final : Node {
  std::string systemName;
  std::shared_ptr<const SymbolArtwork> artwork;  // none: nothing to draw
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct ShapeNode final : Node {
  enum class Paint { fill, strokeBorder };
  ShapeGeometry geometry;
  Paint paint = Paint::fill;
  std::optional<ShapeStyle> style;  // absent: the foreground
  StrokeStyle stroke;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct CanvasNode final : Node {
  bool opaque = false;
  CanvasRenderer renderer;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct ButtonNode final : Node {
  std::shared_ptr<const AppIntent> action;
  View label;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct PaddingNode final : Node {
  View child;
  EdgeInsets insets;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct FixedFrameNode final : Node {
  View child;
  std::optional<double> width;
  std::optional<double> height;
  Alignment alignment;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct FlexibleFrameNode final : Node {
  View child;
  FlexibleFrame bounds;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

struct FixedSizeNode final : Node {
  View child;
  bool horizontal = true;
  bool vertical = true;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

// background (secondary behind) or overlay (secondary in front).
struct SecondaryNode final : Node {
  bool isOverlay = false;
  View primary;
  View secondary;
  Alignment alignment;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

// font, foregroundStyle, lineLimit, monospacedDigit: change the environment of the subtree.
struct EnvironmentNode final : Node {
  View child;
  std::function<void(Environment&)> change;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

// opacity, accessibilityLabel, widgetAccentable, containerBackground, layoutPriority, buttonStyle, id:
// properties of the element the child resolves to.
struct PropertyNode final : Node {
  View child;
  std::optional<double> opacity;
  std::optional<std::string> accessibilityLabel;
  std::optional<bool> accentable;
  std::optional<Color> containerBackground;
  std::optional<double> layoutPriority;
  std::optional<std::string> id;
  bool plainButtonStyle = false;
  std::unique_ptr<Element> resolve(const Environment& environment) const override;
};

}  // namespace brellan::ui
