#include "host/desktop/window_shape.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace brellan::host {
namespace {

// The X shape keeps a pixel when its coverage is at least half (gdk_cairo_region_create_from_surface).
constexpr std::uint32_t shapeAlphaThreshold = 0x80;

// Without a compositor nothing shows through a pixel's transparency: a half-covered edge pixel would
// show its premultiplied colour, darkened as if blended against black. Each pixel the shape keeps is
// drawn in its own colour at full opacity instead, so the edge is exactly the shape's. A pixel already
// opaque or cleared is left as it is.
void makeEdgesOpaque(cairo_surface_t* image, const cairo_rectangle_int_t& pixels) {
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = pixels.y; y < pixels.y + pixels.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = pixels.x; x < pixels.x + pixels.width; ++x) {
      const std::uint32_t pixel = row[x];
      const std::uint32_t alpha = pixel >> 24;
      if (alpha == 0xff) continue;
      if (alpha < shapeAlphaThreshold) {
        row[x] = 0;
        continue;
      }
      auto full = [&](int shift) { return std::min<std::uint32_t>(255, (((pixel >> shift) & 0xff) * 255 + alpha / 2) / alpha); };
      row[x] = 0xff000000u | (full(16) << 16) | (full(8) << 8) | full(0);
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

cairo_rectangle_int_t inPixels(const cairo_rectangle_int_t& points, cairo_surface_t* picture) {
  double sx = 1;
  double sy = 1;
  cairo_surface_get_device_scale(picture, &sx, &sy);
  const int scale = static_cast<int>(std::lround(sx));
  return {points.x * scale, points.y * scale, points.width * scale, points.height * scale};
}

}  // namespace

cairo_region_t* shapeOfPicture(cairo_surface_t* picture, int width, int height) {
  const cairo_rectangle_int_t all{0, 0, width, height};
  cairo_region_t* shape = shapeWithin(picture, all);
  makeEdgesOpaque(picture, inPixels(all, picture));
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
    makeEdgesOpaque(picture, inPixels(area, picture));
  }
}

}  // namespace brellan::host
