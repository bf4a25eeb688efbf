#pragma once
// One widget on the desktop: its window, its timeline and the one timer to the next moment its picture
// changes (the timeline's next date, or the next change of a relative time's wording).

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "host/desktop/frame_render.h"
#include "host/desktop/probe_clock.h"
#include "host/logic/timeline_schedule.h"
#include "host/logic/wall_clock_timer.h"
#include "host/desktop/widget_window.h"
#include "platform/foundation/clock.h"
#include "platform/widgetkit/widget_configuration.h"

namespace brellan::host {

// What every widget instance of a run shares; owned by the host, outliving the instances.
struct InstanceServices {
  widgetkit::RenderableProvider provider;
  std::shared_ptr<const ProbeClock> clock;  // the clock the content views read, which the host can probe
  ButtonActivator activator;  // pressing a button; empty in the preview, whose buttons are inert
  bool preview = false;
  ui::WidgetRenderingMode mode = ui::WidgetRenderingMode::fullColor;
  std::function<ui::ColorScheme()> scheme;
  std::function<void()> frameShown;  // after every frame, for the debug dump
  std::function<void()> openApplication;  // a click on the widget away from its pins
};

class WidgetInstance {
 public:
  WidgetInstance(ui::WidgetFamily family, const char* title, const InstanceServices& services);
  ~WidgetInstance();
  WidgetInstance(const WidgetInstance&) = delete;
  WidgetInstance& operator=(const WidgetInstance&) = delete;

  // Asks the provider anew (the timeline, or the preview entry) and shows what is due.
  void reloadTimeline();
  // Shows the entry due now in the current environment, and sets the timer to the next change.
  void render();
  // A new window in place of the old one (its visual is fixed once made), showing the same entry.
  void remakeWindow();

  ui::WidgetFamily family() const { return family_; }
  WidgetWindow& window() { return *window_; }
  nlohmann::json describe() const;

 private:
  void reloadTimelineOrThrow();
  void wake();
  std::vector<ui::ShownText> textsAt(const widgetkit::WidgetEnvironment& environment, double date) const;
  static gboolean onSearchIdle(gpointer self);
  void searchWording();
  void armTimer();

  ui::WidgetFamily family_;
  std::string title_;
  const InstanceServices& services_;
  std::unique_ptr<WidgetWindow> window_;
  widgetkit::RetainedPicture picture_;  // the window's picture, drawn again only where a frame changes it
  WallClockTimer timer_;
  widgetkit::RenderableTimeline timeline_;
  TimelineSchedule schedule_;
  std::optional<std::size_t> shownEntry_;
  std::optional<Wake> pendingWake_;
  guint searchSource_ = 0;  // the wording search waiting for the frame to reach the screen
  double searchFrom_ = 0;   // the last frame's moment and environment, where the search starts
  widgetkit::WidgetEnvironment searchEnvironment_;
  std::vector<ui::ShownText> shownTexts_;  // what the last frame reads, with its relative times' dates
};

}  // namespace brellan::host
