#pragma once
// One rendered frame of a widget as the desktop window shows it: the picture at the window's scale
// and the places of its buttons, each with what to do when it is activated.

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/logic/hit_area.h"
#include "platform/ui/output/shown_texts.h"
#include "platform/ui/view/button_action.h"

namespace brellan::host {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePointer = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ButtonTarget {
  Frame frame;                     // the drawn symbol, in points from the widget's top-left corner
  Frame hitFrame;                  // where it takes clicks (hit_area.h)
  std::string accessibilityLabel;  // what assistive technology calls the button
  std::string accessibleDescription;  // what it acts on: the title of its row
  std::shared_ptr<const ui::ButtonAction> action;  // what it runs; described only when a debug dump asks
  std::function<void()> activate;  // empty: shown but inert (the gallery preview)
};

// A row of the widget, for assistive technology and its tooltip (row_reading.h).
struct RowTarget {
  Frame frame;
  std::string name;
  std::string tooltip;  // empty: nothing on the row is cut
};

struct RenderedWidget {
  SurfacePointer image;  // ARGB, device scale set to the window's scale factor, size in points
  int width = 0;         // points
  int height = 0;
  int scale = 1;
  // What of the picture this frame drew: all of it, or only these areas (whole points; none: nothing
  // changed). The picture is the widget's kept one, drawn again only where a frame changes it. A window
  // keeps, for a frame that drew nothing, what the last frame that drew something drew.
  bool redrawnWhole = true;
  std::vector<Frame> redrawnAreas;
  std::vector<ButtonTarget> buttons;
  std::vector<RowTarget> rows;  // in reading order
  // What the frame reads, as the toolkit's output stage gives it: its texts in painting order, each
  // with its relative time's date when it is one, from which the host learns when it next reads
  // differently.
  std::vector<ui::ShownText> texts;
};

}  // namespace brellan::host
