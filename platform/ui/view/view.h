#pragma once
// View values: immutable, cheap to copy descriptions of what to show. A View holds a shared, immutable node;
// every modifier returns a new View wrapping the old one.
//
// Custom views work like the toolkit's: any type with `View body(const Environment&) const` converts to a View.
// Its body is evaluated at layout time with the environment in effect at that point of the tree, so a body
// can read widgetFamily, colorScheme and widgetRenderingMode as the host set them for this render.

#include "platform/ui/view/color.h"
#include "platform/ui/view/environment.h"
#include "platform/ui/view/font.h"
#include "platform/ui/geometry/geometry.h"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brellan::ui {

struct Node;
class View;

template <class T>
concept CustomView = requires(const T& value, const Environment& environment) {
  { value.body(environment) } -> std::convertible_to<View>;
};

enum class ContainerPlacement { widget };
struct PlainButtonStyle {};
// How an accessible element reads its children: combine makes the view one item whose name is the texts
// and labels of everything in it, in reading order, and which holds the buttons inside it.
enum class AccessibilityChildBehavior { combine };

// The arguments of the flexible frame, for designated initialisers: frame({.maxWidth = infinity}).
struct FlexibleFrame {
  std::optional<double> minWidth{};
  std::optional<double> idealWidth{};
  std::optional<double> maxWidth{};
  std::optional<double> minHeight{};
  std::optional<double> idealHeight{};
  std::optional<double> maxHeight{};
  Alignment alignment = Alignment::center();
};

class View {
 public:
  // An empty view: no size, skipped by stacks (no spacing around it).
  View();

  template <CustomView T>
    requires(!std::derived_from<T, View>)
  View(T custom)  // NOLINT: implicit, so custom views mix with primitives in child lists
      : View(fromBody([value = std::move(custom)](const Environment& environment) {
          return View(value.body(environment));
        })) {}

  // A view whose content is computed from the environment at layout time.
  static View fromBody(std::function<View(const Environment&)> body);

  // Layout modifiers: each becomes a node of its own in the laid-out tree, named after the modifier.
  View padding(double length = 16) const;
  View padding(EdgeSet edges, double length = 16) const;
  View padding(EdgeInsets insets) const;
  View frame(std::optional<double> width, std::optional<double> height,
             Alignment alignment = Alignment::center()) const;
  View frame(std::optional<double> minWidth, std::optional<double> idealWidth, std::optional<double> maxWidth,
             std::optional<double> minHeight, std::optional<double> idealHeight, std::optional<double> maxHeight,
             Alignment alignment = Alignment::center()) const;
  View frame(const FlexibleFrame& bounds) const;
  View fixedSize() const;
  View fixedSize(bool horizontal, bool vertical) const;
  View background(View content, Alignment alignment = Alignment::center()) const;
  View overlay(View content, Alignment alignment = Alignment::center()) const;

  // Style modifiers: properties of the node they modify (or of the environment of its subtree).
  View opacity(double value) const;
  View font(Font value) const;
  View foregroundStyle(ShapeStyle style) const;
  View monospacedDigit() const;
  View lineLimit(std::optional<int> lines) const;
  // The clock the subtree's content reads (Environment::now).
  View clock(std::shared_ptr<const foundation::Clock> value) const;
  View accessibilityLabel(std::string label) const;
  // Makes the view one accessible item of the output's accessibility tree (output/accessibility_tree.h).
  View accessibilityElement(AccessibilityChildBehavior children) const;
  View containerBackground(Color color, ContainerPlacement placement) const;
  View widgetAccentable(bool accentable = true) const;
  View layoutPriority(double priority) const;
  View buttonStyle(PlainButtonStyle style) const;
  // A stable identity, shown as "id" in the tree dump (ForEach sets it on each element).
  View id(std::string identity) const;

  const std::shared_ptr<const Node>& node() const { return node_; }
  // For the toolkit's own view types.
  static View fromNode(std::shared_ptr<const Node> node) { return View(std::move(node)); }

 protected:
  explicit View(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

 private:
  std::shared_ptr<const Node> node_;
};

// Explicit conversion of a custom view, for where the implicit one reads poorly.
template <CustomView T>
View makeView(T custom) {
  return View(std::move(custom));
}

}  // namespace brellan::ui
