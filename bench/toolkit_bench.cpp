// What the toolkit costs for one frame of a large widget at 2x: build the view tree, lay it out and draw it
// into a reused image buffer, against a memset of the same buffer (the least any frame of that size costs).
// Prints the medians of the repetitions and their ratio, measured in this one run (CPU time).

#include <benchmark/benchmark.h>

#include "platform/ui/backend/cairo_renderer.h"
#include "platform/ui/paint/display_list.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/backend/image_output.h"
#include "platform/ui/pango/pango_text.h"
#include "platform/ui/ui.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace brellan::ui;

// In points; times the scale of 2 this gives the 728 x 764 pixels that main prints.
constexpr Size largeWidget{364, 382};
constexpr double scale = 2;

Font face(double size) { return Font::custom("DejaVuSans", size); }

// The padding is applied before the background, so the capsule goes behind the text and its
// margin: 18 points wider and 6 higher than the text alone.
View badge(const std::string& text, Color tint) {
  return Text::verbatim(text)
      .font(face(12))
      .foregroundStyle(tint)
      .padding(EdgeSet::horizontal(), 9)
      .padding(EdgeSet::vertical(), 3)
      .background(Capsule().fill(tint.opacity(0.14)));
}

// The shapes are given in eighteenths of the canvas width, so they scale with it. In the 18-point
// frame below, u is 1.
View logo() {
  return Canvas([](GraphicsContext& context, Size size) {
           const double u = size.width / 18;
           Path ring;
           // 91 points, 3 degrees apart, run from 180 to 450 degrees: three quarters of a circle.
           // As y grows downwards, the sine is subtracted. With u = 1 the line starts at the left
           // (2.6, 9), passes the bottom (9, 15.4) and the right (15.4, 9) and ends at the top (9,
           // 2.6), which leaves the upper left quarter open.
           for (int i = 0; i <= 90; ++i) {
             const double angle = (180.0 + 3.0 * i) * M_PI / 180.0;
             const Point p{size.width / 2 + 6.4 * u * std::cos(angle), size.height / 2 - 6.4 * u * std::sin(angle)};
             // The first point only starts the path; a line to it would need a point before it.
             if (i == 0) {
               ring.move(p);
             } else {
               ring.addLine(p);
             }
           }
           StrokeStyle stroke;
           stroke.lineWidth = 2.1 * u;
           stroke.lineCap = LineCap::round;
           stroke.lineJoin = LineJoin::round;
           context.stroke(ring, Shading::foreground(), stroke);
           // The rectangle is given by its corner and size, so 2.2 u off the centre and 4.4 u wide
           // makes a centred dot of radius 2.2 u.
           context.fill(Path::ellipseIn({size.width / 2 - 2.2 * u, size.height / 2 - 2.2 * u, 4.4 * u, 4.4 * u}),
                        Shading::foreground());
         })
      .frame(18, 18);
}

// The index goes into the title, the age, the repository and the count, so the cards of one tree
// differ in their texts. Card 2 reads "3 min. ago" and "2/5".
View card(int index) {
  const Color tint = index % 2 == 0 ? Color::sRGB(0.89, 0.43, 0.2) : Color::sRGB(62.0 / 255, 115.0 / 255, 224.0 / 255);
  return View(HStack(VerticalAlignment::top, 8,
                     {Capsule().fill(tint).frame(3, std::nullopt),
                      VStack(HorizontalAlignment::leading, 2,
                             {HStack(VerticalAlignment::center, 4,
                                     {Text::verbatim("Session number " + std::to_string(index) + " with a long title")
                                          .font(face(14))
                                          .lineLimit(1),
                                      Spacer(4),
                                      Text::verbatim(std::to_string(index + 1) + " min. ago")
                                          .font(face(12))
                                          .foregroundStyle(HierarchicalShapeStyle::secondary)
                                          .lineLimit(1)}),
                              HStack(VerticalAlignment::center, 4,
                                     {Text::verbatim("Needs you").foregroundStyle(tint),
                                      Text::localized("\xC2\xB7 repository-" + std::to_string(index))
                                          .foregroundStyle(HierarchicalShapeStyle::secondary),
                                      Spacer(4),
                                      Text::localized("%lld/%lld", index, 5).monospacedDigit()})
                                  .font(face(12))
                                  .lineLimit(1),
                              Text::verbatim("Should the skip button stay where it is, or move to the end?")
                                  .font(face(12))
                                  .foregroundStyle(HierarchicalShapeStyle::secondary)
                                  .lineLimit(2)})}))
      .padding(EdgeSet::vertical(), 7)
      .padding(EdgeSet::horizontal(), 9)
      .background(RoundedRectangle(Size{9, 9}).fill(Color::white()))
      .overlay(RoundedRectangle(Size{9, 9}).strokeBorder(Color::primary().opacity(0.06), 0.5))
      .fixedSize(false, true);
}

