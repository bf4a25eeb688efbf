/*
 * Turns a view into pixels in three steps: layout into a tree of nodes, painting into a display
 * list, and drawing that list with cairo. The image and file entry points share the layout step
 * and draw through the same function, so both give the same picture for equal input.
 */
#include "platform/ui/output/render_view.h"

#include "platform/ui/layout/laid_out_node.h"
#include "platform/ui/paint/display_list.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/pango/pango_text.h"

namespace brellan::ui {

namespace {

// A view alone is drawn as the programs draw: its texts measured by Pango unless the caller chose.
LaidOutNode layoutToDraw(const View& view, const Environment& environment, Size size) {
  // Works on a copy, so the default measurer never reaches the caller's environment.
  Environment drawn = environment;
  if (!drawn.textMeasurer) drawn.textMeasurer = pangoTextMeasurer();
  return layout(view, drawn, Rect{0, 0, size.width, size.height});
}

}  // namespace

void drawTree(cairo_t* cr, const LaidOutNode& root, WidgetRenderingMode mode) {
  RenderStyle style;
  style.mode = mode;
  drawDisplayList(cr, paint(root), style);
}

SurfacePtr renderViewToImage(const View& view, const Environment& environment, Size size, double scale) {
  const LaidOutNode root = layoutToDraw(view, environment, size);
  return renderToImageSurface(size, scale,
                              [&](cairo_t* cr) { drawTree(cr, root, environment.widgetRenderingMode); });
}

bool renderViewToFile(const View& view, const Environment& environment, Size size, double scale,
                      const std::filesystem::path& path) {
  // Checked before layout, so an unrecognized path returns false without any layout work.
  const auto format = imageFormatForPath(path);
  if (!format) return false;
  const LaidOutNode root = layoutToDraw(view, environment, size);
  return writeImage(path, *format, size, scale,
                    [&](cairo_t* cr) { drawTree(cr, root, environment.widgetRenderingMode); });
}

}  // namespace brellan::ui
