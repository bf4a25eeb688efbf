#include "platform/widgetkit/widget_render.h"

#include "platform/ui/backend/cairo_renderer.h"
#include "platform/ui/geometry/continuous_corners.h"
#include "platform/ui/paint/display_list.h"
#include "platform/ui/view/environment.h"
#include "platform/ui/layout/laid_out_node.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/pango/pango_text.h"
#include "platform/ui/backend/image_output.h"
#include "platform/ui/output/tree_dump.h"
#include "platform/widgetkit/widget_sizes.h"

namespace brellan::widgetkit {

namespace {

// The first containerBackground in painting order, searching the content from its root.
std::optional<ui::Rgba> findContainerBackground(const ui::LaidOutNode& node) {
  if (node.containerBackground) return node.containerBackground;
  for (const ui::LaidOutNode& child : node.children) {
    if (auto found = findContainerBackground(child)) return found;
  }
  return std::nullopt;
}

// The backdrops of the vibrant and accented modes (standing in for the desktop behind a tinted widget),
// on which the white content reads.
constexpr ui::Rgba vibrantBackdrop{0.16, 0.16, 0.18, 1};
constexpr ui::Rgba accentedBackdrop{0.13, 0.16, 0.22, 1};

}  // namespace

WidgetLayout layoutWidget(const ui::View& content, const WidgetEnvironment& environment) {
  ui::Environment values;
  values.widgetFamily = environment.family;
  values.colorScheme = environment.scheme;
  values.widgetRenderingMode = environment.mode;
  values.textMeasurer = ui::pangoTextMeasurer();
  WidgetLayout widget;
  widget.environment = environment;
  widget.size = widgetSize(environment.family);
  widget.root = std::make_shared<const ui::LaidOutNode>(ui::layout(content, values, contentRect(environment.family)));
  widget.background = findContainerBackground(*widget.root);
  return widget;
}

ui::Rgba paintedBackground(const WidgetLayout& widget) {
  switch (widget.environment.mode) {
    case ui::WidgetRenderingMode::fullColor: return widget.background.value_or(ui::Rgba{0, 0, 0, 0});
    case ui::WidgetRenderingMode::vibrant: return vibrantBackdrop;
    case ui::WidgetRenderingMode::accented: return accentedBackdrop;
  }
  return vibrantBackdrop;
}

void drawWidget(cairo_t* cr, const WidgetLayout& widget) { drawWidgetList(cr, widget, ui::paint(*widget.root)); }

void drawWidgetList(cairo_t* cr, const WidgetLayout& widget, const ui::DisplayList& list) {
  cairo_save(cr);
  const ui::Rect bounds{0, 0, widget.size.width, widget.size.height};
  // On pixels, every fill through a curved clip costs Cairo a mask of the whole clip (a quarter of a
  // large frame): the frame is drawn unclipped and its corners are cut once at the end. Vector surfaces
  // keep the clip, which costs them nothing and which they write as it is, where DEST_OUT would make
  // them fall back to pixels.
  const bool pixels = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
  if (!pixels) {
    cairo_new_path(cr);
    ui::appendPath(cr, ui::continuousRoundedRect(bounds, {widgetCornerRadius, widgetCornerRadius}));
    cairo_clip(cr);
  }
  const ui::Rgba background = paintedBackground(widget);
  cairo_set_source_rgba(cr, background.r, background.g, background.b, background.a);
  cairo_paint(cr);
  ui::RenderStyle style;
  style.mode = widget.environment.mode;
  ui::drawDisplayList(cr, list, style);
  if (pixels) cutCorners(cr, bounds);
  cairo_restore(cr);
}

void cutCorners(cairo_t* cr, const ui::Rect& bounds) {
  cairo_save(cr);
  cairo_new_path(cr);
  ui::appendPath(cr, ui::continuousCornerAreas(bounds, {widgetCornerRadius, widgetCornerRadius}));
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_fill(cr);
  cairo_restore(cr);
}

bool renderWidgetToFile(const WidgetLayout& widget, double scale, const std::filesystem::path& path) {
  const auto format = ui::imageFormatForPath(path);
  if (!format) return false;
  return ui::writeImage(path, *format, widget.size, scale, [&](cairo_t* cr) { drawWidget(cr, widget); });
}

nlohmann::json widgetTree(const WidgetLayout& widget) {
  return {
      {"family", ui::name(widget.environment.family)},
      {"scheme", ui::name(widget.environment.scheme)},
      {"mode", ui::name(widget.environment.mode)},
      {"size", {{"width", widget.size.width}, {"height", widget.size.height}}},
      {"background", widget.background ? ui::toJson(*widget.background) : nlohmann::json(nullptr)},
      {"root", ui::dumpTree(*widget.root)},
  };
}

std::vector<ui::ButtonRegion> widgetButtons(const WidgetLayout& widget) { return ui::hitRegions(*widget.root); }

ui::AccessibilityTree widgetAccessibility(const WidgetLayout& widget) { return ui::accessibilityTree(*widget.root); }

std::vector<ui::ShownText> widgetTexts(const WidgetLayout& widget) { return ui::shownTexts(*widget.root); }

}  // namespace brellan::widgetkit
