#pragma once
// The one drawing backend: paints a display list on a cairo_t whose user space is in points.
// Callers set up the surface and the scale; the host calls this on its window's cairo_t.

#include "platform/ui/view/color.h"
#include "platform/ui/paint/draw_command.h"
#include "platform/ui/view/environment_values.h"

#include <cairo.h>

namespace brellan::ui {

// The accent colour of the accented rendering mode: a light blue.
inline constexpr Rgba defaultAccentColor{0.45, 0.72, 1.0, 1.0};

struct RenderStyle {
  // fullColor: colours as given. accented: every command in white by its alpha, the widgetAccentable group
  // in accentColor by its alpha. vibrant: every command in white by its alpha.
  WidgetRenderingMode mode = WidgetRenderingMode::fullColor;
  Rgba accentColor = defaultAccentColor;
};

// The colour a command is painted in under a rendering mode.
Rgba recolor(const Rgba& color, bool accentable, const RenderStyle& style);

void drawDisplayList(cairo_t* cr, const DisplayList& list, const RenderStyle& style = {});

// Adds a path to cr's current path (no stroke or fill).
void appendPath(cairo_t* cr, const Path& path);

}  // namespace brellan::ui
