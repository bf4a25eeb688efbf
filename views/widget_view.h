#pragma once
// The root view the host renders for every timeline entry: picks the state, dims stale content and
// paints the widget's background.

#include <cstddef>
#include <utility>

#include "platform/ui/view/environment.h"
#include "platform/ui/view/view.h"
#include "timeline/entry.h"
#include "views/widget_inputs.h"

namespace brellan {

// Only the entry is given; family and scheme are read from the environment each time the body is
// evaluated, so one value renders differently per family and scheme.
//
// The rows measure how long ago a session changed against the environment's clock, read when the
// body is evaluated, that is at render time. The host lends its own clock through the environment, as
// the command line's render does: --now fixes both, so a rendering can be reproduced.
//
// It keeps only what it shows: the sessions the largest family lists, and the counts of all of them,
// so that a widget kept on screen holds a few sessions, not a file of many thousands.
struct WidgetView {
  // The most rows any family lists.
  static constexpr std::size_t shownSessions = 8;

  Entry entry;  // the entry as shown: its first sessions, without the snapshot's unknown members
  EntryState state;  // of the whole entry: its counts are of all the entry's sessions

  explicit WidgetView(const Entry& entry);

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace brellan
