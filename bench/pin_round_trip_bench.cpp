// The pin round trip, from the press to a redrawn frame, as the desktop host does it without a window:
// the intent (toggle under the lock, append to the actions file), the reload request reaching the host,
// a new timeline from the provider, and the frame rendered offscreen at 2x. Set against its floor:
// the bare atomic replace (write, fsync, rename, fsync of the folder) done twice, once for each of the
// same two files, since the intent must replace each file once and could not do less.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <vector>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "extension/brellan_widget_bundle.h"
#include "host/desktop/frame_render.h"
#include "intents/toggle_pin_performer.h"
#include "platform/widgetkit/widget_center.h"
#include "store/actions_file.h"
#include "store/pin_press_transaction.h"
#include "store/snapshot_store.h"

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
  widgetkit::RetainedPicture picture;  // as the host keeps its window's picture
  for (auto _ : state) {
    state.PauseTiming();
    writeFile(files.folder / "widget-actions.json", initialActions);  // the same file size every round
    state.ResumeTiming();
    (void)performTogglePin(TogglePinIntent("session-0"), context);
    reloads.waitFor(++presses);
    const widgetkit::RenderableTimeline timeline = provider.timeline({false, environment.family});
    const host::RenderedWidget frame = host::renderFrame(timeline.entries.front().content, environment, 2, {}, picture);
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
    (void)performTogglePin(TogglePinIntent("session-0"), context);
    reloads.waitFor(++presses);
  }
}

// retained: the picture kept from the last frame, as the host does (only what the flip changed is drawn
// again); otherwise a whole picture every time, as before.
void redrawAfterFlip(benchmark::State& state, bool retained) {
  BenchContainer files;
  const widgetkit::WidgetConfiguration widget = BrellanWidgetBundle{}.body().widgets.front();
  const widgetkit::RenderableProvider provider = widget.makeProvider({files.clock, files.container});
  const widgetkit::WidgetEnvironment environment{ui::WidgetFamily::systemMedium, ui::ColorScheme::light,
                                                 ui::WidgetRenderingMode::fullColor};
  const std::string text = readFile(files.folder / "widget-snapshot.json");
  std::string pinned = text;
  pinned.insert(pinned.find(R"("repo")"), R"("pinned":true,)");
  bool flip = false;
  widgetkit::RetainedPicture kept;
  for (auto _ : state) {
    // As after a press: the file changed since the last frame.
    state.PauseTiming();
    writeFile(files.folder / "widget-snapshot.json", (flip = !flip) ? pinned : text);
    widgetkit::RetainedPicture fresh;
    state.ResumeTiming();
    const widgetkit::RenderableTimeline timeline = provider.timeline({false, environment.family});
    const host::RenderedWidget frame =
        host::renderFrame(timeline.entries.front().content, environment, 2, {}, retained ? kept : fresh);
    benchmark::DoNotOptimize(frame.image.get());
  }
}

void RedrawAlone(benchmark::State& state) { redrawAfterFlip(state, true); }
void RedrawWhole(benchmark::State& state) { redrawAfterFlip(state, false); }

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

