// What drawing the widget costs.
//  - In process: one frame of each family at 2x (the view's body, layout and drawing into a reused image
//    surface), against a bare frame of the same surface: a clear and a memset of every pixel, the least
//    any frame of that size costs. CPU time.
//  - A row's relative time text against making the ICU formatter it formats with.
//  - Whole processes: `brellan-widget render --preview` against the same program answering --help
//    (start-up and the shared libraries' loading, no rendering), and against /bin/true. Wall time.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/ui/backend/image_output.h"
#include "platform/widgetkit/retained_picture.h"
#include "platform/widgetkit/widget_render.h"
#include "platform/widgetkit/widget_sizes.h"
#include "timeline/sample_snapshot.h"
#include "platform/widgetkit/relative_time.h"
#include "views/widget_view.h"

extern char** environ;

namespace {

using brellan::ui::WidgetFamily;

constexpr double scale = 2;
constexpr brellan::foundation::Date fixedNow{788961600};

const std::vector<std::pair<std::string, WidgetFamily>> families{
    {"small", WidgetFamily::systemSmall},
    {"medium", WidgetFamily::systemMedium},
    {"large", WidgetFamily::systemLarge},
    {"extraLarge", WidgetFamily::systemExtraLarge},
};

brellan::ui::SurfacePtr surfaceFor(WidgetFamily family) {
  const brellan::ui::Size size = brellan::widgetkit::widgetSize(family);
  return brellan::ui::SurfacePtr(cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(size.width * scale), static_cast<int>(size.height * scale)));
}

void BM_RenderWidget(benchmark::State& state) {
  const WidgetFamily family = families[static_cast<std::size_t>(state.range(0))].second;
  const brellan::Entry entry{fixedNow, brellan::makeSampleSnapshot(fixedNow, fixedNow)};
  const auto clock = std::make_shared<brellan::foundation::FixedClock>(fixedNow);
  const brellan::ui::SurfacePtr surface = surfaceFor(family);
  for (auto _ : state) {
    const brellan::ui::View view = brellan::ui::View(brellan::WidgetView(entry)).clock(clock);
    const auto widget = brellan::widgetkit::layoutWidget(view, {family});
    brellan::ui::renderIntoImageSurface(surface.get(), scale,
                                        [&](cairo_t* cr) { brellan::widgetkit::drawWidget(cr, widget); });
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface.get()));
  }
  state.SetLabel(families[static_cast<std::size_t>(state.range(0))].first);
}

// Drawing alone of a laid-out widget, as a full redraw of a kept layout costs: the display list made from
// the tree and painted, with the background and the corners.
void BM_DrawWidget(benchmark::State& state) {
  const WidgetFamily family = families[static_cast<std::size_t>(state.range(0))].second;
  const brellan::Entry entry{fixedNow, brellan::makeSampleSnapshot(fixedNow, fixedNow)};
  const auto clock = std::make_shared<brellan::foundation::FixedClock>(fixedNow);
  const brellan::ui::SurfacePtr surface = surfaceFor(family);
  const auto widget = brellan::widgetkit::layoutWidget(brellan::ui::View(brellan::WidgetView(entry)).clock(clock), {family});
  for (auto _ : state) {
    brellan::ui::renderIntoImageSurface(surface.get(), scale,
                                        [&](cairo_t* cr) { brellan::widgetkit::drawWidget(cr, widget); });
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface.get()));
  }
  state.SetLabel(families[static_cast<std::size_t>(state.range(0))].first);
}

// A redraw of the kept picture of a large widget at 2x (the frame laid out already): `state.range(0)` 0
// flips the first row's pin back and forth, 1 moves the rows' clock on so that a relative time reads
// differently (and back). Only the damaged parts are cleared and drawn again.
void BM_RedrawDamage(benchmark::State& state) {
  brellan::WidgetSnapshot snapshot = brellan::makeSampleSnapshot(fixedNow, fixedNow);
  const bool pin = state.range(0) == 0;
  brellan::WidgetSnapshot changed = snapshot;
  if (pin) changed.sessions[0].pinned = true;
  const auto layoutOf = [&](const brellan::WidgetSnapshot& s, double later) {
    const brellan::Entry entry{fixedNow, s};
    const auto clock = std::make_shared<brellan::foundation::FixedClock>(
        brellan::foundation::Date{fixedNow.secondsSinceReferenceDate + later});
    return brellan::widgetkit::layoutWidget(brellan::ui::View(brellan::WidgetView(entry)).clock(clock),
                                            {WidgetFamily::systemLarge});
  };
  const auto before = layoutOf(snapshot, 0);
  const auto after = layoutOf(changed, pin ? 0 : 5);
  brellan::widgetkit::RetainedPicture picture;
  picture.draw(before, static_cast<int>(scale));
  bool flip = false;
  std::size_t areas = 0;
  for (auto _ : state) {
    const auto redrawn = picture.draw((flip = !flip) ? after : before, static_cast<int>(scale));
    areas = redrawn.areas.size();
    benchmark::DoNotOptimize(cairo_image_surface_get_data(picture.surface()));
  }
  state.SetLabel(std::string(pin ? "pin flipped" : "a time's wording") + ", " + std::to_string(areas) + " areas");
}

