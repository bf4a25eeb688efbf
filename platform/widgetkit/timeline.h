#pragma once
// What the widget host hands to a timeline provider and takes back from it.

#include <vector>

#include "platform/foundation/date.h"
#include "platform/ui/view/environment_values.h"

namespace brellan::widgetkit {

struct TimelineProviderContext {
  // True when the widget is shown in the host's gallery.
  bool isPreview = false;
  ui::WidgetFamily family = ui::WidgetFamily::systemMedium;
};

// Ask for a new timeline at or after `after`.
struct TimelineReloadPolicy {
  foundation::Date after;
};

// Each entry is shown from its date on.
template <class Entry>
struct Timeline {
  std::vector<Entry> entries;
  TimelineReloadPolicy policy;
};

}  // namespace brellan::widgetkit
