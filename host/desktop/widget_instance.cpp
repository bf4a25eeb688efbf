#include "host/desktop/widget_instance.h"

#include "host/desktop/debug_dump.h"
#include "platform/widgetkit/widget_sizes.h"

namespace brellan::host {
namespace {

int points(double value) { return static_cast<int>(value + 0.5); }

}  // namespace

WidgetInstance::WidgetInstance(ui::WidgetFamily family, const char* title, const InstanceServices& services)
    : family_(family),
      services_(services),
      window_(points(widgetkit::widgetSize(family).width), points(widgetkit::widgetSize(family).height), title,
              [this] { render(); }),
      timer_([this] { wake(); }) {}

void WidgetInstance::reloadTimeline() {
  widgetkit::TimelineProviderContext context;
  context.family = family_;
  context.isPreview = services_.preview;
  if (services_.preview) {
    // The gallery shows one entry and never reloads it on a schedule.
    timeline_ = widgetkit::RenderableTimeline{{services_.provider.snapshot(context)}, {}};
    schedule_ = TimelineSchedule{{timeline_.entries[0].date.secondsSinceReferenceDate}, std::nullopt};
  } else {
    timeline_ = services_.provider.timeline(context);
    schedule_.entryDates.clear();
    for (const auto& entry : timeline_.entries) schedule_.entryDates.push_back(entry.date.secondsSinceReferenceDate);
    schedule_.reloadDate = timeline_.policy.after.secondsSinceReferenceDate;
  }
  render();
}

void WidgetInstance::render() {
  const double now = services_.clock->now().secondsSinceReferenceDate;
  shownEntry_ = currentEntryIndex(schedule_, now);
  if (shownEntry_) {
    widgetkit::WidgetEnvironment environment{family_, services_.scheme(), services_.mode};
    window_.show(renderFrame(timeline_.entries[*shownEntry_].content, environment, window_.scaleFactor(),
                             services_.activator));
  }
  pendingWake_ = nextWake(schedule_, now);
  if (pendingWake_) {
    timer_.armAfter(pendingWake_->date - now);
  } else {
    timer_.disarm();
  }
  if (services_.frameShown) services_.frameShown();
}

void WidgetInstance::wake() {
  if (pendingWake_ && pendingWake_->reason == WakeReason::reload) {
    reloadTimeline();
  } else {
    render();
  }
}

nlohmann::json WidgetInstance::describe() const {
  nlohmann::json description = describeFrame(window_.shown());
  description["family"] = std::string(ui::name(family_));
  description["entryDate"] = shownEntry_ ? nlohmann::json(timeline_.entries[*shownEntry_].date.secondsSinceReferenceDate)
                                         : nlohmann::json(nullptr);
  description["nextWake"] = pendingWake_ ? nlohmann::json(pendingWake_->date) : nlohmann::json(nullptr);
  int x = 0;
  int y = 0;
  if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_.window()))) gdk_window_get_origin(window, &x, &y);
  description["origin"] = {{"x", x}, {"y", y}};
  return description;
}

}  // namespace brellan::host