// The column has seven children: the header row, five cards and a closing spacer that takes up the
// height left over. The outer frame may grow without limit, and its alignment keeps the content at
// the top left.
View largeWidgetTree() {
  std::vector<View> children{HStack(VerticalAlignment::center, 5,
                                    {logo(), Text::verbatim("Brellan").font(face(15)), Spacer(0),
                                     badge("2 need you", Color::sRGB(0.89, 0.43, 0.2)),
                                     badge("3 working", Color::secondary())})};
  for (int i = 0; i < 5; ++i) children.push_back(card(i));
  children.push_back(Spacer(0));
  return View(VStack(HorizontalAlignment::leading, 8, std::move(children)))
      .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()});
}

// ARGB32 takes 4 bytes a pixel, so a row of 728 pixels is 2912 bytes and the whole buffer about
// 2.2 MB. The surface belongs to the returned pointer.
SurfacePtr frameBuffer() {
  return SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(largeWidget.width * scale),
                                               static_cast<int>(largeWidget.height * scale)));
}

// Texts measured by Pango, as the programs measure them.
Environment pangoText() {
  Environment environment;
  environment.textMeasurer = pangoTextMeasurer();
  return environment;
}

// The surface is created once and reused, while the tree is built again in each iteration, so
// building it counts in the time but allocating the pixels does not.
void BM_LayoutAndRenderLargeWidget(benchmark::State& state) {
  const SurfacePtr surface = frameBuffer();
  for (auto _ : state) {
    const View tree = largeWidgetTree();
    // An inset of 16 points on each side leaves 332 x 350 points for the content.
    const LaidOutNode root = layout(tree, pangoText(), Rect{16, 16, largeWidget.width - 32, largeWidget.height - 32});
    // The display list is made inside the callback, so the time covers painting the laid-out tree
    // into a list as well as drawing that list with Cairo.
    renderIntoImageSurface(surface.get(), scale,
                           [&](cairo_t* cr) { drawDisplayList(cr, paint(root)); });
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface.get()));
  }
}

// Builds and lays out the same tree in the same rectangle as the full frame, but touches no
// surface. What the full frame takes beyond this is painting and drawing.
void BM_LayoutOnlyLargeWidget(benchmark::State& state) {
  for (auto _ : state) {
    const LaidOutNode root =
        layout(largeWidgetTree(), pangoText(), Rect{16, 16, largeWidget.width - 32, largeWidget.height - 32});
    // Using the result keeps the compiler from dropping the layout as unused work.
    benchmark::DoNotOptimize(root.frame);
  }
}

void BM_MemsetFrameBuffer(benchmark::State& state) {
  const SurfacePtr surface = frameBuffer();
  // The stride is the length of a row in bytes, including any padding Cairo adds, so stride times
  // height covers the whole buffer.
  const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get())) *
                            static_cast<std::size_t>(cairo_image_surface_get_height(surface.get()));
  for (auto _ : state) {
    // Cairo asks for a flush before its pixels are changed directly and for mark_dirty afterwards,
    // so both calls belong to the least cost of a frame.
    cairo_surface_flush(surface.get());
    std::memset(cairo_image_surface_get_data(surface.get()), 0, bytes);
    cairo_surface_mark_dirty(surface.get());
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface.get()));
    // Makes the compiler assume that memory is read here, so it can't leave out a memset whose
    // bytes nobody looks at.
    benchmark::ClobberMemory();
  }
}

