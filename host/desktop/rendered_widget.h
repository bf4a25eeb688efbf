#pragma once
// One rendered frame of a widget as the desktop window shows it: the picture at the window's scale
// and the places of its buttons, each with what to do when it is activated.

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brellan::host {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePointer = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct Frame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct ButtonTarget {
  Frame frame;                     // in points, from the widget's top-left corner
  std::string accessibilityLabel;  // what assistive technology calls the button
  std::string description;         // the action, for the debug dump (e.g. {"TogglePinIntent":{"sessionID":"1"}})
  std::function<void()> activate;  // empty: shown but inert (the gallery preview)
};

struct RenderedWidget {
  SurfacePointer image;  // ARGB, device scale set to the window's scale factor, size in points
  int width = 0;         // points
  int height = 0;
  int scale = 1;
  std::vector<ButtonTarget> buttons;
};

}  // namespace brellan::host
