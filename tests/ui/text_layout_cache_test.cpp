// Shaped texts kept across frames: a text asked for again under the same request and font set is the
// layout already shaped, measuring and drawing exactly as a fresh one; any field of the request that
// changes the result misses; the cache holds no more than its bound, the least recently used going first.
#include "platform/ui/backend/image_output.h"
#include "platform/ui/pango/font_resolver.h"
#include "platform/ui/pango/pango_text.h"
#include "platform/ui/pango/text_drawing.h"
#include "platform/ui/pango/text_layout_cache.h"
#include "tests/ui/test_support.h"

#include <functional>
#include <string>
#include <vector>

namespace brellan::ui {
namespace {

using testing::dejaVu;

// Checks reuse of shaped layouts on two levels. The first tests go through pangoTextMeasurer() and
// tell a hit from a miss by whether the same pointer comes back, then hold the result against a
// layout made directly with PangoTextLayout::make. The later ones drive a TextLayoutCache of their
// own with keys from keyFor, so that its bound and font generation can be set exactly. The
// requests start from base(), which wraps at 120 with at most two lines, and change what the test
// is about.
TextRequest base() {
  TextRequest request;
  request.text = "Redesign the onboarding flow 0123";
  request.font = dejaVu(13);
  request.lineLimit = 2;
  request.width = 120;
  return request;
}

// Draws at scale 2 and copies the whole buffer, row padding included. The copy is made before the
// surface goes out of scope and frees its memory. The font passed along is that of base(), so this
// suits layouts made from that request.
std::vector<unsigned char> pixelsOf(const PangoTextLayout& layout) {
  const SurfacePtr surface = renderToImageSurface({130, 40}, 2, [&](cairo_t* cr) { drawTextLines(cr, layout.drawnLines(), base().font, false, {1, 1}); });
  cairo_surface_flush(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  return {data, data + cairo_image_surface_get_stride(surface.get()) * cairo_image_surface_get_height(surface.get())};
}

TEST(TextLayoutCache, AHitIsTheLayoutShapedBeforeAndMeasuresAndDrawsAsAFreshOne) {
  // Both results are pointers, so equality here means one shared object, not two layouts that
  // happen to look alike.
  const auto first = pangoTextMeasurer()->measure(base());
  const auto again = pangoTextMeasurer()->measure(base());
  EXPECT_EQ(again, first);

  // make shapes anew, past the measurer. The ASSERT matters: were this the kept object, the
  // comparisons below would set a layout against itself.
  const auto fresh = PangoTextLayout::make(base());
  ASSERT_NE(fresh, again);
  EXPECT_EQ(again->size(), fresh->size());
  EXPECT_EQ(again->lines(), fresh->lines());
  EXPECT_EQ(again->truncated(), fresh->truncated());
  EXPECT_EQ(again->laidOutBytes(), fresh->laidOutBytes());
  EXPECT_EQ(again->resolvedFamily(), fresh->resolvedFamily());
  const auto* drawn = dynamic_cast<const PangoTextLayout*>(again.get());
  ASSERT_NE(drawn, nullptr);
  const std::vector<unsigned char> pixels = pixelsOf(*drawn);
  EXPECT_TRUE(pixels == pixelsOf(*fresh));
  EXPECT_TRUE(pixels == pixelsOf(*drawn)) << "drawing a kept layout again changes nothing";
}

struct KeyCase {
  const char* field;
  std::function<void(TextRequest&)> change;
};

TEST(TextLayoutCache, EachFieldOfTheRequestIsPartOfTheKey) {
  // Each row starts from an unchanged base() and departs from it on its own, so a failure names
  // the one change the key did not notice.
  const std::vector<KeyCase> cases{
      {"text", [](TextRequest& r) { r.text += "4"; }},
      {"face", [](TextRequest& r) { r.font = Font::custom("DejaVuSans-Bold", 13); }},
      {"size", [](TextRequest& r) { r.font = dejaVu(13.5); }},
      {"system weight", [](TextRequest& r) { r.font = Font::system(13, Font::Weight::bold); }},
      {"line limit", [](TextRequest& r) { r.lineLimit = 1; }},
      {"no line limit", [](TextRequest& r) { r.lineLimit.reset(); }},
      {"monospaced digits", [](TextRequest& r) { r.monospacedDigit = true; }},
      {"width", [](TextRequest& r) { r.width = 60; }},
      {"no width", [](TextRequest& r) { r.width.reset(); }},
      {"height", [](TextRequest& r) { r.height = 10; }},
  };
  // Held for the whole loop, so its address cannot be reused by a later layout and make a miss
  // look like a hit.
  const auto original = pangoTextMeasurer()->measure(base());
  for (const KeyCase& c : cases) {
    TextRequest changed = base();
    c.change(changed);
    const auto measured = pangoTextMeasurer()->measure(changed);
    EXPECT_NE(measured, original) << c.field;
    EXPECT_EQ(pangoTextMeasurer()->measure(changed), measured) << c.field << " is kept under its own key";
    // What was kept answers as the request itself would.
    const auto fresh = PangoTextLayout::make(changed);
    EXPECT_EQ(measured->size(), fresh->size()) << c.field;
    EXPECT_EQ(measured->lines(), fresh->lines()) << c.field;
  }
  // The original was last asked for before the ten variants, so a hit here also shows that the
  // measurer has room for more than a handful of texts.
  EXPECT_EQ(pangoTextMeasurer()->measure(base()), original);
}

TEST(TextLayoutCache, TextsThatDifferOnlyBeyondWhatCanShowShareOneLayout) {
  // The key is what reaches the engine, so a hostile title of megabytes is not kept whole.
  TextRequest one = base();
  // With one line at width 120, the differing byte at index 20000 is far past anything visible.
  // Both requests must therefore be cut to the same key before the lookup.
  one.lineLimit = 1;
  one.text = std::string(20000, 'a') + "b";
  TextRequest other = one;
  other.text = std::string(20000, 'a') + "c";
  const auto layout = pangoTextMeasurer()->measure(one);
  EXPECT_EQ(pangoTextMeasurer()->measure(other), layout);
  EXPECT_TRUE(layout->truncated());
  EXPECT_LT(layout->laidOutBytes(), 1000u);
}

// Runs the request through prepare, because the key holds the prepared request and not the one the
// caller wrote.
TextLayoutCache::Key keyFor(const std::string& text, std::uint64_t generation = 0) {
  TextRequest request = base();
  request.text = text;
  return {PangoTextLayout::prepare(request), generation};
}

TEST(TextLayoutCache, HoldsNoMoreThanItsBoundDroppingTheLeastRecentlyUsed) {
  TextLayoutCache cache(3);
  std::vector<std::shared_ptr<const PangoTextLayout>> layouts;
  for (const char* text : {"a", "b", "c", "d"}) layouts.push_back(PangoTextLayout::make(keyFor(text).prepared));
  cache.insert(keyFor("a"), layouts[0]);
  cache.insert(keyFor("b"), layouts[1]);
  cache.insert(keyFor("c"), layouts[2]);
  // A lookup counts as a use: without this find, "a" would be the oldest entry and the insert of
  // "d" would drop it instead of "b".
  EXPECT_EQ(cache.find(keyFor("a")), layouts[0]);  // now "b" is the least recently used
  cache.insert(keyFor("d"), layouts[3]);
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.find(keyFor("b")), nullptr);
  EXPECT_EQ(cache.find(keyFor("a")), layouts[0]);
  EXPECT_EQ(cache.find(keyFor("c")), layouts[2]);
  EXPECT_EQ(cache.find(keyFor("d")), layouts[3]);

  // Filling it many times over keeps it at its bound.
  for (int i = 0; i < 50; ++i) cache.insert(keyFor("text " + std::to_string(i)), layouts[0]);
  EXPECT_EQ(cache.size(), 3u);
  // With a bound of three, texts 47, 48 and 49 remain; 46 went when 49 came in.
  EXPECT_NE(cache.find(keyFor("text 49")), nullptr);
  EXPECT_EQ(cache.find(keyFor("text 46")), nullptr);
}

TEST(TextLayoutCache, ANewerFontSetDropsWhatTheOlderShaped) {
  TextLayoutCache cache(8);
  const auto layout = PangoTextLayout::make(keyFor("a").prepared);
  cache.insert(keyFor("a", 0), layout);
  cache.insert(keyFor("b", 0), layout);
  // Looking up with the newer generation is enough to empty the cache: both entries of generation
  // 0 are gone before anything new is inserted.
  EXPECT_EQ(cache.find(keyFor("a", 1)), nullptr);
  EXPECT_EQ(cache.size(), 0u);
  cache.insert(keyFor("a", 1), layout);
  EXPECT_EQ(cache.find(keyFor("a", 1)), layout);
}

}  // namespace
}  // namespace brellan::ui
