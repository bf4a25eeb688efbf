#pragma once
// The root view the host renders for every timeline entry: picks the state, dims stale content and
// paints the widget's background.

#include <memory>

#include "platform/foundation/clock.h"
#include "platform/ui/view/environment.h"
#include "platform/ui/view/view.h"
#include "timeline/entry.h"
#include "views/widget_inputs.h"

namespace brellan {

// Only the entry is given; family and scheme are read from the environment each time the body is
// evaluated, so one value renders differently per family and scheme.
//
// The clock is read when the body is evaluated, that is at render time: the rows measure how long
// ago a session changed against it. The content builder leaves it at the system clock and the host
// then lends the view its own clock, as the command line's render does: --now fixes both, so a
// rendering can be reproduced.
struct WidgetView {
  Entry entry;
  std::shared_ptr<const foundation::Clock> clock;

  explicit WidgetView(Entry entry, std::shared_ptr<const foundation::Clock> clock = systemClock());

  bool isStale() const { return brellan::isStale(entry); }
  ui::View body(const ui::Environment& environment) const;

  static std::shared_ptr<const foundation::Clock> systemClock();
};

}  // namespace brellan
