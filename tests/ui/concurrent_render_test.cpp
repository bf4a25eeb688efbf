// Several threads lay out and render the same view at once (the host may render families side by side):
// every thread gets the same tree and the same pixels as a render on the main thread.
#include "platform/ui/output/render_view.h"
#include "platform/ui/output/tree_dump.h"
#include "tests/ui/test_support.h"

#include <cstring>
#include <thread>

namespace brellan::ui {
namespace {

// Builds the view anew on each call, so the threads of the first test each lay out and render a
// view they made themselves.
View sample() {
  return View(VStack(HorizontalAlignment::leading, 4,
                     {Text::verbatim("Redesign onboarding flow").font(testing::dejaVu(14)).lineLimit(1),
                      Text::verbatim("Should the skip button stay where it is?")
                          .font(testing::dejaVu(12))
                          .foregroundStyle(HierarchicalShapeStyle::secondary)
                          .lineLimit(2),
                      Capsule().fill(Color::sRGB(0.89, 0.43, 0.2)).frame(40, 6)}))
      .padding(8)
      .background(RoundedRectangle(9).fill(Color::white()));
}

std::vector<unsigned char> pixels(cairo_surface_t* surface) {
  // Cairo may hold back drawing; the flush finishes it before the memory is read directly.
  cairo_surface_flush(surface);
  const auto* data = cairo_image_surface_get_data(surface);
  // Copies the bytes out, because the callers pass a surface that is destroyed at the end of the
  // same statement. Whole strides are taken: 120 x 90 at scale 2 is 180 rows.
  return {data, data + cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface)};
}

TEST(ConcurrentRender, ThreadsGetTheSameTreeAndPixels) {
  const Size size{120, 90};
  const nlohmann::json expectedTree = dumpTree(testing::layoutIn(sample(), size));
  const std::vector<unsigned char> expectedPixels = pixels(renderViewToImage(sample(), {}, size, 2).get());

  constexpr int threadCount = 4;
  // Both vectors get their full length before any thread starts, so each thread writes only its
  // own element and nothing is resized under another.
  std::vector<nlohmann::json> trees(threadCount);
  std::vector<std::vector<unsigned char>> images(threadCount);
  std::vector<std::thread> threads;
  for (int i = 0; i < threadCount; ++i) {
    // The index is captured by value since the loop goes on changing it; everything else is shared
    // by reference and must outlive the threads.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) {
        trees[i] = dumpTree(testing::layoutIn(sample(), size));
        images[i] = pixels(renderViewToImage(sample(), {}, size, 2).get());
      }
    });
  }
  // The results may be read only after every thread has ended.
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < threadCount; ++i) {
    EXPECT_EQ(trees[i], expectedTree) << "thread " << i;
    EXPECT_TRUE(images[i] == expectedPixels) << "thread " << i;
  }
}

TEST(ConcurrentRender, ATreeLaidOutOnOneThreadDrawsAlikeOnAnother) {
  const Size size{120, 90};
  const LaidOutNode root = testing::layoutIn(sample(), size);
  auto draw = [&] {
    return pixels(renderToImageSurface(size, 2, [&](cairo_t* cr) { drawTree(cr, root, WidgetRenderingMode::fullColor); })
                      .get());
  };
  const std::vector<unsigned char> here = draw();
  std::vector<unsigned char> there;
  // Joining at once keeps the two draws from overlapping and makes the result complete before it
  // is compared.
  std::thread([&] { there = draw(); }).join();
  EXPECT_TRUE(here == there);
}

}  // namespace
}  // namespace brellan::ui