// Pair by pair: each round times one press and, right after it, one bare replace of both files, so
// that both halves of a ratio meet the same fsync cost (which drifts by several times on a busy disk).
// The median of the ratios and their spread are printed, for the whole round trip and for the store's
// part alone: the one transaction of a press, and the two locked changes it replaced.
double secondsOf(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void printPairRatios(const char* label, std::vector<double> ratios) {
  std::sort(ratios.begin(), ratios.end());
  const auto at = [&](double q) { return ratios[static_cast<std::size_t>(q * static_cast<double>(ratios.size() - 1))]; };
  std::printf("%-62s median %.2fx (p10 %.2fx, p90 %.2fx, %zu pairs)\n", label, at(0.5), at(0.1), at(0.9), ratios.size());
}

void pairByPair(int rounds) {
  BenchContainer files;
  const widgetkit::WidgetConfiguration widget = BrellanWidgetBundle{}.body().widgets.front();
  const widgetkit::RenderableProvider provider = widget.makeProvider({files.clock, files.container});
  const widgetkit::IntentRunContext context{files.container};
  const widgetkit::WidgetEnvironment environment{ui::WidgetFamily::systemMedium, ui::ColorScheme::light,
                                                 ui::WidgetRenderingMode::fullColor};
  const fs::path snapshot = files.folder / "widget-snapshot.json";
  const fs::path actions = files.folder / "widget-actions.json";
  const std::string snapshotBytes = readFile(snapshot);
  const std::string actionsBytes = R"({"togglePin":["session-0"]})";
  const auto bare = [&] {
    bareReplace(snapshot, snapshotBytes);
    bareReplace(actions, actionsBytes);
  };
  const auto flip = [](WidgetSnapshot& s) {
    s.sessions.front().pinned = !s.sessions.front().pinned.value_or(false);
    return true;
  };
  ReloadWaiter reloads;
  long presses = 0;
  widgetkit::RetainedPicture picture;
  std::vector<double> roundTrip, wholeRoundTrip, transaction, twoChanges;
  std::vector<double> phases[3];  // the round trip's parts: up to the reload, the new timeline, the frame
  for (int round = 0; round < rounds; ++round) {
    writeFile(actions, initialActions);
    std::future<widgetkit::IntentResult> done;
    std::chrono::steady_clock::time_point marks[4];
    const double press = secondsOf([&] {
      marks[0] = std::chrono::steady_clock::now();
      done = performTogglePin(TogglePinIntent("session-0"), context);
      reloads.waitFor(++presses);
      marks[1] = std::chrono::steady_clock::now();
      const widgetkit::RenderableTimeline timeline = provider.timeline({false, environment.family});
      marks[2] = std::chrono::steady_clock::now();
      const host::RenderedWidget frame = host::renderFrame(timeline.entries.front().content, environment, 2, {}, picture);
      benchmark::DoNotOptimize(frame.image.get());
      marks[3] = std::chrono::steady_clock::now();
    });
    done.wait();  // its folder sync may still run: the bare pair must not share the disk with it
    const double bareSeconds = secondsOf(bare);
    roundTrip.push_back(press / bareSeconds);
    for (int phase = 0; phase < 3; ++phase) {
      phases[phase].push_back(std::chrono::duration<double>(marks[phase + 1] - marks[phase]).count() / bareSeconds);
    }

    // The same press with the whole picture drawn again, as the host did before it kept its picture.
    writeFile(actions, initialActions);
    const double wholePress = secondsOf([&] {
      done = performTogglePin(TogglePinIntent("session-0"), context);
      reloads.waitFor(++presses);
      const widgetkit::RenderableTimeline timeline = provider.timeline({false, environment.family});
      widgetkit::RetainedPicture fresh;
      const host::RenderedWidget frame = host::renderFrame(timeline.entries.front().content, environment, 2, {}, fresh);
      benchmark::DoNotOptimize(frame.image.get());
    });
    done.wait();
    wholeRoundTrip.push_back(wholePress / secondsOf(bare));
    // The kept picture follows, untimed, so that the next press changes one pin of it again.
    (void)host::renderFrame(provider.timeline({false, environment.family}).entries.front().content, environment, 2, {},
                            picture);

    writeFile(actions, initialActions);
    const double store = secondsOf([&] { pressPinTransaction(*files.container, flip, "session-0", [] {}); });
    transaction.push_back(store / secondsOf(bare));

    writeFile(actions, initialActions);
    const double before = secondsOf([&] {
      updateSnapshot(*files.container, flip);
      recordPinToggle(*files.container, "session-0");
    });
    twoChanges.push_back(before / secondsOf(bare));
  }
  std::printf("\nPair by pair, each against a bare replace of both files right after it (target <= 1.5x):\n");
  printPairRatios("pin round trip (press to redrawn frame) / bare pair", roundTrip);
  printPairRatios("  of it: the intent up to its reload reaching the host / bare pair", phases[0]);
  printPairRatios("  of it: the new timeline (the provider's entries) / bare pair", phases[1]);
  printPairRatios("  of it: the frame (view, layout, drawing) / bare pair", phases[2]);
  printPairRatios("  the same with the whole picture drawn again / bare pair", wholeRoundTrip);
  printPairRatios("store's part: one transaction of both files / bare pair", transaction);
  printPairRatios("store's part as it was: two locked changes / bare pair", twoChanges);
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
BENCHMARK(RedrawWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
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
    const auto whole = reporter.times.find("RedrawWhole");
    if (redraw != reporter.times.end() && whole != reporter.times.end() && whole->second > 0) {
      std::printf("  redraw of the kept picture (the flipped pin only): %.3f ms; of a whole picture: %.3f ms (%.2fx)\n",
                  redraw->second, whole->second, redraw->second / whole->second);
    }
  }
  // BRELLAN_PIN_PAIRS sets the number of pairs (default 200).
  const char* pairs = std::getenv("BRELLAN_PIN_PAIRS");
  pairByPair(pairs != nullptr ? std::max(3, std::atoi(pairs)) : 200);
  benchmark::Shutdown();
  return 0;
}
