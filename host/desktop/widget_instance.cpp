#include "host/desktop/widget_instance.h"

#include <malloc.h>

#include "host/desktop/debug_dump.h"
#include "host/desktop/out_of_memory.h"
#include "platform/widgetkit/relative_time.h"
#include "platform/widgetkit/widget_sizes.h"

namespace brellan::host {
namespace {

int points(double value) { return static_cast<int>(value + 0.5); }

// A relative time in seconds would otherwise redraw every second.
constexpr double minimumSecondsBetweenWordingRedraws = 15;
// How late a wording redraw may come when the next change has to be searched for (one layout per
// halving): only when the relative times' own next changes do not confirm.
constexpr double wordingPrecisionSeconds = 0.5;
// Without any scheduled wake (the preview) the search still ends: a year covers every wording.
constexpr double longestWordingSearchSeconds = 366 * 24 * 3600.0;

// What the schedule's search compares: the shown texts, one per line (the dates are the entry's and
// never move with the clock).
std::string wordingOf(const std::vector<ui::ShownText>& texts) {
  std::string wording;
  for (const ui::ShownText& shown : texts) {
    wording += shown.text;
    wording += '\n';
  }
  return wording;
}

}  // namespace

WidgetInstance::WidgetInstance(ui::WidgetFamily family, const char* title, const InstanceServices& services)
    : family_(family), title_(title), services_(services), timer_([this] { wake(); }) {
  remakeWindow();
}

void WidgetInstance::remakeWindow() {
  window_.reset();  // one window per widget at any time
  picture_.forget();  // a new window starts from a whole picture (the old one's edges may have been made opaque)
  window_ = std::make_unique<WidgetWindow>(points(widgetkit::widgetSize(family_).width),
                                           points(widgetkit::widgetSize(family_).height), title_.c_str(),
                                           [this] { render(); });
  window_->setOnBackgroundClick(services_.openApplication);
  if (!timeline_.entries.empty()) render();
}

void WidgetInstance::reloadTimeline() {
  dropIfOutOfMemory("the timeline reload", [this] { reloadTimelineOrThrow(); });
}

void WidgetInstance::reloadTimelineOrThrow() {
  widgetkit::TimelineProviderContext context;
  context.family = family_;
  context.isPreview = services_.preview;
  if (services_.preview) {
    // The gallery shows one entry and never reloads it on a schedule.
    // Each made whole before either is replaced: running out on the way keeps the pair shown so far.
    auto timeline = widgetkit::RenderableTimeline{{services_.provider.snapshot(context)}, {}};
    auto schedule = TimelineSchedule{{timeline.entries[0].date.secondsSinceReferenceDate}, std::nullopt};
    timeline_ = std::move(timeline);
    schedule_ = std::move(schedule);
  } else {
    auto timeline = services_.provider.timeline(context);
    TimelineSchedule schedule;
    for (const auto& entry : timeline.entries) schedule.entryDates.push_back(entry.date.secondsSinceReferenceDate);
    // The provider's reload date, which the widget's declaration brings forward to the moment its
    // entries go out of date.
    schedule.reloadDate = timeline.policy.after.secondsSinceReferenceDate;
    timeline_ = std::move(timeline);
    schedule_ = std::move(schedule);
  }
  // The timeline just replaced may have held a large snapshot: the allocator would keep its pages for
  // the process, and a long-running host would stay as large as the largest file it ever showed.
  ::malloc_trim(0);
  render();
}

std::vector<ui::ShownText> WidgetInstance::textsAt(const widgetkit::WidgetEnvironment& environment, double date) const {
  const ProbeClock::Hold hold(*services_.clock, date);
  return widgetkit::widgetTexts(widgetkit::layoutWidget(timeline_.entries[*shownEntry_].content, environment));
}

void WidgetInstance::render() {
  const double now = services_.clock->now().secondsSinceReferenceDate;
  shownEntry_ = currentEntryIndex(schedule_, now);
  pendingWake_ = nextWake(schedule_, now);
  bool drawn = false;
  if (shownEntry_) dropIfOutOfMemory("a frame", [&] {
    const widgetkit::WidgetEnvironment environment{family_, services_.scheme(), services_.mode};
    {
      // Drawn at exactly `now`, the moment the wording search starts from.
      const ProbeClock::Hold hold(*services_.clock, now);
      RenderedWidget frame = renderFrame(timeline_.entries[*shownEntry_].content, environment,
                                         window_->scaleFactor(), services_.activator, picture_);
      shownTexts_ = std::move(frame.texts);
      window_->show(std::move(frame));
    }
    searchFrom_ = now;
    searchEnvironment_ = environment;
    drawn = true;
  });
  armTimer();
  if (drawn) {
    // The next wording change waits until GTK has put the frame on the screen (an idle below GTK's
    // redraw priority), so that a pin press shows without waiting for its confirming layout.
    if (searchSource_ == 0) searchSource_ = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &WidgetInstance::onSearchIdle, this, nullptr);
    return;  // the frame is reported once its next wake-up is known
  }
  if (services_.frameShown) services_.frameShown();
}

