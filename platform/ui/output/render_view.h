#pragma once
// Conveniences: lay out a view in a rectangle of the given size and draw or write it.

#include "platform/ui/backend/cairo_renderer.h"
#include "platform/ui/view/environment.h"
#include "platform/ui/backend/image_output.h"
#include "platform/ui/view/view.h"

#include <filesystem>

namespace brellan::ui {

struct LaidOutNode;

// Draws a laid-out tree on cr (user space in points) in the environment's rendering mode.
void drawTree(cairo_t* cr, const LaidOutNode& root, WidgetRenderingMode mode);

// Lays the view out in (0, 0, size) and renders it.
SurfacePtr renderViewToImage(const View& view, const Environment& environment, Size size, double scale);
bool renderViewToFile(const View& view, const Environment& environment, Size size, double scale,
                      const std::filesystem::path& path);  // format by the path's extension

}  // namespace brellan::ui
