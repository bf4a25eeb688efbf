#pragma once
// A widget's picture kept from one frame to the next, with the display list it shows. A new frame is
// compared with it command by command, and only the areas where the two differ are cleared and drawn
// again: a pin press redraws its pin, a relative time that reads differently its text. A new size,
// scale, colour scheme, rendering mode or background draws everything again.

#include "platform/ui/backend/image_output.h"
#include "platform/ui/paint/draw_command.h"
#include "platform/widgetkit/widget_render.h"

#include <cairo.h>

#include <optional>
#include <vector>

namespace brellan::widgetkit {

class RetainedPicture {
 public:
  struct Redrawn {
    bool whole = false;
    std::vector<ui::Rect> areas;  // what was drawn again when not whole, in whole points; empty: nothing changed
  };

  // Brings the picture to `widget` at `scale` pixels per point and says what it drew.
  Redrawn draw(const WidgetLayout& widget, int scale);
  // The next draw paints everything: the pixels were changed outside (or must be fresh for a new window).
  void forget() { list_.reset(); }

  // ARGB, its device scale the scale drawn at, its user space the widget's points; null before the first draw.
  cairo_surface_t* surface() const { return surface_.get(); }

 private:
  ui::SurfacePtr surface_;
  std::optional<ui::DisplayList> list_;  // what the picture shows
  WidgetEnvironment environment_;
  ui::Rgba background_;
  ui::Size size_;
  int scale_ = 0;
};

// The areas to draw again for `damage` on a widget of `size`: each widened to whole points (so that it
// falls on whole pixels at every scale) and kept within the widget, overlapping ones merged.
std::vector<ui::Rect> redrawAreas(const std::vector<ui::Rect>& damage, ui::Size size);

}  // namespace brellan::widgetkit
