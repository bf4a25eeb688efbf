/*
 * Holds the tree that View values point to, as one struct per kind of view with plain data fields
 * and no layout logic. Child views are stored as View values, so a modifier is simply another node
 * around the one it modifies. Layout meets a node as a Node, calls accept, and lands in the visit
 * overload for its concrete type, where the matching resolve can be called. The nodes are filled
 * in while being built and read through const from then on, which lets several views share one
 * subtree.
 */
#pragma once
// The immutable data behind View values (internal to the toolkit). Layout resolves a node, in its
// environment, into a layout element (layout/element.h), visiting it: resolve is defined by layout.

#include "platform/ui/view/button_action.h"
#include "platform/ui/view/canvas.h"
#include "platform/ui/view/color.h"
#include "platform/ui/view/environment.h"
#include "platform/ui/view/font.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/view/shapes.h"
#include "platform/ui/view/symbol_artwork.h"
#include "platform/ui/view/text_range.h"
#include "platform/ui/view/view.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brellan::ui {

class Element;

// Declared ahead because NodeVisitor names the kinds in its signatures, while their inline accept
// bodies need NodeVisitor complete.
struct EmptyNode;
struct CustomNode;
struct StackNode;
struct FittingVStackNode;
struct ZStackNode;
struct SpacerNode;
struct ForEachNode;
struct TextNode;
struct ImageNode;
struct ShapeNode;
struct CanvasNode;
struct ButtonNode;
struct PaddingNode;
struct FixedFrameNode;
struct FlexibleFrameNode;
struct FixedSizeNode;
struct SecondaryNode;
struct EnvironmentNode;
struct PropertyNode;

// What layout does with each kind of node: the view layer knows no layout code, layout visits the nodes.
struct NodeVisitor {
  virtual ~NodeVisitor() = default;
  // Pure virtual, so a visitor that lacks a kind cannot be instantiated. A new node needs a
  // forward declaration, an overload here and its own accept.
  virtual void visit(const EmptyNode& node) = 0;
  virtual void visit(const CustomNode& node) = 0;
  virtual void visit(const StackNode& node) = 0;
  virtual void visit(const FittingVStackNode& node) = 0;
  virtual void visit(const ZStackNode& node) = 0;
  virtual void visit(const SpacerNode& node) = 0;
  virtual void visit(const ForEachNode& node) = 0;
  virtual void visit(const TextNode& node) = 0;
  virtual void visit(const ImageNode& node) = 0;
  virtual void visit(const ShapeNode& node) = 0;
  virtual void visit(const CanvasNode& node) = 0;
  virtual void visit(const ButtonNode& node) = 0;
  virtual void visit(const PaddingNode& node) = 0;
  virtual void visit(const FixedFrameNode& node) = 0;
  virtual void visit(const FlexibleFrameNode& node) = 0;
  virtual void visit(const FixedSizeNode& node) = 0;
  virtual void visit(const SecondaryNode& node) = 0;
  virtual void visit(const EnvironmentNode& node) = 0;
  virtual void visit(const PropertyNode& node) = 0;
};

// The common base knows only accept. resolve is not virtual and is declared separately in each
// kind, so it can't be reached through a Node pointer without the dispatch.
struct Node {
  virtual ~Node() = default;
  virtual void accept(NodeVisitor& visitor) const = 0;
};

