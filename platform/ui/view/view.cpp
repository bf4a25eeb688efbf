/*
 * Builds the node tree behind the view API. A View modifier makes a new node, stores a copy of the
 * current view in it as the child and returns a view on that node, so the original is untouched
 * and calls nest outwards in the order written. Style modifiers record a function that edits the
 * environment, property modifiers record a value, and containers and leaves pass a finished node
 * to their View base. Nothing is measured or drawn here; only localized text is worked out at
 * once, while its node is built.
 */
#include "platform/ui/view/view.h"

#include <algorithm>

#include "platform/ui/view/button.h"
#include "platform/ui/view/canvas.h"
#include "platform/ui/view/image.h"
#include "platform/ui/view/node.h"
#include "platform/ui/view/shapes.h"
#include "platform/ui/view/stacks.h"
#include "platform/ui/view/text.h"

namespace brellan::ui {

namespace {

// One empty node serves every default-constructed view. Being a local static, it is made on first
// use, so views built during static initialisation of other units can rely on it.
const std::shared_ptr<const Node>& emptyNode() {
  static const std::shared_ptr<const Node> node = std::make_shared<EmptyNode>();
  return node;
}

// Records the change without running it. For x.font(a).font(b) the node for b encloses the node
// for a, so a stays nearest to x.
template <class Change>
std::shared_ptr<const Node> withEnvironment(const View& child, Change change) {
  auto node = std::make_shared<EnvironmentNode>();
  node->child = child;
  node->change = std::move(change);
  return node;
}

// Returns the node still mutable, so the caller can set its one field before handing it over as
// const.
std::shared_ptr<PropertyNode> property(const View& child) {
  auto node = std::make_shared<PropertyNode>();
  node->child = child;
  return node;
}

}  // namespace

View::View() : node_(emptyNode()) {}

View View::fromBody(std::function<View(const Environment&)> body) {
  auto node = std::make_shared<CustomNode>();
  node->body = std::move(body);
  // The conversion to a pointer to const ends the building phase; moving avoids touching the
  // reference count.
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::padding(double length) const { return padding(EdgeSet::all(), length); }

View View::padding(EdgeSet edges, double length) const {
  EdgeInsets insets;
  if (edges.contains(Edge::top)) insets.top = length;
  if (edges.contains(Edge::leading)) insets.leading = length;
  if (edges.contains(Edge::bottom)) insets.bottom = length;
  if (edges.contains(Edge::trailing)) insets.trailing = length;
  return padding(insets);
}

View View::padding(EdgeInsets insets) const {
  auto node = std::make_shared<PaddingNode>();
  node->child = *this;
  node->insets = insets;
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const {
  auto node = std::make_shared<FixedFrameNode>();
  node->child = *this;
  node->width = width;
  node->height = height;
  node->alignment = alignment;
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::frame(std::optional<double> minWidth, std::optional<double> idealWidth, std::optional<double> maxWidth,
                 std::optional<double> minHeight, std::optional<double> idealHeight,
                 std::optional<double> maxHeight, Alignment alignment) const {
  // The values are matched by position and six of them have the same type, so a swap here or in
  // FlexibleFrame would still compile.
  return frame(FlexibleFrame{minWidth, idealWidth, maxWidth, minHeight, idealHeight, maxHeight, alignment});
}

View View::frame(const FlexibleFrame& bounds) const {
  auto node = std::make_shared<FlexibleFrameNode>();
  node->child = *this;
  node->bounds = bounds;
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::fixedSize() const { return fixedSize(true, true); }

View View::fixedSize(bool horizontal, bool vertical) const {
  auto node = std::make_shared<FixedSizeNode>();
  node->child = *this;
  node->horizontal = horizontal;
  node->vertical = vertical;
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::background(View content, Alignment alignment) const {
  // background and overlay build the same node and differ only in isOverlay; the view being
  // modified is primary in both.
  auto node = std::make_shared<SecondaryNode>();
  node->isOverlay = false;
  node->primary = *this;
  node->secondary = std::move(content);
  node->alignment = alignment;
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::overlay(View content, Alignment alignment) const {
  auto node = std::make_shared<SecondaryNode>();
  node->isOverlay = true;
  node->primary = *this;
  node->secondary = std::move(content);
  node->alignment = alignment;
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::font(Font value) const {
  return View(withEnvironment(*this, [value](Environment& environment) { environment.font = value; }));
}

View View::foregroundStyle(ShapeStyle style) const {
  return View(withEnvironment(*this, [style](Environment& environment) {
    if (const Color* color = style.color()) {
      environment.foregroundColor = *color;
      // A colour starts again at the primary level. Without this reset, a level set further out,
      // such as secondary, would still dim the new colour.
      environment.foregroundLevel = HierarchicalShapeStyle::primary;
    } else if (const HierarchicalShapeStyle* level = style.hierarchical()) {
      // A level alone keeps the inherited colour: secondary inside a red subtree becomes red at
      // the secondary opacity.
      environment.foregroundLevel = *level;
    }
  }));
}

View View::monospacedDigit() const {
  return View(withEnvironment(*this, [](Environment& environment) { environment.monospacedDigit = true; }));
}

View View::clock(std::shared_ptr<const foundation::Clock> value) const {
  // Shares ownership, so the clock lives at least as long as the node. A null pointer brings back
  // the system clock for the subtree.
  return View(withEnvironment(*this, [value](Environment& environment) { environment.clock = value; }));
}

View View::lineLimit(std::optional<int> lines) const {
  // nullopt is a value here, not a no-op: it removes a limit inherited from further out.
  return View(withEnvironment(*this, [lines](Environment& environment) { environment.lineLimit = lines; }));
}

View View::opacity(double value) const {
  auto node = property(*this);
  node->opacity = value;
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::accessibilityLabel(std::string label) const {
  auto node = property(*this);
  node->accessibilityLabel = std::move(label);
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::accessibilityElement(AccessibilityChildBehavior children) const {
  auto node = property(*this);
  node->accessibilityElement = children;
  return View(std::shared_ptr<const Node>(std::move(node)));
}

// The placement only selects the call and isn't stored.
View View::containerBackground(Color color, ContainerPlacement) const {
  auto node = property(*this);
  node->containerBackground = color;
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::widgetAccentable(bool accentable) const {
  auto node = property(*this);
  // false is stored as well, and so stays distinct from a view that never had this modifier.
  node->accentable = accentable;
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::layoutPriority(double priority) const {
  auto node = property(*this);
  node->layoutPriority = priority;
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::buttonStyle(PlainButtonStyle) const {
  auto node = property(*this);
  node->plainButtonStyle = true;
  return View(std::shared_ptr<const Node>(std::move(node)));
}

View View::id(std::string identity) const {
  auto node = property(*this);
  node->id = std::move(identity);
  return View(std::shared_ptr<const Node>(std::move(node)));
}

// Stacks and containers.

namespace {
std::shared_ptr<const Node> stack(Axis axis, HorizontalAlignment horizontal, VerticalAlignment vertical,
                                  std::optional<double> spacing, std::vector<View> children) {
  auto node = std::make_shared<StackNode>();
  node->axis = axis;
  node->horizontalAlignment = horizontal;
  node->verticalAlignment = vertical;
  // Only a missing spacing takes the default 8; an explicit 0 stays 0.
  node->spacing = spacing.value_or(defaultSpacing);
  node->children = std::move(children);
  return node;
}
}  // namespace

VStack::VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children)
    : View(stack(Axis::vertical, alignment, VerticalAlignment::center, spacing, std::move(children))) {}
VStack::VStack(std::vector<View> children)
    : VStack(HorizontalAlignment::center, std::nullopt, std::move(children)) {}

HStack::HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children)
    : View(stack(Axis::horizontal, HorizontalAlignment::center, alignment, spacing, std::move(children))) {}
HStack::HStack(std::vector<View> children)
    : HStack(VerticalAlignment::center, std::nullopt, std::move(children)) {}

namespace {
std::shared_ptr<const Node> fittingVStack(HorizontalAlignment alignment, std::optional<double> spacing,
                                          std::vector<View> children, FittingVStack::Overflow overflow,
                                          int leftOutBefore) {
  auto node = std::make_shared<FittingVStackNode>();
  // A negative count would lower the number handed to the overflow view, so it is raised to 0: -3
  // becomes 0, while 4 stays 4.
  node->leftOutBefore = std::max(0, leftOutBefore);
  node->alignment = alignment;
  node->spacing = spacing.value_or(defaultSpacing);
  node->children = std::move(children);
  node->overflow = std::move(overflow);
  return node;
}
}  // namespace

FittingVStack::FittingVStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children,
                             Overflow overflow, int leftOutBefore)
    : View(fittingVStack(alignment, spacing, std::move(children), std::move(overflow), leftOutBefore)) {}

namespace {
std::shared_ptr<const Node> zstack(Alignment alignment, std::vector<View> children) {
  auto node = std::make_shared<ZStackNode>();
  node->alignment = alignment;
  node->children = std::move(children);
  return node;
}
std::shared_ptr<const Node> spacer(std::optional<double> minLength) {
  auto node = std::make_shared<SpacerNode>();
  node->minLength = minLength.value_or(defaultSpacing);
  return node;
}
std::shared_ptr<const Node> forEach(std::vector<std::pair<std::string, View>> children) {
  auto node = std::make_shared<ForEachNode>();
  node->children = std::move(children);
  return node;
}
}  // namespace

ZStack::ZStack(Alignment alignment, std::vector<View> children) : View(zstack(alignment, std::move(children))) {}
ZStack::ZStack(std::vector<View> children) : ZStack(Alignment::center(), std::move(children)) {}

Spacer::Spacer(std::optional<double> minLength) : View(spacer(minLength)) {}

ForEach::ForEach(std::vector<std::pair<std::string, View>> keyedChildren) : View(forEach(std::move(keyedChildren))) {}

// Leaves.

namespace {
std::shared_ptr<const Node> textNode(std::string text, std::optional<std::string> key) {
  auto node = std::make_shared<TextNode>();
  node->text = std::move(text);
  node->key = std::move(key);
  return node;
}
}  // namespace

// Bypasses localizedString, so a percent sign or placeholder in content is shown literally.
Text Text::verbatim(std::string content) { return Text(textNode(std::move(content), std::nullopt)); }

// Goes through the formatter even without arguments, so "%%" still becomes "%" while "%lld" stays
// as written.
Text Text::localized(std::string key) { return localizedFormat(std::move(key), {}); }

Text Text::relativeTo(foundation::Date date) const {
  // The cast is unchecked and depends on the node being a TextNode, which is what Text's factory
  // functions create.
  const auto* text = static_cast<const TextNode*>(node().get());
  // Copies the node because the original is const and may be shared; text, key and isolates carry
  // over.
  auto marked = std::make_shared<TextNode>(*text);
  marked->relativeTo = date.secondsSinceReferenceDate;
  return Text(std::shared_ptr<const Node>(std::move(marked)));
}

Text Text::isolated() const {
  const auto* text = static_cast<const TextNode*>(node().get());
  auto marked = std::make_shared<TextNode>(*text);
  // Replaces the ranges recorded for single arguments with one over the whole text, in bytes: a
  // text of 12 bytes gets 0 to 12.
  marked->isolates = {{0, marked->text.size()}};
  return Text(std::shared_ptr<const Node>(std::move(marked)));
}

Text Text::localizedFormat(std::string key, std::vector<LocalizedArgument> arguments) {
  std::vector<TextRange> isolates;
  // The lookup happens now, so the wording is fixed by the language in force when the view is
  // built. It has to come before key is moved into the node.
  std::string literal = localizedString(key, arguments, &isolates);
  auto node = std::make_shared<TextNode>();
  node->text = std::move(literal);
  node->key = std::move(key);
  node->isolates = std::move(isolates);
  return Text(std::shared_ptr<const Node>(std::move(node)));
}

Image Image::systemName(std::string name, std::shared_ptr<const SymbolArtwork> artwork) {
  auto node = std::make_shared<ImageNode>();
  node->systemName = std::move(name);
  node->artwork = std::move(artwork);
  return Image(std::shared_ptr<const Node>(std::move(node)));
}

namespace {
std::shared_ptr<const Node> shapeNode(const ShapeGeometry& geometry, ShapeNode::Paint paint,
                                      std::optional<ShapeStyle> style, StrokeStyle stroke) {
  auto node = std::make_shared<ShapeNode>();
  node->geometry = geometry;
  node->paint = paint;
  node->style = std::move(style);
  node->stroke = std::move(stroke);
  return node;
}
}  // namespace

// The geometry is stored twice: the node has it for layout, and the member lets fill and
// strokeBorder make a new node from it. No style is given, which leaves the bare shape to the
// foreground.
Shape::Shape(ShapeGeometry geometry)
    : View(shapeNode(geometry, ShapeNode::Paint::fill, std::nullopt, {})), geometry_(geometry) {}

View Shape::fill(ShapeStyle style) const {
  // Makes a new leaf from the geometry instead of wrapping this view's node, so the plain fill
  // isn't painted underneath.
  return View::fromNode(shapeNode(geometry_, ShapeNode::Paint::fill, style, {}));
}

View Shape::strokeBorder(ShapeStyle style, double lineWidth) const {
  // Only the width is set; the other stroke settings keep StrokeStyle's defaults.
  StrokeStyle stroke;
  stroke.lineWidth = lineWidth;
  return strokeBorder(style, stroke);
}

View Shape::strokeBorder(ShapeStyle style, StrokeStyle strokeStyle) const {
  return View::fromNode(shapeNode(geometry_, ShapeNode::Paint::strokeBorder, style, std::move(strokeStyle)));
}

// Names circular explicitly, since ShapeGeometry would otherwise default to continuous; the style
// also counts when geometries are compared.
Rectangle::Rectangle() : Shape(ShapeGeometry{ShapeGeometry::Kind::rectangle, {}, RoundedCornerStyle::circular}) {}

RoundedRectangle::RoundedRectangle(Size cornerSize, RoundedCornerStyle style)
    : Shape(ShapeGeometry{ShapeGeometry::Kind::roundedRectangle, cornerSize, style}) {}
// One radius stands for a square corner: 6 becomes a corner size of 6 by 6.
RoundedRectangle::RoundedRectangle(double cornerRadius, RoundedCornerStyle style)
    : RoundedRectangle(Size{cornerRadius, cornerRadius}, style) {}

// Leaves the corner size empty, because a capsule's radius follows from the rectangle it is drawn
// in.
Capsule::Capsule(RoundedCornerStyle style) : Shape(ShapeGeometry{ShapeGeometry::Kind::capsule, {}, style}) {}

Ellipse::Ellipse() : Shape(ShapeGeometry{ShapeGeometry::Kind::ellipse, {}, RoundedCornerStyle::circular}) {}

namespace {
std::shared_ptr<const Node> canvasNode(bool opaque, CanvasRenderer renderer) {
  auto node = std::make_shared<CanvasNode>();
  node->opaque = opaque;
  node->renderer = std::move(renderer);
  return node;
}
std::shared_ptr<const Node> buttonNode(std::shared_ptr<const ButtonAction> action, View label) {
  auto node = std::make_shared<ButtonNode>();
  node->action = std::move(action);
  node->label = std::move(label);
  return node;
}
}  // namespace

Canvas::Canvas(bool opaque, CanvasRenderer renderer) : View(canvasNode(opaque, std::move(renderer))) {}
// A canvas isn't opaque unless the caller asks for it.
Canvas::Canvas(CanvasRenderer renderer) : Canvas(false, std::move(renderer)) {}

Button::Button(std::shared_ptr<const ButtonAction> action, View label)
    : View(buttonNode(std::move(action), std::move(label))) {}

}  // namespace brellan::ui
