// A text is as wide as its font says: the laid-out width is the sum of HarfBuzz's advances for the face,
// and the glyphs are drawn where those advances put them, at 1× as at 3×. Rounded glyph positions (Pango's
// default on a 72-dpi context) made "Brellan" in Inter SemiBold 15 measure 51.00 instead of 49.94.
#include "platform/ui/backend/image_output.h"
#include "platform/ui/pango/font_configuration.h"
#include "platform/ui/pango/pango_text.h"
#include "platform/ui/pango/text_drawing.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <hb.h>

#include <cmath>
#include <memory>
#include <string>

namespace brellan::ui {
namespace {

std::string interFile(const std::string& face) { return std::string(BRELLAN_SOURCE_DIR) + "/resources/" + face + ".ttf"; }

// The font's own numbers for a text, in points at `size`: the advance of the whole text and where its ink
// ends on the right.
struct FontAdvances {
  double width = 0;
  double inkRight = 0;
};

FontAdvances harfBuzzAdvances(const std::string& face, double size, const std::string& text) {
  hb_blob_t* blob = hb_blob_create_from_file(interFile(face).c_str());
  hb_face_t* hbFace = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(hbFace);  // scaled in font units
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.c_str(), static_cast<int>(text.size()), 0, -1);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  const double perUnit = size / hb_face_get_upem(hbFace);
  FontAdvances result;
  double pen = 0;
  for (unsigned i = 0; i < count; ++i) {
    hb_glyph_extents_t extents{};
    if (hb_font_get_glyph_extents(font, infos[i].codepoint, &extents) && extents.width > 0) {
      result.inkRight = std::max(result.inkRight, (pen + positions[i].x_offset + extents.x_bearing + extents.width) * perUnit);
    }
    pen += positions[i].x_advance;
  }
  result.width = pen * perUnit;
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(hbFace);
  hb_blob_destroy(blob);
  return result;
}

// Where the ink ends on the right, in pixels: the rightmost column with ink, plus how much of it is
// covered (its strongest alpha), so a faint antialiased last column counts for what it is.
double inkRightInPixels(const PangoTextLayout& layout, const Font& font, double scale) {
  const Size canvas{layout.size().width + 8, layout.size().height};
  const SurfacePtr surface = renderToImageSurface(canvas, scale, [&](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    drawTextLines(cr, layout.drawnLines(), font, false, {0, 0});
  });
  cairo_surface_flush(surface.get());
  const int width = cairo_image_surface_get_width(surface.get());
  const int height = cairo_image_surface_get_height(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* pixels = cairo_image_surface_get_data(surface.get());
  for (int x = width - 1; x >= 0; --x) {
    std::uint32_t strongest = 0;
    for (int y = 0; y < height; ++y) {
      const auto* pixel = reinterpret_cast<const std::uint32_t*>(pixels + y * stride) + x;
      strongest = std::max(strongest, *pixel >> 24);
    }
    if (strongest > 0) return x + strongest / 255.0;
  }
  return 0;
}

struct AdvanceCase {
  const char* name;
  const char* face;
  double size;
  const char* text;
};

void PrintTo(const AdvanceCase& c, std::ostream* out) { *out << c.name; }

class GlyphAdvances : public testing::TestWithParam<AdvanceCase> {
 protected:
  static void SetUpTestSuite() {
    for (const char* face : {"Inter-Regular", "Inter-SemiBold"}) {
      ASSERT_TRUE(FcConfigAppFontAddFile(fontConfiguration(), reinterpret_cast<const FcChar8*>(interFile(face).c_str())));
    }
  }
};

TEST_P(GlyphAdvances, WidthAndDrawnGlyphsFollowTheFontsAdvancesAtEveryScale) {
  const AdvanceCase& c = GetParam();
  TextRequest request;
  request.text = c.text;
  request.font = Font::custom(c.face, c.size);
  const auto layout = PangoTextLayout::make(request);
  ASSERT_EQ(layout->resolvedFamily(), "Inter");
  const FontAdvances font = harfBuzzAdvances(c.face, c.size, c.text);

  // Pango keeps positions in 1/1024 of a point; a few of those per glyph at most.
  EXPECT_NEAR(layout->size().width, font.width, 0.01);
  for (const double scale : {1.0, 3.0}) {
    // Rasterising blurs the edge by a fraction of a pixel; a rounded position moved it by up to a point.
    EXPECT_NEAR(inkRightInPixels(*layout, request.font, scale), font.inkRight * scale, 0.5) << "at " << scale << "x";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GlyphAdvances,
    testing::Values(AdvanceCase{"Title", "Inter-SemiBold", 15, "Brellan"},
                    AdvanceCase{"RowTitle", "Inter-SemiBold", 14, "Redesign onboarding flow"},
                    AdvanceCase{"StatusLine", "Inter-Regular", 12, "Running tests \xC2\xB7 payments 7/12"},
                    AdvanceCase{"Spacing", "Inter-Regular", 12, "board flow billing"}),
    [](const testing::TestParamInfo<AdvanceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan::ui