struct EmptyNode final : Node {
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  // In this body *this has the concrete type, which is what selects the overload; the same line in
  // Node would find no visit to call.
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

// A view known only by a function: its content isn't in the tree until body is called with an
// environment, so it can differ from one environment to the next.
struct CustomNode final : Node {
  std::function<View(const Environment&)> body;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

// Serves both VStack and HStack. Only the alignment across the axis carries the caller's choice;
// the builder in view.cpp gives the other one center.
struct StackNode final : Node {
  Axis axis = Axis::vertical;
  HorizontalAlignment horizontalAlignment = HorizontalAlignment::center;  // VStack
  VerticalAlignment verticalAlignment = VerticalAlignment::center;        // HStack
  double spacing = 8;
  std::vector<View> children;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct FittingVStackNode final : Node {
  HorizontalAlignment alignment = HorizontalAlignment::center;
  double spacing = 8;
  std::vector<View> children;
  // Makes a view for a number of hidden children, so that view can't be built before layout knows
  // the number.
  std::function<View(int hiddenCount)> overflow;
  int leftOutBefore = 0;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct ZStackNode final : Node {
  Alignment alignment;
  std::vector<View> children;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct SpacerNode final : Node {
  double minLength = 8;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct ForEachNode final : Node {
  // Key and view pairs in the order of the items. Equal keys are neither merged nor rejected when
  // the node is built.
  std::vector<std::pair<std::string, View>> children;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct TextNode final : Node {
  std::string text;  // the literal to show
  // Absent for verbatim text. It is kept beside text because text already has the translation and
  // arguments in place.
  std::optional<std::string> key;  // the localizable key it came from
  // Byte offsets into text, end excluded, so they hold only for this exact string.
  std::vector<TextRange> isolates;  // parts shown as first-strong isolates (Isolated, Text::isolated)
  // In seconds since the reference date of foundation::Date.
  std::optional<double> relativeTo;  // a relative time's date (Text::relativeTo)
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct ImageNode final : Node {
  std::string systemName;
  std::shared_ptr<const SymbolArtwork> artwork;  // none: nothing to draw
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct ShapeNode final : Node {
  enum class Paint { fill, strokeBorder };
  ShapeGeometry geometry;
  Paint paint = Paint::fill;
  std::optional<ShapeStyle> style;  // absent: the foreground
  StrokeStyle stroke;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct CanvasNode final : Node {
  bool opaque = false;
  CanvasRenderer renderer;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct ButtonNode final : Node {
  std::shared_ptr<const ButtonAction> action;
  View label;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct PaddingNode final : Node {
  View child;
  EdgeInsets insets;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct FixedFrameNode final : Node {
  View child;
  std::optional<double> width;
  std::optional<double> height;
  Alignment alignment;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct FlexibleFrameNode final : Node {
  View child;
  FlexibleFrame bounds;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

struct FixedSizeNode final : Node {
  View child;
  bool horizontal = true;
  bool vertical = true;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

// background (secondary behind) or overlay (secondary in front).
struct SecondaryNode final : Node {
  bool isOverlay = false;
  // Primary is the modified view and secondary the content passed to the modifier, whichever of
  // them is in front.
  View primary;
  View secondary;
  Alignment alignment;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

// font, foregroundStyle, lineLimit, monospacedDigit: change the environment of the subtree.
struct EnvironmentNode final : Node {
  View child;
  // Works on an Environment it may modify, while resolve receives a const one, so it has to be
  // given a copy. That keeps the change from reaching siblings.
  std::function<void(Environment&)> change;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

// opacity, accessibilityLabel, accessibilityElement, widgetAccentable, containerBackground, layoutPriority,
// buttonStyle, id: properties of the element the child resolves to.
struct PropertyNode final : Node {
  View child;
  // An empty optional means that this modifier says nothing about the property, which differs from
  // setting a value such as accentable = false. The modifiers in view.cpp set one property per
  // node, so a chain of them gives nested nodes.
  std::optional<double> opacity;
  std::optional<std::string> accessibilityLabel;
  std::optional<AccessibilityChildBehavior> accessibilityElement;
  std::optional<bool> accentable;
  std::optional<Color> containerBackground;
  std::optional<double> layoutPriority;
  std::optional<std::string> id;
  // Needs no absent state, since buttonStyle can only turn it on.
  bool plainButtonStyle = false;
  std::unique_ptr<Element> resolve(const Environment& environment) const;  // in layout/resolve.cpp
  void accept(NodeVisitor& visitor) const override { visitor.visit(*this); }
};

}  // namespace brellan::ui
