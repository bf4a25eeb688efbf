#include "host/desktop/timeline_schedule.h"

namespace brellan::host {

std::optional<std::size_t> currentEntryIndex(const TimelineSchedule& schedule, double now) {
  if (schedule.entryDates.empty()) return std::nullopt;
  std::size_t chosen = 0;
  double chosenDate = schedule.entryDates[0];
  bool anyHasCome = false;
  for (std::size_t i = 0; i < schedule.entryDates.size(); ++i) {
    const double date = schedule.entryDates[i];
    if (date > now) continue;
    // Entries need not be sorted; the latest date that has come wins, the earlier index on a tie.
    if (!anyHasCome || date > chosenDate) {
      chosen = i;
      chosenDate = date;
      anyHasCome = true;
    }
  }
  if (anyHasCome) return chosen;
  // None has come: show the earliest one.
  for (std::size_t i = 1; i < schedule.entryDates.size(); ++i) {
    if (schedule.entryDates[i] < chosenDate) {
      chosen = i;
      chosenDate = schedule.entryDates[i];
    }
  }
  return chosen;
}

std::optional<Wake> nextWake(const TimelineSchedule& schedule, double now) {
  std::optional<Wake> wake;
  for (double date : schedule.entryDates) {
    if (date > now && (!wake || date < wake->date)) wake = Wake{date, WakeReason::nextEntry};
  }
  if (schedule.reloadDate) {
    const double reloadAt = *schedule.reloadDate > now ? *schedule.reloadDate : now;
    if (!wake || reloadAt <= wake->date) wake = Wake{reloadAt, WakeReason::reload};
  }
  return wake;
}

}  // namespace brellan::host
