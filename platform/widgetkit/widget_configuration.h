#pragma once
// A widget's declaration as the host sees it: its kind, its gallery texts, its families, and a way to
// make its timeline provider. The provider's entry type and the content view are erased here: the host
// gets each entry's date together with the view the widget's content builder made for it, and never
// learns what an entry holds.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/ui/view/environment_values.h"
#include "platform/ui/view/view.h"
#include "platform/widgetkit/host_services.h"
#include "platform/widgetkit/intent_performers.h"
#include "platform/widgetkit/timeline.h"

namespace brellan::widgetkit {

// One entry ready to render: when to show it, and the content view for it.
struct RenderableEntry {
  foundation::Date date;
  ui::View content;
};

struct RenderableTimeline {
  std::vector<RenderableEntry> entries;
  TimelineReloadPolicy policy;
};

// The three requests of a timeline provider, answered synchronously (each completion runs before
// the provider returns). Safe to call from any thread when the provider is.
struct RenderableProvider {
  std::function<RenderableEntry(const TimelineProviderContext&)> placeholder;
  std::function<RenderableEntry(const TimelineProviderContext&)> snapshot;
  std::function<RenderableTimeline(const TimelineProviderContext&)> timeline;
};

struct WidgetConfiguration {
  std::string kind;
  std::string displayName;
  std::string description;
  std::vector<ui::WidgetFamily> supportedFamilies;
  std::function<RenderableProvider(const HostServices&)> makeProvider;
  // What performs the intents the widget's buttons carry.
  IntentPerformers intents;
};

// Everything a bundle declares, in its order.
struct WidgetBundleDeclaration {
  std::vector<WidgetConfiguration> widgets;
};

}  // namespace brellan::widgetkit