// One title laid out as a row lays it out: one line at 14 points in 250 points, cut with "…". A text of
// `state.range(0)` characters without a break point: only what the line can show reaches the engine.
void BM_LayOutTitle(benchmark::State& state) {
  // The request, with its text of up to a megabyte, is built before the loop, so copying the
  // characters into it is not timed.
  TextRequest request;
  request.text = std::string(static_cast<std::size_t>(state.range(0)), 'a');
  request.font = Font::system(14, Font::Weight::semibold);
  request.lineLimit = 1;
  request.width = 250;
  // The layout is a temporary, so releasing it at the end of the statement is timed along with
  // making it.
  for (auto _ : state) benchmark::DoNotOptimize(PangoTextLayout::make(request));
}

// The two arguments become part of the benchmark names, "/100" and "/1048576", which main looks
// up. The repetitions are what make the library compute a median at all.
BENCHMARK(BM_LayOutTitle)->Arg(100)->Arg(1 << 20)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_LayoutAndRenderLargeWidget)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_LayoutOnlyLargeWidget)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_MemsetFrameBuffer)->Unit(benchmark::kMicrosecond)->Repetitions(7);

// Keeps the median of each benchmark's repetitions (CPU time per iteration, in nanoseconds).
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // Picks the medians out of the reported runs and then hands all runs on to the console reporter,
  // which would otherwise print no table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        const auto& name = run.run_name;
        // The key is the function name plus its arguments, without the suffix for the repetitions,
        // as in "BM_LayOutTitle/100". The adjusted time comes in the unit a benchmark was
        // registered with, so the factor holds only while each one here uses microseconds: 250
        // becomes 250000 ns.
        medians_[name.function_name + (name.args.empty() ? "" : "/" + name.args)] =
            run.GetAdjustedCPUTime() * 1e3;  // reported in µs
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Gives 0 for a benchmark without a median, such as one left out by a filter; main takes 0 as
  // not measured.
  double median(const std::string& name) const {
    const auto found = medians_.find(name);
    return found == medians_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of argc and argv, and must come before the benchmarks run,
  // since flags such as the filter decide which ones do.
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double frame = reporter.median("BM_LayoutAndRenderLargeWidget");
  const double layoutOnly = reporter.median("BM_LayoutOnlyLargeWidget");
  const double bare = reporter.median("BM_MemsetFrameBuffer");
  // Both medians are needed: the check skips the block when one was not run and so also keeps the
  // ratio from dividing by zero.
  if (frame > 0 && bare > 0) {
    std::printf("\nlarge widget at 2x (728 x 764 px), medians of the repetitions, CPU time:\n");
    std::printf("  layout and render per frame: %10.1f us\n", frame / 1e3);
    std::printf("  layout only per frame:       %10.1f us\n", layoutOnly / 1e3);
    std::printf("  memset of the same buffer:   %10.1f us\n", bare / 1e3);
    // Both values are in nanoseconds, so the quotient has no unit: 5,000,000 over 100,000 prints
    // as 50.0x.
    std::printf("  ratio frame / memset:        %10.1fx\n", frame / bare);
  }
  const double shortTitle = reporter.median("BM_LayOutTitle/100");
  const double megabyteTitle = reporter.median("BM_LayOutTitle/1048576");
  // A ratio near 1 means that the length of the text hardly matters once it is far longer than the
  // line can show.
  if (shortTitle > 0 && megabyteTitle > 0) {
    std::printf("\none-line title in 250 points, medians, CPU time:\n");
    std::printf("  100 characters:              %10.1f us\n", shortTitle / 1e3);
    std::printf("  1 MB without a break point:  %10.1f us\n", megabyteTitle / 1e3);
    std::printf("  ratio 1 MB / 100 characters: %10.2fx\n", megabyteTitle / shortTitle);
  }
  benchmark::Shutdown();
  return 0;
}
