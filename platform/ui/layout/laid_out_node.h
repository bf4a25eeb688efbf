#pragma once
// The result of layout: a tree of nodes with frames in widget coordinates, each with its kind and the typed
// data of that kind. Layout only computes it; paint (paint/display_list.h) turns it into drawing commands,
// the tree dump (output/tree_dump.h) into JSON, and hit regions (output/button_regions.h) into the buttons
// the host hit-tests.

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/layout/proposed_size.h"
#include "platform/ui/view/button_action.h"
#include "platform/ui/view/color.h"
#include "platform/ui/view/font.h"
#include "platform/ui/view/shapes.h"
#include "platform/ui/view/symbol_artwork.h"
#include "platform/ui/view/view.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brellan::ui {

class TextLayout;

enum class NodeKind {
  emptyView,
  vStack,
  hStack,
  zStack,
  fittingVStack,
  forEach,
  spacer,
  text,
  image,
  shape,  // the shape's geometry tells which
  canvas,
  button,
  padding,
  frame,
  flexibleFrame,
  fixedSize,
  background,
  overlay,
};

struct NoPayload {};

struct StackPayload {  // VStack, HStack, FittingVStack
  Alignment alignment;  // across the axis: horizontal for the vertical stacks, vertical for HStack
  double spacing = 0;
  int hidden = 0;  // FittingVStack: the children left out
};

struct AlignmentPayload {  // ZStack, Background, Overlay
  Alignment alignment;
};

struct SpacerPayload {
  double minLength = 0;
};

struct TextPayload {
  std::string text;
  std::optional<std::string> key;
  std::shared_ptr<const TextLayout> layout;  // the measured lines, what is displayed
  Font font = Font::system(13);
  Rgba foreground;
  std::optional<int> lineLimit;
  bool monospacedDigit = false;
  // A relative time's date, in seconds from 2001-01-01 (Text::relativeTo): the text reads differently
  // as the clock runs. None for any other text.
  std::optional<double> relativeTo;
  // Some of it (a session's words) is shown as a first-strong isolate; text and lines stay plain.
  bool isolated = false;
};

struct ImagePayload {
  std::string systemName;
  std::shared_ptr<const SymbolArtwork> artwork;  // none: draws nothing
  Font font = Font::system(13);
  Rgba foreground;
};

struct ShapePayload {
  enum class Paint { fill, strokeBorder };
  ShapeGeometry geometry;
  Paint paint = Paint::fill;
  Rgba color;
  StrokeStyle stroke;  // strokeBorder only
};

struct CanvasPayload {
  // A recorded operation with its colour resolved, in the canvas's own coordinates.
  struct Operation {
    enum class Kind { fill, stroke };
    Kind kind;
    Path path;
    Rgba color;
    FillStyle fill;
    StrokeStyle stroke;
  };
  Rgba foreground;
  bool opaque = false;
  std::vector<Operation> operations;
};

struct ButtonPayload {
  std::shared_ptr<const ButtonAction> action;
  bool plainStyle = false;
};

struct PaddingPayload {
  EdgeInsets insets;
};

struct FramePayload {
  std::optional<double> width;
  std::optional<double> height;
  Alignment alignment;
};

struct FlexibleFramePayload {
  FlexibleFrame bounds;
};

struct FixedSizePayload {
  bool horizontal = true;
  bool vertical = true;
};

using NodePayload = std::variant<NoPayload, StackPayload, AlignmentPayload, SpacerPayload, TextPayload, ImagePayload,
                                 ShapePayload, CanvasPayload, ButtonPayload, PaddingPayload, FramePayload,
                                 FlexibleFramePayload, FixedSizePayload>;

struct LaidOutNode {
  NodeKind kind = NodeKind::emptyView;
  NodePayload payload;
  Rect frame;                 // in widget coordinates
  double opacity = 1;         // effective: the product of the opacities from the root down
  double ownOpacity = 1;      // set on this node by opacity()
  bool accentable = false;    // inside a widgetAccentable(true) subtree
  std::vector<LaidOutNode> children;  // in painting order, back to front

  // Set on this node by the property modifiers.
  std::optional<bool> widgetAccentable;
  std::optional<std::string> accessibilityLabel;
  // One accessible item of the accessibility tree (output/accessibility_tree.h).
  std::optional<AccessibilityChildBehavior> accessibilityElement;
  std::optional<Rgba> containerBackground;  // containerBackground(_, .widget)
  double layoutPriority = 0;
  std::optional<std::string> id;

  // The dump's "type": "VStack", "Text", "Capsule", ...
  const char* typeName() const;

  template <class Payload>
  const Payload* as() const {
    return std::get_if<Payload>(&payload);
  }
};

}  // namespace brellan::ui
