// The window's shape without a compositor: after a frame that drew only some areas of the kept picture,
// the shape and the opaque edge pixels taken again in those areas alone are those of the whole new picture.
#include "host/desktop/window_shape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/ui/backend/cairo_renderer.h"
#include "platform/ui/geometry/continuous_corners.h"

namespace brellan::host {
namespace {

constexpr int width = 120;
constexpr int height = 80;

// A card with rounded corners and, when `dot`, a small disc in its top-left corner's transparent part,
// whose antialiased edge changes the shape there.
void drawCard(cairo_t* cr, bool dot) {
  ui::appendPath(cr, ui::continuousRoundedRect({0, 0, width, height}, {22, 22}));
  cairo_set_source_rgba(cr, 0.95, 0.95, 0.97, 1);
  cairo_fill(cr);
  if (dot) {
    cairo_arc(cr, 4.3, 4.6, 3.2, 0, 6.3);
    cairo_set_source_rgba(cr, 0.8, 0.1, 0.1, 1);
    cairo_fill(cr);
  }
}

cairo_surface_t* picture(int scale, const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
  cairo_surface_set_device_scale(surface, scale, scale);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

bool samePixels(cairo_surface_t* a, cairo_surface_t* b) {
  const int stride = cairo_image_surface_get_stride(a);
  return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                     static_cast<std::size_t>(stride) * cairo_image_surface_get_height(a)) == 0;
}

// Without a compositor every pixel of the window that the shape keeps is shown as it is, with no
// alpha: at a scale above 1 the shape keeps whole points, and a point's faint edge pixel must show the
// card's colour, not black.
TEST(WindowShape, EveryPixelTheShapeKeepsIsOpaqueInTheCardsColour) {
  for (const int scale : {1, 2, 3}) {
    cairo_surface_t* card = picture(scale, [](cairo_t* cr) { drawCard(cr, false); });
    cairo_region_t* shape = shapeOfPicture(card, width, height);
    const unsigned char* data = cairo_image_surface_get_data(card);
    const int stride = cairo_image_surface_get_stride(card);
    int faulty = 0;
    for (int y = 0; y < height * scale; ++y) {
      for (int x = 0; x < width * scale; ++x) {
        if (!cairo_region_contains_point(shape, x / scale, y / scale)) continue;
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, sizeof pixel);
        const bool opaque = (pixel >> 24) == 0xff;
        const bool cardColour = ((pixel >> 16) & 0xff) >= 0xf0 && ((pixel >> 8) & 0xff) >= 0xf0 && (pixel & 0xff) >= 0xf0;
        if (!opaque || !cardColour) ++faulty;
      }
    }
    EXPECT_EQ(faulty, 0) << scale << "x: pixels inside the shape that are not the card's opaque colour";
    cairo_region_destroy(shape);
    cairo_surface_destroy(card);
  }
}

TEST(WindowShape, APartialFrameReshapesOnlyItsAreasAndMatchesTheWholeFrame) {
  const Frame corner{0, 0, 12, 12};
  for (const int scale : {1, 2, 3}) {
    for (const bool dotBefore : {false, true}) {
      const bool dotAfter = !dotBefore;
      // The kept picture as the window showed it: shaped and made opaque at its edges.
      cairo_surface_t* kept = picture(scale, [&](cairo_t* cr) { drawCard(cr, dotBefore); });
      cairo_region_t* shape = shapeOfPicture(kept, width, height);
      // The next frame drawn again in the corner's area only.
      cairo_t* cr = cairo_create(kept);
      cairo_rectangle(cr, corner.x, corner.y, corner.width, corner.height);
      cairo_clip(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      drawCard(cr, dotAfter);
      cairo_destroy(cr);
      cairo_surface_flush(kept);
      reshapeAreas(shape, kept, width, height, {corner});

      cairo_surface_t* whole = picture(scale, [&](cairo_t* c) { drawCard(c, dotAfter); });
      cairo_region_t* wholeShape = shapeOfPicture(whole, width, height);
      const cairo_rectangle_int_t dotPixel{4, 4, 1, 1};
      EXPECT_EQ(cairo_region_contains_rectangle(wholeShape, &dotPixel) == CAIRO_REGION_OVERLAP_IN, dotAfter);
      EXPECT_TRUE(cairo_region_equal(shape, wholeShape)) << scale << "x, dot " << dotAfter;
      EXPECT_TRUE(samePixels(kept, whole)) << scale << "x, dot " << dotAfter;
      cairo_region_destroy(wholeShape);
      cairo_region_destroy(shape);
      cairo_surface_destroy(whole);
      cairo_surface_destroy(kept);
    }
  }
}

}  // namespace
}  // namespace brellan::host