gboolean WidgetInstance::onSearchIdle(gpointer self) {
  auto* instance = static_cast<WidgetInstance*>(self);
  instance->searchSource_ = 0;
  instance->searchWording();
  return G_SOURCE_REMOVE;
}

// From the last frame drawn: a frame drawn after the search was asked for moved its start. Each shown
// relative time gives its own next change of wording from its date and unit; one layout at the
// earliest confirms that the entry reads differently then. Should it not, the change is searched for.
void WidgetInstance::searchWording() {
  if (shownEntry_) dropIfOutOfMemory("the wording search", [&] {
    const double until = pendingWake_ ? pendingWake_->date : searchFrom_ + longestWordingSearchSeconds;
    std::vector<std::optional<double>> changes;
    for (const ui::ShownText& shown : shownTexts_) {
      if (!shown.relativeTo) continue;
      const auto change =
          widgetkit::nextRelativeTimeChange(foundation::Date{*shown.relativeTo}, foundation::Date{searchFrom_});
      changes.push_back(change ? std::optional<double>(change->secondsSinceReferenceDate) : std::nullopt);
    }
    std::optional<double> wording = firstRelativeChange(changes, searchFrom_, until, minimumSecondsBetweenWordingRedraws);
    if (wording && textsAt(searchEnvironment_, *wording) == shownTexts_) {
      const auto wordingAt = [&](double date) { return wordingOf(textsAt(searchEnvironment_, date)); };
      wording = nextWordingChange(wordingAt, searchFrom_, until, minimumSecondsBetweenWordingRedraws,
                                  wordingPrecisionSeconds);
    }
    pendingWake_ = earlierWake(pendingWake_, wording);
  });
  armTimer();
  if (services_.frameShown) services_.frameShown();
}

void WidgetInstance::armTimer() {
  if (pendingWake_) {
    timer_.armAfter(pendingWake_->date - services_.clock->now().secondsSinceReferenceDate);
  } else {
    timer_.disarm();
  }
}

WidgetInstance::~WidgetInstance() {
  if (searchSource_ != 0) g_source_remove(searchSource_);
}

void WidgetInstance::wake() {
  // The timer runs on the system clock; the content's clock may stand still (--now). Its wake's moment
  // then never comes: drawing again would show the same picture, and arming again would wake once more
  // every so often. With the system clock the absolute deadline fires only once the moment has come.
  constexpr double clockRunsTolerance = 0.5;
  if (pendingWake_ && services_.clock->now().secondsSinceReferenceDate + clockRunsTolerance < pendingWake_->date) return;
  if (pendingWake_ && pendingWake_->reason == WakeReason::reload) {
    reloadTimeline();
  } else {
    render();
  }
}

nlohmann::json WidgetInstance::describe() const {
  nlohmann::json description = describeFrame(window_->shown());
  description["family"] = std::string(ui::name(family_));
  description["entryDate"] = shownEntry_ ? nlohmann::json(timeline_.entries[*shownEntry_].date.secondsSinceReferenceDate)
                                         : nlohmann::json(nullptr);
  description["nextWake"] = pendingWake_ ? nlohmann::json(pendingWake_->date) : nlohmann::json(nullptr);
  description["nextWakeReason"] = !pendingWake_ ? "none"
                                  : pendingWake_->reason == WakeReason::reload ? "reload"
                                  : pendingWake_->reason == WakeReason::wording ? "wording"
                                                                                 : "nextEntry";
  // Every text the last frame shows, in painting order: the ones its wording search compares.
  nlohmann::json texts = nlohmann::json::array();
  if (shownEntry_) {
    for (const ui::ShownText& shown : shownTexts_) texts.push_back(shown.text);
  }
  description["texts"] = std::move(texts);
  int x = 0;
  int y = 0;
  if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_->window()))) gdk_window_get_origin(window, &x, &y);
  description["origin"] = {{"x", x}, {"y", y}};
  return description;
}

}  // namespace brellan::host
