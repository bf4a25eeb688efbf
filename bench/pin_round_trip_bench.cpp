// The pin round trip, from the press to a redrawn frame, as the desktop host does it without a window:
// the intent (toggle under the lock, append to the actions file), the reload request reaching the host,
// a new timeline from the provider, and the frame rendered offscreen at 2x. Set against its floor:
// the bare atomic replace (write, fsync, rename, fsync of the folder) done twice, once for each of the
// same two files, since the intent must replace each file once and could not do less.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "extension/brellan_widget_bundle.h"
#include "host/desktop/frame_render.h"
#include "intents/toggle_pin_intent.h"
#include "platform/widgetkit/widget_center.h"

namespace {

namespace fs = std::filesystem;
using namespace brellan;

const char* const initialActions = R"({"togglePin":[]})";

std::string snapshotText(double now) {
  std::ostringstream text;
  text.precision(17);
  text << R"({"sessions":[)";
  const char* statuses[] = {"needsInput", "working", "idle"};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) text << ',';
    text << R"({"id":"session-)" << i << R"(","title":"Session number )" << i << R"(","repo":"repo","status":")"
         << statuses[i] << R"(","activity":"Editing files","done":1,"total":4,"updatedAt":)" << now - 60 * i << '}';
  }
  text << R"(],"savedAt":)" << now << '}';
  return text.str();
}

std::string readFile(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The floor: what any atomic replacement of a file costs on this file system.
void bareReplace(const fs::path& target, const std::string& bytes) {
  const fs::path temporary = target.string() + ".bench-tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || fsync(fd) != 0) std::abort();
  close(fd);
  if (rename(temporary.c_str(), target.c_str()) != 0) std::abort();
  const int folder = open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || fsync(folder) != 0) std::abort();
  close(folder);
}

// A container on the build's own disk (not a tmpfs), so the fsyncs cost what they cost for users.
struct BenchContainer {
  fs::path folder;
  std::shared_ptr<const foundation::SharedContainer> container;
  std::shared_ptr<const foundation::Clock> clock = std::make_shared<foundation::SystemClock>();

  BenchContainer() {
    std::string pattern = (fs::current_path() / "pin-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    container = std::make_shared<foundation::FixedContainer>(folder);
    writeFile(folder / "widget-snapshot.json", snapshotText(clock->now().secondsSinceReferenceDate));
    writeFile(folder / "widget-actions.json", initialActions);
  }
  ~BenchContainer() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// Waits for the reload request that ends an intent, as the host's listener receives it.
class ReloadWaiter {
 public:
  ReloadWaiter()
      : listener_([this](const std::string& kind) {
          if (kind != widgetKind) return;
          std::lock_guard lock(mutex_);
          ++reloads_;
          arrived_.notify_all();
        }) {}
  void waitFor(long count) {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return reloads_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  long reloads_ = 0;
  widgetkit::ScopedWidgetCenterListener listener_;
};

void PinRoundTrip(benchmark::State& state) {
  BenchContainer files;
  const widgetkit::WidgetConfiguration widget = BrellanWidgetBundle{}.body().widgets.front();
  const widgetkit::RenderableProvider provider = widget.makeProvider({files.clock, files.container});
  const widgetkit::IntentRunContext context{files.container};
  const widgetkit::WidgetEnvironment environment{ui::WidgetFamily::systemMedium, ui::ColorScheme::light,
                                                 ui::WidgetRenderingMode::fullColor};
  ReloadWaiter reloads;
  long presses = 0;
  std::size_t buttons = 0;
  for (auto _ : state) {
    state.PauseTiming();
    writeFile(files.folder / "widget-actions.json", initialActions);  // the same file size every round
    state.ResumeTiming();
    (void)TogglePinIntent("session-0").perform(context);
    reloads.waitFor(++presses);
    const widgetkit::RenderableTimeline timeline = provider.timeline({false, environment.family});
    const host::RenderedWidget frame = host::renderFrame(timeline.entries.front().content, environment, 2, {});
    buttons = frame.buttons.size();
    benchmark::DoNotOptimize(frame.image.get());
  }
  if (buttons != 2) state.SkipWithError("the medium widget should show two pin buttons");
}

// The two halves of the round trip, to show where its time goes: the intent up to its reload request,
// and the new timeline with its frame.
void PinIntentAlone(benchmark::State& state) {
  BenchContainer files;
  const widgetkit::IntentRunContext context{files.container};
  ReloadWaiter reloads;
  long presses = 0;
  for (auto _ : state) {
    state.PauseTiming();
    writeFile(files.folder / "widget-actions.json", initialActions);
    state.ResumeTiming();
    (void)TogglePinIntent("session-0").perform(context);
    reloads.waitFor(++presses);
  }
}

void RedrawAlone(benchmark::State& state) {
  BenchContainer files;
  const widgetkit::WidgetConfiguration widget = BrellanWidgetBundle{}.body().widgets.front();
  const widgetkit::RenderableProvider provider = widget.makeProvider({files.clock, files.container});
  const widgetkit::WidgetEnvironment environment{ui::WidgetFamily::systemMedium, ui::ColorScheme::light,
                                                 ui::WidgetRenderingMode::fullColor};
  const std::string text = readFile(files.folder / "widget-snapshot.json");
  std::string pinned = text;
  pinned.insert(pinned.find(R"("repo")"), R"("pinned":true,)");
  bool flip = false;
  for (auto _ : state) {
    // As after a press: the file changed since the last frame.
    state.PauseTiming();
    writeFile(files.folder / "widget-snapshot.json", (flip = !flip) ? pinned : text);
    state.ResumeTiming();
    const widgetkit::RenderableTimeline timeline = provider.timeline({false, environment.family});
    const host::RenderedWidget frame = host::renderFrame(timeline.entries.front().content, environment, 2, {});
    benchmark::DoNotOptimize(frame.image.get());
  }
}

void BareReplaceTwice(benchmark::State& state) {
  BenchContainer files;
  const fs::path snapshot = files.folder / "widget-snapshot.json";
  const fs::path actions = files.folder / "widget-actions.json";
  const std::string snapshotBytes = readFile(snapshot);
  const std::string actionsBytes = R"({"togglePin":["session-0"]})";
  for (auto _ : state) {
    bareReplace(snapshot, snapshotBytes);
    bareReplace(actions, actionsBytes);
  }
}

// Keeps each benchmark's mean real time per iteration, to print the ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}  // no colour codes: the figures go into logs and docs
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(PinRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(PinIntentAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(RedrawAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BareReplaceTwice)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto pin = reporter.times.find("PinRoundTrip");
  const auto bare = reporter.times.find("BareReplaceTwice");
  if (pin != reporter.times.end() && bare != reporter.times.end() && bare->second > 0) {
    std::printf("pin round trip: %.3f ms; the bare atomic replace of both files: %.3f ms; ratio %.2fx (target <= 3x, aim 1.5x)\n",
                pin->second, bare->second, pin->second / bare->second);
    const auto intent = reporter.times.find("PinIntentAlone");
    const auto redraw = reporter.times.find("RedrawAlone");
    if (intent != reporter.times.end() && redraw != reporter.times.end()) {
      std::printf("  of which the intent up to its reload request: %.3f ms (%.2fx the bare replaces), the redraw: %.3f ms\n",
                  intent->second, intent->second / bare->second, redraw->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
