#pragma once
// Which timeline entry the desktop shows now, and when the host next has to wake up.
// Dates are seconds from 2001-01-01 UTC, as everywhere in the widget.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brellan::host {

struct TimelineSchedule {
  std::vector<double> entryDates;  // in the timeline's order
  std::optional<double> reloadDate = std::nullopt;  // when to ask for a new timeline; none: never
};

// The latest entry whose date has come. Before the first date the first entry shows:
// an empty window would be worse than an entry a moment early.
std::optional<std::size_t> currentEntryIndex(const TimelineSchedule& schedule, double now);

enum class WakeReason { nextEntry, reload, wording };

struct Wake {
  double date;
  WakeReason reason;
};

// The earliest future moment at which the window must change: the next entry's date or the reload
// date, whichever comes first (a reload wins a tie, since it replaces the entries).
// A reload date already reached is due at once. No wake at all when nothing is pending.
std::optional<Wake> nextWake(const TimelineSchedule& schedule, double now);

// What the shown entry reads at a moment: its texts, as they would be laid out at that clock reading.
using TextsAt = std::function<std::string(double date)>;

// Relative times ("44 sec. ago") change their wording as the clock runs while the entry stays the same.
// Gives the first moment, no earlier than `shownAt + minimumGap` and no later than `until`, at which the
// entry shown at `shownAt` would read differently, found to within `precision` seconds (the wake is at
// most that late, never early). A wording never comes back once it has changed (time only moves one
// way through "in 2 min.", "now", "2 min. ago", "1 hr. ago"), so a search by halving finds the first change.
// None when the texts stay as they are until `until`.
std::optional<double> nextWordingChange(const TextsAt& textsAt, double shownAt, double until, double minimumGap,
                                        double precision);

// The wording's wake from each shown relative time's own next change of wording after `shownAt` (none
// for one that never changes): the earliest of them, but no earlier than `shownAt + minimumGap`, since a
// wording never comes back once it has changed. None when none changes by `until`.
std::optional<double> firstRelativeChange(const std::vector<std::optional<double>>& changes, double shownAt,
                                          double until, double minimumGap);

// The wording's wake, when it comes before the schedule's own.
std::optional<Wake> earlierWake(std::optional<Wake> scheduled, std::optional<double> wordingChange);

}  // namespace brellan::host
