#pragma once
// Which timeline entry the desktop shows now, and when the host next has to wake up.
// Dates are seconds from 2001-01-01 UTC, as everywhere in the widget.

#include <cstddef>
#include <optional>
#include <vector>

namespace brellan::host {

struct TimelineSchedule {
  std::vector<double> entryDates;  // in the timeline's order
  std::optional<double> reloadDate;  // when to ask for a new timeline; none: never
};

// The latest entry whose date has come. Before the first date the first entry shows:
// an empty window would be worse than an entry a moment early.
std::optional<std::size_t> currentEntryIndex(const TimelineSchedule& schedule, double now);

enum class WakeReason { nextEntry, reload };

struct Wake {
  double date;
  WakeReason reason;
};

// The earliest future moment at which the window must change: the next entry's date
// or the reload date, whichever comes first (a reload wins a tie, since it replaces the entries).
// A reload date already reached is due at once. No wake at all when nothing is pending.
std::optional<Wake> nextWake(const TimelineSchedule& schedule, double now);

}  // namespace brellan::host
