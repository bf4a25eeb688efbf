#include "platform/ui/symbols/symbol_artwork.h"

#include "platform/ui/backend/image_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace brellan::ui::symbols {
namespace {

constexpr int canvasSide = 64;
const Rect frame{8, 8, 48, 48};

struct Ink {
  int inside = 0;   // pixels with any coverage inside the frame
  int outside = 0;  // pixels with any coverage outside it
};

Ink inkOf(std::string_view name, Font font, bool* drew = nullptr) {
  SurfacePtr surface = renderToImageSurface({canvasSide, canvasSide}, 1, [&](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    const bool result = drawSymbol(cr, name, font, frame);
    if (drew != nullptr) *drew = result;
  });
  cairo_surface_flush(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  Ink ink;
  for (int y = 0; y < canvasSide; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < canvasSide; ++x) {
      if ((row[x] >> 24) == 0) continue;
      const bool in = x >= frame.minX() && x < frame.maxX() && y >= frame.minY() && y < frame.maxY();
      ++(in ? ink.inside : ink.outside);
    }
  }
  return ink;
}

TEST(SymbolArtwork, KnownNamesDrawInsideTheirFrameAndUnknownNamesDrawNothing) {
  struct Case {
    const char* name;
    bool known;
  };
  const Case cases[] = {{"lock", true}, {"moon.zzz", true},  {"pin", true},  {"pin.fill", true},
                        {"Pin", false}, {"lock.fill", false}, {"", false},   {"moon", false}};
  for (const auto& c : cases) {
    bool drew = !c.known;
    const Ink ink = inkOf(c.name, Font::system(22), &drew);
    EXPECT_EQ(drew, c.known) << c.name;
    EXPECT_EQ(symbolSize(c.name, Font::system(22)).has_value(), c.known) << c.name;
    EXPECT_EQ(ink.outside, 0) << c.name;
    if (c.known) {
      EXPECT_GT(ink.inside, 48 * 48 / 8) << c.name << " is too faint to recognise";
    } else {
      EXPECT_EQ(ink.inside, 0) << c.name;
    }
  }
}

TEST(SymbolArtwork, SizesLikeAGlyphOfItsFont) {
  for (const char* name : {"lock", "moon.zzz", "pin", "pin.fill"}) {
    const Size at11 = *symbolSize(name, Font::system(11, Font::Weight::medium));
    const Size at22 = *symbolSize(name, Font::custom("Inter-Regular", 22));
    EXPECT_DOUBLE_EQ(at22.width, 2 * at11.width) << name;
    EXPECT_DOUBLE_EQ(at22.height, 2 * at11.height) << name;
    EXPECT_GT(at11.height, 11) << name << ": shorter than the font's size";
    EXPECT_LT(at11.height, 11 * 1.5) << name << ": taller than a line of the font";
  }
  EXPECT_EQ(*symbolSize("pin", Font::system(11)), *symbolSize("pin.fill", Font::system(11)));
}

TEST(SymbolArtwork, FilledPinAndHeavierWeightsCarryMoreInk) {
  EXPECT_GT(inkOf("pin.fill", Font::system(22)).inside, inkOf("pin", Font::system(22)).inside * 5 / 4);
  EXPECT_GT(inkOf("pin", Font::system(22, Font::Weight::bold)).inside,
            inkOf("pin", Font::system(22, Font::Weight::regular)).inside);
}

TEST(SymbolArtwork, ATranslucentColourNeverDarkensWhereThePartsOverlap) {
  for (const char* name : {"lock", "moon.zzz", "pin", "pin.fill"}) {
    SurfacePtr surface = renderToImageSurface({48, 48}, 1, [&](cairo_t* cr) {
      cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
      drawSymbol(cr, name, Font::system(30, Font::Weight::bold), {0, 0, 48, 48});
    });
    cairo_surface_flush(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    unsigned highest = 0;
    for (int y = 0; y < 48; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      for (int x = 0; x < 48; ++x) highest = std::max(highest, row[x] >> 24);
    }
    EXPECT_GE(highest, 127u) << name;
    EXPECT_LE(highest, 128u) << name;
  }
}

TEST(SymbolArtwork, LeavesTheCairoStateAsItFoundIt) {
  SurfacePtr surface = renderToImageSurface({32, 32}, 1, [](cairo_t* cr) {
    cairo_set_line_width(cr, 3.5);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (const char* name : {"lock", "moon.zzz", "pin", "pin.fill"}) {
      drawSymbol(cr, name, Font::system(13), {0, 0, 32, 32});
      EXPECT_EQ(cairo_get_line_width(cr), 3.5) << name;
      EXPECT_EQ(cairo_get_fill_rule(cr), CAIRO_FILL_RULE_EVEN_ODD) << name;
      cairo_matrix_t matrix;
      cairo_get_matrix(cr, &matrix);
      EXPECT_EQ(matrix.xx, 1) << name;
      EXPECT_EQ(matrix.x0, 0) << name;
    }
  });
}

}  // namespace
}  // namespace brellan::ui::symbols
