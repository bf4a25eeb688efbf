#include "host/desktop/window_shape.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace brellan::host {
namespace {

int pictureScale(cairo_surface_t* picture) {
  double sx = 1;
  double sy = 1;
  cairo_surface_get_device_scale(picture, &sx, &sy);
  return std::max(1, static_cast<int>(std::lround(sx)));
}

// Without a compositor nothing shows through a pixel's transparency: a half-covered edge pixel would
// show its premultiplied colour, darkened as if blended against black. The shape keeps or cuts whole
// points (at a scale above 1, blocks of pixels), so each point it keeps is drawn at full opacity in its
// pixels' own colour (their mean, weighted by coverage: a faint pixel beside a covered one takes the
// covered one's colour instead of black), and the pixels of each point it cuts are cleared. Pixels
// already opaque are left as they are.
void makeEdgesOpaque(cairo_surface_t* image, const cairo_region_t* shape, const cairo_rectangle_int_t& points) {
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const int scale = pictureScale(image);
  auto pixelAt = [&](int x, int y) -> std::uint32_t& {
    return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
  };
  for (int py = points.y; py < points.y + points.height; ++py) {
    for (int px = points.x; px < points.x + points.width; ++px) {
      std::uint32_t sums[4] = {0, 0, 0, 0};  // alpha, red, green, blue, premultiplied
      bool allOpaque = true;
      for (int y = py * scale; y < (py + 1) * scale; ++y) {
        for (int x = px * scale; x < (px + 1) * scale; ++x) {
          const std::uint32_t pixel = pixelAt(x, y);
          allOpaque = allOpaque && (pixel >> 24) == 0xff;
          for (int channel = 0; channel < 4; ++channel) sums[channel] += (pixel >> (24 - 8 * channel)) & 0xff;
        }
      }
      if (allOpaque) continue;
      const std::uint32_t alpha = sums[0];
      const bool kept = alpha > 0 && cairo_region_contains_point(shape, px, py);
      auto full = [&](int channel) { return std::min<std::uint32_t>(255, (sums[channel] * 255 + alpha / 2) / alpha); };
      const std::uint32_t colour = kept ? 0xff000000u | (full(1) << 16) | (full(2) << 8) | full(3) : 0;
      for (int y = py * scale; y < (py + 1) * scale; ++y) {
        for (int x = px * scale; x < (px + 1) * scale; ++x) {
          std::uint32_t& pixel = pixelAt(x, y);
          if ((pixel >> 24) != 0xff) pixel = colour;
        }
      }
    }
  }
  cairo_surface_mark_dirty(image);
}

// The shape within one area of points, in window coordinates; whole points are whole blocks of the
// picture's pixels, so the area's coverage comes from its own pixels alone.
cairo_region_t* shapeWithin(cairo_surface_t* picture, const cairo_rectangle_int_t& area) {
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width, area.height);
  cairo_t* cr = cairo_create(mask);
  cairo_set_source_surface(cr, picture, -area.x, -area.y);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_region_t* region = gdk_cairo_region_create_from_surface(mask);
  cairo_surface_destroy(mask);
  cairo_region_translate(region, area.x, area.y);
  return region;
}

}  // namespace

cairo_region_t* shapeOfPicture(cairo_surface_t* picture, int width, int height) {
  const cairo_rectangle_int_t all{0, 0, width, height};
  cairo_region_t* shape = shapeWithin(picture, all);
  makeEdgesOpaque(picture, shape, all);
  return shape;
}

void reshapeAreas(cairo_region_t* shape, cairo_surface_t* picture, int width, int height, const std::vector<Frame>& areas) {
  for (const Frame& frame : areas) {
    const int x0 = std::clamp(static_cast<int>(std::floor(frame.x)), 0, width);
    const int y0 = std::clamp(static_cast<int>(std::floor(frame.y)), 0, height);
    const int x1 = std::clamp(static_cast<int>(std::ceil(frame.x + frame.width)), 0, width);
    const int y1 = std::clamp(static_cast<int>(std::ceil(frame.y + frame.height)), 0, height);
    if (x1 <= x0 || y1 <= y0) continue;
    const cairo_rectangle_int_t area{x0, y0, x1 - x0, y1 - y0};
    cairo_region_t* part = shapeWithin(picture, area);
    cairo_region_subtract_rectangle(shape, &area);
    cairo_region_union(shape, part);
    cairo_region_destroy(part);
    makeEdgesOpaque(picture, shape, area);
  }
}

}  // namespace brellan::host