void BM_BareFrame(benchmark::State& state) {
  const WidgetFamily family = families[static_cast<std::size_t>(state.range(0))].second;
  const brellan::ui::SurfacePtr surface = surfaceFor(family);
  cairo_surface_t* raw = surface.get();
  const std::size_t bytes =
      static_cast<std::size_t>(cairo_image_surface_get_stride(raw)) * cairo_image_surface_get_height(raw);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(raw);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(raw);
    std::memset(cairo_image_surface_get_data(raw), 0x7f, bytes);
    cairo_surface_mark_dirty(raw);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(raw));
  }
  state.SetLabel(families[static_cast<std::size_t>(state.range(0))].first);
}

// A large frame (layout and drawing) of the sample whose first title is a text of `state.range(0)`
// characters without a break point, its question as long: only what the row can show is laid out, so
// a megabyte costs about what a line does.
void BM_RenderLongTitle(benchmark::State& state) {
  brellan::WidgetSnapshot snapshot = brellan::makeSampleSnapshot(fixedNow, fixedNow);
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  snapshot.sessions[0].title = text;
  snapshot.sessions[0].question = text;
  const brellan::Entry entry{fixedNow, std::move(snapshot)};
  const auto clock = std::make_shared<brellan::foundation::FixedClock>(fixedNow);
  const brellan::ui::SurfacePtr surface = surfaceFor(WidgetFamily::systemLarge);
  // Made once, as the host makes an entry's view once and draws it for each frame.
  const brellan::ui::View view = brellan::ui::View(brellan::WidgetView(entry)).clock(clock);
  for (auto _ : state) {
    const auto widget = brellan::widgetkit::layoutWidget(view, {WidgetFamily::systemLarge});
    brellan::ui::renderIntoImageSurface(surface.get(), scale,
                                        [&](cairo_t* cr) { brellan::widgetkit::drawWidget(cr, widget); });
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface.get()));
  }
}

// A row's time text, against making the ICU formatter it needs (what each text cost before formatters
// were kept per thread and locale).
void BM_RelativeTimeText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(brellan::widgetkit::relativeTimeText(fixedNow - 15 * 60, fixedNow));
}

void BM_MakeRelativeTimeFormatter(benchmark::State& state) {
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_SHORT,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    benchmark::DoNotOptimize(&formatter);
  }
}

BENCHMARK(BM_RenderWidget)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawWidget)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelativeTimeText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakeRelativeTimeFormatter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawDamage)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderLongTitle)->Arg(100)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The program next to this benchmark's build folder.
std::string widgetProgram() {
  return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "host" / "brellan-widget")
      .string();
}

std::filesystem::path outputFile() {
  return std::filesystem::temp_directory_path() / ("brellan-render-bench-" + std::to_string(getpid()) + ".png");
}

bool runProcess(std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void runEach(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    if (!runProcess(args)) {
      state.SkipWithError(("cannot run " + args.front()).c_str());
      return;
    }
  }
}

void BM_ProcessRenderPreview(benchmark::State& state) {
  runEach(state, {widgetProgram(), "render", "--preview", "--no-container", "--now", "788961600", "--out",
                  outputFile().string()});
  std::filesystem::remove(outputFile());
}

void BM_ProcessHelp(benchmark::State& state) { runEach(state, {widgetProgram(), "--help"}); }

void BM_ProcessTrue(benchmark::State& state) { runEach(state, {"/bin/true"}); }

BENCHMARK(BM_ProcessRenderPreview)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessHelp)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessTrue)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration: CPU time for the in-process ones, wall time for the
// processes (the benchmark's own CPU time does not include its children).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const std::string name = run.benchmark_name();
        times_[name] = isWallTimed(name) ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatio(const std::string& label, const std::string& numerator, const std::string& denominator) const {
    const auto a = times_.find(numerator);
    const auto b = times_.find(denominator);
    if (a == times_.end() || b == times_.end() || b->second <= 0) return;
    std::printf("%-52s %9.2fx   (%.3f / %.3f, %s)\n", label.c_str(), a->second / b->second, a->second, b->second,
                isWallTimed(numerator) ? "ms wall" : "us CPU");
  }

 private:
  static bool isWallTimed(const std::string& name) { return name.ends_with("/real_time"); }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // The rows' relative times read the same on every machine.
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios measured in this run:\n");
  for (std::size_t i = 0; i < families.size(); ++i) {
    const std::string arg = "/" + std::to_string(i);
    reporter.printRatio("render " + families[i].first + " at 2x / bare frame", "BM_RenderWidget" + arg,
                        "BM_BareFrame" + arg);
  }
  for (std::size_t i = 0; i < families.size(); ++i) {
    const std::string arg = "/" + std::to_string(i);
    reporter.printRatio("drawing alone, " + families[i].first + " at 2x / bare frame", "BM_DrawWidget" + arg,
                        "BM_BareFrame" + arg);
  }
  reporter.printRatio("relative time text / making its ICU formatter", "BM_RelativeTimeText",
                      "BM_MakeRelativeTimeFormatter");
  reporter.printRatio("large at 2x, redraw of a flipped pin / bare frame", "BM_RedrawDamage/0", "BM_BareFrame/2");
  reporter.printRatio("large at 2x, redraw of a time's wording / bare frame", "BM_RedrawDamage/1", "BM_BareFrame/2");
  reporter.printRatio("large frame: 1 MB title and question / 100 characters", "BM_RenderLongTitle/1048576",
                      "BM_RenderLongTitle/100");
  reporter.printRatio("process: render --preview / --help", "BM_ProcessRenderPreview/real_time",
                      "BM_ProcessHelp/real_time");
  reporter.printRatio("process: render --preview / /bin/true", "BM_ProcessRenderPreview/real_time",
                      "BM_ProcessTrue/real_time");
  return 0;
}
