// The widget's symbol images: which names have a drawing, how they size, and that they draw as plain
// fills and strokes inside their frame.
#include "views/symbols/symbol_image.h"

#include "platform/ui/layout/layout.h"
#include "platform/ui/output/render_view.h"
#include "platform/ui/paint/display_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace brellan {
namespace {

using ui::Font;
using ui::Rect;
using ui::Size;

constexpr int canvasSide = 64;

// Counts pixels rather than comparing images, so the tests can state bounds that hold for every
// drawing without a golden file.
struct Ink {
  int inside = 0;   // pixels with any coverage inside the symbol's frame
  int outside = 0;  // pixels with any coverage outside it
  unsigned highestAlpha = 0;
};

// The symbol at a font 40 points tall, so that it stands 48 points high, centred in 64 × 64.
Ink inkOf(std::string name, Font font, ui::Color color = ui::Color::black()) {
  const ui::View view = ui::View(symbolImage(std::move(name))).font(font).foregroundStyle(color);
  const ui::Environment environment;
  // Laid out separately with the same view, environment and bounds as the rendering below. The two
  // must stay equal, or the frame would not match where the ink lands.
  const Rect frame = ui::layout(view, environment, {0, 0, canvasSide, canvasSide}).frame;
  const ui::SurfacePtr surface = ui::renderViewToImage(view, environment, {canvasSide, canvasSide}, 1);
  // Cairo requires a flush before the pixel memory is read directly, as drawing may still be
  // pending.
  cairo_surface_flush(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  Ink ink;
  for (int y = 0; y < canvasSide; ++y) {
    // Rows are stepped by the stride in bytes, because cairo may pad a row beyond its 64 pixels.
    // The cast to 32-bit pixels comes only after that byte offset.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < canvasSide; ++x) {
      // In cairo's ARGB32 format alpha is the top byte of the native-endian word, so the shift
      // works on either byte order.
      const unsigned alpha = row[x] >> 24;
      ink.highestAlpha = std::max(ink.highestAlpha, alpha);
      if (alpha == 0) continue;
      // The lower edges are inclusive and the upper ones exclusive. A frame from y 8 to 56
      // therefore owns pixel rows 8 to 55, which is 48 rows.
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
  // Names must match exactly: "Pin" and "moon" have no artwork. An unknown name can still be
  // passed to symbolImage; it then takes no space and leaves no ink.
  for (const auto& c : cases) {
    EXPECT_EQ(symbolArtwork(c.name) != nullptr, c.known) << c.name;
    const Size size = ui::sizeThatFits(ui::View(symbolImage(c.name)).font(Font::system(40)), {}, {});
    const Ink ink = inkOf(c.name, Font::system(40));
    EXPECT_EQ(ink.outside, 0) << c.name;
    if (c.known) {
      EXPECT_DOUBLE_EQ(size.height, 48) << c.name;
      // The floor is 48 * 48 / 8 = 288 touched pixels, an eighth of a square as high as the
      // symbol.
      EXPECT_GT(ink.inside, 48 * 48 / 8) << c.name << " is too faint to recognise";
    } else {
      EXPECT_EQ(size, (Size{0, 0})) << c.name;
      EXPECT_EQ(ink.inside, 0) << c.name;
    }
  }
}

TEST(SymbolArtwork, SizesLikeAGlyphOfItsFont) {
  for (const char* name : {"lock", "moon.zzz", "pin", "pin.fill"}) {
    const Size at11 = ui::symbolSize(*symbolArtwork(name), Font::system(11, Font::Weight::medium));
    const Size at22 = ui::symbolSize(*symbolArtwork(name), Font::custom("Inter-Regular", 22));
    // The two fonts differ in weight and face as well as in size, so an exact doubling also shows
    // that only the point size sets the symbol's size.
    EXPECT_DOUBLE_EQ(at22.width, 2 * at11.width) << name;
    EXPECT_DOUBLE_EQ(at22.height, 2 * at11.height) << name;
    EXPECT_GT(at11.height, 11) << name << ": shorter than the font's size";
    EXPECT_LT(at11.height, 11 * 1.5) << name << ": taller than a line of the font";
  }
  // Equal sizes mean that switching between the outlined and filled pin cannot shift the layout
  // around it.
  EXPECT_EQ(ui::symbolSize(*symbolArtwork("pin"), Font::system(11)),
            ui::symbolSize(*symbolArtwork("pin.fill"), Font::system(11)));
}

TEST(SymbolArtwork, FilledPinAndHeavierWeightsCarryMoreInk) {
  // Multiplying before dividing keeps the integer arithmetic exact enough: the filled pin needs
  // more than a quarter more pixels than the outlined one.
  EXPECT_GT(inkOf("pin.fill", Font::system(40)).inside, inkOf("pin", Font::system(40)).inside * 5 / 4);
  EXPECT_GT(inkOf("pin", Font::system(40, Font::Weight::bold)).inside,
            inkOf("pin", Font::system(40, Font::Weight::regular)).inside);
}

TEST(SymbolArtwork, ATranslucentColourNeverDarkensWhereThePartsOverlap) {
  for (const char* name : {"lock", "moon.zzz", "pin", "pin.fill"}) {
    const Ink ink = inkOf(name, Font::system(40, Font::Weight::bold), ui::Color::sRGB(0, 0, 0, 0.5));
    // Half opacity is 127.5 of 255, so either rounding is accepted. Parts blended one over another
    // would reach 0.75 where they overlap, about 191, and fail the upper bound.
    EXPECT_GE(ink.highestAlpha, 127u) << name;
    EXPECT_LE(ink.highestAlpha, 128u) << name;
  }
}

// At 20 points a symbol stands 24 points high, its grid's own height, so its parts keep their coordinates
// and only move to the frame; the strokes thicken with the weight.
TEST(SymbolArtwork, PaintsAsFillsAndStrokesFittedIntoItsFrame) {
  const ui::View view = ui::View(symbolImage("pin.fill")).font(Font::system(20, Font::Weight::medium));
  const ui::LaidOutNode root = ui::layout(view, {}, {0, 0, 100, 100});
  // The 16 by 24 symbol is centred in 100 by 100: (100 - 16) / 2 = 42 and (100 - 24) / 2 = 38.
  // These offsets return in the path checks below.
  ASSERT_EQ(root.frame, (Rect{42, 38, 16, 24}));
  const ui::DisplayList list = ui::paint(root);
  ASSERT_EQ(list.size(), 3u);
  const auto* fill = std::get_if<ui::FillCommand>(&list[0].operation);
  const auto* outline = std::get_if<ui::StrokeCommand>(&list[1].operation);
  const auto* needle = std::get_if<ui::StrokeCommand>(&list[2].operation);
  // get_if yields null when a command holds another kind of operation, so this must pass before
  // the pointers are used.
  ASSERT_TRUE(fill && outline && needle);
  const auto& artwork = *symbolArtwork("pin.fill");
  EXPECT_EQ(fill->path, artwork.parts[0].path.offsetBy(42, 38));
  EXPECT_EQ(outline->path, fill->path);
  EXPECT_DOUBLE_EQ(outline->style.lineWidth, 1.6 * 1.1);
  EXPECT_EQ(outline->style.lineCap, ui::LineCap::round);
  EXPECT_EQ(needle->path, artwork.parts[2].path.offsetBy(42, 38));
  for (const auto& command : list) {
    std::visit(
        [](const auto& operation) {
          // Only operations that have a color member are checked; the test is made at compile time
          // for each kind. No foreground style is set on the view, so opaque black is the default
          // expected here.
          if constexpr (requires { operation.color; }) {
            EXPECT_EQ(operation.color, (ui::Rgba{0, 0, 0, 1}));
          }
        },
        command.operation);
  }
}

}  // namespace
}  // namespace brellan
