#pragma once
// What every part of the widget's view reads during one render: the entry, the family and scheme the
// host renders in, and the clock reading the rows measure their times against.

#include <cstddef>

#include "platform/foundation/date.h"
#include "platform/ui/view/environment_values.h"
#include "timeline/entry.h"
#include "views/widget_state.h"

namespace brellan {

// The out-of-date threshold: the entry's date more than this many seconds after the snapshot's save time.
inline constexpr double staleAfterSeconds = 1500;

// True when `entry.date` lies strictly more than 1500 s after the snapshot's `savedAt`.
bool isStale(const Entry& entry);

struct WidgetInputs {
  Entry entry;
  ui::WidgetFamily family = ui::WidgetFamily::systemMedium;
  ui::ColorScheme scheme = ui::ColorScheme::light;
  foundation::Date now;  // the clock at render, never the entry's date
  // Of the whole entry: its counts take in the sessions the view left out (WidgetView keeps only
  // those it shows).
  EntryState state;

  const WidgetSnapshot& snapshot() const { return entry.snapshot; }
};

}  // namespace brellan
