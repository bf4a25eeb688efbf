// A text command is drawn from its value: its lines, font, features, colour and origin. Each line is
// shaped on its own and placed at its box, which must give what one Pango layout of the lines joined
// draws; a command whose lines came from another measurer, or from another thread, is drawn as well.
#include "platform/ui/backend/cairo_renderer.h"
#include "platform/ui/backend/image_output.h"
#include "platform/ui/pango/font_resolver.h"
#include "platform/ui/pango/pango_text.h"
#include "platform/ui/pango/shaped_lines.h"
#include "platform/ui/pango/text_drawing.h"
#include "platform/ui/text/fixed_advance_text_measurer.h"
#include "tests/ui/test_support.h"

#include <pango/pangocairo.h>

#include <string>
#include <thread>
#include <vector>

namespace brellan::ui {
namespace {

using testing::dejaVu;

const Size canvas{160, 90};

std::vector<unsigned char> pixelsOf(const DrawProcedure& draw) {
  const SurfacePtr surface = renderToImageSurface(canvas, 2, draw);
  cairo_surface_flush(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  return {data, data + cairo_image_surface_get_stride(surface.get()) * cairo_image_surface_get_height(surface.get())};
}

bool hasInk(const std::vector<unsigned char>& pixels) {
  for (std::size_t i = 3; i < pixels.size(); i += 4) {
    if (pixels[i] != 0) return true;
  }
  return false;
}

struct LinesCase {
  const char* name;
  std::string text;
  std::vector<TextRange> isolates;
  std::optional<int> lineLimit;
  std::optional<double> width;
  bool monospacedDigit = false;
};

TEST(TextDrawing, LinesShapedOneByOneDrawAndMeasureAsTheirJoinedLayout) {
  const std::vector<LinesCase> cases{
      {"one line", "Redesign the onboarding flow", {}, 1, std::nullopt},
      {"wrapped", "Should the skip button stay where it is on the last page?", {}, 3, 120},
      {"wrapped and cut", "Should the skip button stay where it is on the last page of the flow?", {}, 2, 110},
      {"isolated across lines", "עדכון ממשק המשתמש של מסך הכניסה הראשי", {{0, 68}}, 3, 100},
      {"paragraphs and a blank one", "First paragraph\n\nThird after a blank", {}, std::nullopt, std::nullopt},
      {"tabular digits", "12:01 11:11\n88:88", {}, 2, std::nullopt, true},
      {"mixed scripts", "Fix 日本語 ✅ العربية", {}, 2, 80},
  };
  for (const LinesCase& c : cases) {
    TextRequest request;
    request.text = c.text;
    request.isolates = c.isolates;
    request.font = dejaVu(12);
    request.lineLimit = c.lineLimit;
    request.width = c.width;
    request.monospacedDigit = c.monospacedDigit;
    const auto text = PangoTextLayout::make(request);
    ASSERT_FALSE(text->drawnLines().empty()) << c.name;

    // One layout of the joined lines, as the text was drawn before its lines became values.
    const ResolvedFont font = resolveFont(request.font);
    const LayoutPtr joined = makeLayout(font.description, c.monospacedDigit, text->shapedText());
    pango_font_description_free(font.description);
    PangoRectangle logical;
    pango_layout_get_extents(joined.get(), nullptr, &logical);
    EXPECT_EQ(text->size(), (Size{static_cast<double>(logical.width) / PANGO_SCALE,
                                  static_cast<double>(logical.height) / PANGO_SCALE}))
        << c.name;

    const Point origin{3, 2};
    const auto drawnJoined = pixelsOf([&](cairo_t* cr) {
      cairo_move_to(cr, origin.x, origin.y);
      pango_cairo_show_layout(cr, joined.get());
    });
    const auto drawnLines = pixelsOf([&](cairo_t* cr) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      drawTextLines(cr, text->drawnLines(), request.font, c.monospacedDigit, origin);
    });
    EXPECT_TRUE(hasInk(drawnLines)) << c.name;
    EXPECT_TRUE(drawnLines == drawnJoined) << c.name;
  }
}

DisplayList commandOf(const TextLayout& text, const Font& font) {
  return {DrawCommand{TextCommand{text.drawnLines(), {4, 4}, {0.2, 0.3, 0.9, 1}, font, false}}};
}

TEST(TextDrawing, ACommandDrawsTheSameOnEveryThreadAndWhateverMeasuredIt) {
  TextRequest request;
  request.text = "Fix dark mode colours";
  request.font = dejaVu(13);
  const auto measured = pangoTextMeasurer()->measure(request);
  const DisplayList list = commandOf(*measured, request.font);
  const auto here = pixelsOf([&](cairo_t* cr) { drawDisplayList(cr, list, {}); });
  ASSERT_TRUE(hasInk(here));

  // Another thread has none of these lines shaped: it shapes them in its own context, alike.
  std::vector<unsigned char> there;
  std::thread([&] { there = pixelsOf([&](cairo_t* cr) { drawDisplayList(cr, list, {}); }); }).join();
  EXPECT_TRUE(there == here);

  // The same lines written by hand are the same value and draw the same.
  const TextCommand byHand{TextLines({{"Fix dark mode colours", measured->drawnLines()[0].box}}), {4, 4},
                           {0.2, 0.3, 0.9, 1}, request.font, false};
  EXPECT_EQ(byHand, std::get<TextCommand>(list[0].operation));

  // Lines the fixed-advance measurer placed are drawn too, not skipped.
  const FixedAdvanceTextMeasurer fixed;
  const auto fixedText = fixed.measure(request);
  const DisplayList fixedList = commandOf(*fixedText, request.font);
  EXPECT_TRUE(hasInk(pixelsOf([&](cairo_t* cr) { drawDisplayList(cr, fixedList, {}); })));
}

TEST(TextDrawing, TheMeasurerLeavesItsLinesForTheBackend) {
  TextRequest request;
  request.text = "A line left for the backend";
  request.font = dejaVu(11);
  const auto measured = pangoTextMeasurer()->measure(request);
  ShapedLineCache& lines = threadShapedLines();
  const ShapedLine kept = lines.find({measured->drawnLines()[0].text, request.font, false, fontSetGeneration()});
  EXPECT_NE(kept, nullptr);
  EXPECT_EQ(lines.find({measured->drawnLines()[0].text, request.font, true, fontSetGeneration()}), nullptr)
      << "features are part of the key";
}

}  // namespace
}  // namespace brellan::ui
