#pragma once
// Renders a widget's content view the way the host does: laid out in the family's content area, on the
// container background the content asks for (painted over the whole widget, never dimmed), clipped to the
// widget's rounded shape.

#include "platform/ui/view/environment_values.h"
#include "platform/ui/output/accessibility_tree.h"
#include "platform/ui/output/button_regions.h"
#include "platform/ui/output/shown_texts.h"
#include "platform/ui/paint/draw_command.h"
#include "platform/ui/view/view.h"

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace brellan::ui {
struct LaidOutNode;
}

namespace brellan::widgetkit {

// The widget's outline: continuous corners of this radius.
inline constexpr double widgetCornerRadius = 22;

struct WidgetEnvironment {
  ui::WidgetFamily family = ui::WidgetFamily::systemMedium;
  ui::ColorScheme scheme = ui::ColorScheme::light;
  ui::WidgetRenderingMode mode = ui::WidgetRenderingMode::fullColor;
};

struct WidgetLayout {
  WidgetEnvironment environment;
  ui::Size size;
  std::optional<ui::Rgba> background;  // the containerBackground(_, .widget) colour found in the tree
  // The content, in widget coordinates. Held, not shown: a host reads it through the output stage
  // below (tree, buttons, accessibility, shown texts), never by walking its nodes.
  std::shared_ptr<const ui::LaidOutNode> root;
};

WidgetLayout layoutWidget(const ui::View& content, const WidgetEnvironment& environment);

// The background as painted in a rendering mode: the content's colour in fullColor; in vibrant a dark
// neutral backdrop and in accented a dark blue-grey one, which the white content reads on.
ui::Rgba paintedBackground(const WidgetLayout& widget);

// Draws the widget with its top-left corner at cr's origin, user space in points (the caller sets the scale),
// onto a cleared target: outside the rounded shape the target is left transparent.
void drawWidget(cairo_t* cr, const WidgetLayout& widget);
// The same with the widget's display list made already (ui::paint(widget.root), or a part of it).
void drawWidgetList(cairo_t* cr, const WidgetLayout& widget, const ui::DisplayList& list);

// Makes what lies outside the widget's rounded corners transparent on an image target whose user space
// is the widget's, in points.
void cutCorners(cairo_t* cr, const ui::Rect& bounds);

// Writes PNG, SVG or PDF by the path's extension at the scale (1, 2 or 3). False on an unknown extension
// or a write failure.
bool renderWidgetToFile(const WidgetLayout& widget, double scale, const std::filesystem::path& path);

// {"family","scheme","mode","size":{"width","height"},"background":{r,g,b,a} or null,"root":<content node>}
nlohmann::json widgetTree(const WidgetLayout& widget);

// The laid-out buttons with their actions and labels, in widget coordinates.
std::vector<ui::ButtonRegion> widgetButtons(const WidgetLayout& widget);
// Its accessible items, in widget coordinates; their button indices are into widgetButtons(widget).
ui::AccessibilityTree widgetAccessibility(const WidgetLayout& widget);
// Its texts as shown, in painting order, with the dates of its relative times (ui::shownTexts).
std::vector<ui::ShownText> widgetTexts(const WidgetLayout& widget);

}  // namespace brellan::widgetkit
