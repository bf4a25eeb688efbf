/*
 * Lays a view out at the origin in the requested size and paints the tree through a display list
 * onto a cairo context, an image surface or a file.
 */
#include "platform/ui/output/render_view.h"

#include "platform/ui/paint/display_list.h"
#include "platform/ui/layout/layout.h"

namespace brellan::ui {

void drawTree(cairo_t* cr, const LaidOutNode& root, WidgetRenderingMode mode) {
  RenderStyle style;
  style.mode = mode;
  drawDisplayList(cr, paint(root), style);
}

SurfacePtr renderViewToImage(const View& view, const Environment& environment, Size size, double scale) {
  // Layout sees the size but not the scale, which goes to the surface alone.
  const LaidOutNode root = layout(view, environment, Rect{0, 0, size.width, size.height});
  return renderToImageSurface(size, scale,
                              [&](cairo_t* cr) { drawTree(cr, root, environment.widgetRenderingMode); });
}

bool renderViewToFile(const View& view, const Environment& environment, Size size, double scale,
                      const std::filesystem::path& path) {
  const auto format = imageFormatForPath(path);
  // Checked before layout, so an unrecognized path costs no work and writes nothing.
  if (!format) return false;
  const LaidOutNode root = layout(view, environment, Rect{0, 0, size.width, size.height});
  return writeImage(path, *format, size, scale,
                    [&](cairo_t* cr) { drawTree(cr, root, environment.widgetRenderingMode); });
}

}  // namespace brellan::ui
