// Resolving view nodes into layout elements in their environment: custom bodies are evaluated here,
// environment modifiers change the environment of their subtree, property modifiers mark the element.
#include "platform/ui/layout/element.h"
#include "platform/ui/layout/fitting_stack_layout.h"
#include "platform/ui/layout/leaf_layout.h"
#include "platform/ui/layout/modifier_layout.h"
#include "platform/ui/layout/stack_layout.h"
#include "platform/ui/view/node.h"

namespace brellan::ui {

namespace {
// Turns the visitor's void callbacks into a returned element: the visit chosen for the node's type
// stores its element in result. The environment is held by reference, so a Resolver must not
// outlive the resolveView call that creates it.
struct Resolver final : NodeVisitor {
  explicit Resolver(const Environment& environment) : environment(environment) {}
  void visit(const EmptyNode& node) override { result = node.resolve(environment); }
  void visit(const CustomNode& node) override { result = node.resolve(environment); }
  void visit(const StackNode& node) override { result = node.resolve(environment); }
  void visit(const FittingVStackNode& node) override { result = node.resolve(environment); }
  void visit(const ZStackNode& node) override { result = node.resolve(environment); }
  void visit(const SpacerNode& node) override { result = node.resolve(environment); }
  void visit(const ForEachNode& node) override { result = node.resolve(environment); }
  void visit(const TextNode& node) override { result = node.resolve(environment); }
  void visit(const ImageNode& node) override { result = node.resolve(environment); }
  void visit(const ShapeNode& node) override { result = node.resolve(environment); }
  void visit(const CanvasNode& node) override { result = node.resolve(environment); }
  void visit(const ButtonNode& node) override { result = node.resolve(environment); }
  void visit(const PaddingNode& node) override { result = node.resolve(environment); }
  void visit(const FixedFrameNode& node) override { result = node.resolve(environment); }
  void visit(const FlexibleFrameNode& node) override { result = node.resolve(environment); }
  void visit(const FixedSizeNode& node) override { result = node.resolve(environment); }
  void visit(const SecondaryNode& node) override { result = node.resolve(environment); }
  void visit(const EnvironmentNode& node) override { result = node.resolve(environment); }
  void visit(const PropertyNode& node) override { result = node.resolve(environment); }
  const Environment& environment;
  ElementPtr result;
};
}  // namespace

// The recursion point: nodes with children call back here, so child elements exist before the
// parent element that takes them. The result is a member, which a return statement does not move
// by itself, hence the std::move.
ElementPtr resolveView(const View& view, const Environment& environment) {
  Resolver resolver(environment);
  view.node()->accept(resolver);
  return std::move(resolver.result);
}

namespace {

// Elements keep the order of the views, and all of them are resolved in the same unchanged
// environment.
std::vector<ElementPtr> resolveAll(const std::vector<View>& views, const Environment& environment) {
  std::vector<ElementPtr> elements;
  elements.reserve(views.size());
  for (const View& view : views) elements.push_back(resolveView(view, environment));
  return elements;
}
}  // namespace

ElementPtr EmptyNode::resolve(const Environment&) const { return std::make_unique<EmptyElement>(); }

// The custom node leaves no element of its own: the caller gets the element of the view its body
// returned, resolved in the same environment the body was given.
ElementPtr CustomNode::resolve(const Environment& environment) const {
  if (!body) return std::make_unique<EmptyElement>();
  return resolveView(body(environment), environment);
}

ElementPtr StackNode::resolve(const Environment& environment) const {
  return std::make_unique<StackElement>(axis, horizontalAlignment, verticalAlignment, spacing,
                                        resolveAll(children, environment));
}

// Children are resolved now, but the overflow view only when the element calls back with a count.
// The callback lives on in the element, so it captures copies: a reference to the environment
// could dangle, since EnvironmentNode passes down a local one.
ElementPtr FittingVStackNode::resolve(const Environment& environment) const {
  // The overflow view depends on how many children are left out, known only once a height is proposed.
  auto resolveOverflow = [overflow = overflow, environment](int hiddenCount) -> ElementPtr {
    // Without an overflow builder an empty element stands in, so the callback still returns an
    // element.
    if (!overflow) return std::make_unique<EmptyElement>();
    return resolveView(overflow(hiddenCount), environment);
  };
  return std::make_unique<FittingVStackElement>(alignment, spacing, resolveAll(children, environment),
                                                std::move(resolveOverflow), leftOutBefore);
}

ElementPtr ZStackNode::resolve(const Environment& environment) const {
  return std::make_unique<ZStackElement>(alignment, resolveAll(children, environment));
}

ElementPtr SpacerNode::resolve(const Environment&) const { return std::make_unique<SpacerElement>(minLength); }

// The children become a centred vertical stack with a spacing of 8. The final true is an argument
// StackNode does not pass.
ElementPtr ForEachNode::resolve(const Environment& environment) const {
  std::vector<ElementPtr> elements;
  elements.reserve(children.size());
  for (const auto& [key, view] : children) {
    ElementPtr element = resolveView(view, environment);
    // An id that a PropertyNode set while the child was resolved is kept; the key only fills a
    // gap. A child keyed "a" with its own id "x" stays "x".
    if (!element->id) element->id = key;
    elements.push_back(std::move(element));
  }
  return std::make_unique<StackElement>(Axis::vertical, HorizontalAlignment::center, VerticalAlignment::center,
                                        8.0, std::move(elements), true);
}

// The TextElement constructor throws std::logic_error when the environment has no text measurer,
// so such a tree fails here, before anything is measured.
ElementPtr TextNode::resolve(const Environment& environment) const {
  return std::make_unique<TextElement>(text, isolates, key, environment, relativeTo);
}

ElementPtr ImageNode::resolve(const Environment& environment) const {
  return std::make_unique<ImageElement>(systemName, artwork, environment);
}

ElementPtr ShapeNode::resolve(const Environment& environment) const {
  // The colour is settled here, which is why ShapeElement takes no environment. A shape without a
  // style uses the foreground in force at this point.
  const Rgba color = style ? environment.resolve(*style) : environment.resolvedForeground();
  return std::make_unique<ShapeElement>(
      geometry, paint == Paint::fill ? ShapeElement::Paint::fill : ShapeElement::Paint::strokeBorder, color, stroke);
}

// The renderer is only handed over: CanvasElement runs it in build, when the frame's size is
// known.
ElementPtr CanvasNode::resolve(const Environment& environment) const {
  return std::make_unique<CanvasElement>(renderer, environment, opaque);
}

// The plain style is not passed here; a PropertyNode around the button sets it on the finished
// element.
ElementPtr ButtonNode::resolve(const Environment& environment) const {
  return std::make_unique<ButtonElement>(action, resolveView(label, environment));
}

// Like the frames and the fixed size below, padding wraps the child's element in another one, so
// the nesting of the nodes carries over to the elements.
ElementPtr PaddingNode::resolve(const Environment& environment) const {
  return std::make_unique<PaddingElement>(resolveView(child, environment), insets);
}

// Either length may be absent; on that axis the element passes the proposal through and reports
// the child's length.
ElementPtr FixedFrameNode::resolve(const Environment& environment) const {
  return std::make_unique<FixedFrameElement>(resolveView(child, environment), width, height, alignment);
}

ElementPtr FlexibleFrameNode::resolve(const Environment& environment) const {
  return std::make_unique<FlexibleFrameElement>(resolveView(child, environment), bounds);
}

// A true flag makes the element measure its child at the ideal length on that axis, whatever was
// proposed.
ElementPtr FixedSizeNode::resolve(const Environment& environment) const {
  return std::make_unique<FixedSizeElement>(resolveView(child, environment), horizontal, vertical);
}

// The primary comes before the secondary for overlays and backgrounds alike;
// SecondaryElement::build puts them in painting order.
ElementPtr SecondaryNode::resolve(const Environment& environment) const {
  return std::make_unique<SecondaryElement>(isOverlay, resolveView(primary, environment),
                                            resolveView(secondary, environment), alignment);
}

// The change is made on a copy, so it reaches the child's subtree but not its siblings. Of two
// nested nodes the inner one runs later and has the last word on a value both set. The copy ends
// with this call, so elements must not keep references to it.
ElementPtr EnvironmentNode::resolve(const Environment& environment) const {
  Environment changed = environment;
  if (change) change(changed);
  return resolveView(child, changed);
}

// No element is added: the child's own is marked and returned. The child is resolved first, so
// nested property nodes apply from the inside out.
ElementPtr PropertyNode::resolve(const Environment& environment) const {
  ElementPtr element = resolveView(child, environment);
  // Multiplied rather than assigned, so nested opacities combine: 0.5 around 0.8 contributes 0.4.
  if (opacity) element->opacity *= *opacity;
  // The innermost label and accent choice win, as they are the most specific.
  if (accessibilityLabel && !element->accessibilityLabel) element->accessibilityLabel = accessibilityLabel;
  if (accentable && !element->accentable) element->accentable = accentable;
  // From here to the id, an outer node overwrites what an inner one set: a priority of 2 around a
  // priority of 1 leaves 2.
  if (accessibilityElement) element->accessibilityElement = accessibilityElement;
  // Uses the colour scheme this node sees; a scheme changed further down in the child does not
  // affect it.
  if (containerBackground) element->containerBackground = containerBackground->resolve(environment.colorScheme);
  if (layoutPriority) element->layoutPriority = *layoutPriority;
  if (id) element->id = id;
  // Only ever switched on, so an outer node without the flag leaves an inner node's choice in
  // place.
  if (plainButtonStyle) element->plainButtonStyle = true;
  return element;
}

}  // namespace brellan::ui
