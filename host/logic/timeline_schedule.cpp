/*
 * Decides which timeline entry is current and when the host must next wake. nextWake looks only at
 * entry and reload dates; the wording functions find when the shown text itself changes, either by
 * probing a text function or from change dates already known. earlierWake joins the two results
 * into one wake. Everything is computed from the arguments, with no clock read here.
 */
#include "host/logic/timeline_schedule.h"

#include <algorithm>

namespace brellan::host {

std::optional<std::size_t> currentEntryIndex(const TimelineSchedule& schedule, double now) {
  if (schedule.entryDates.empty()) return std::nullopt;
  std::size_t chosen = 0;
  double chosenDate = schedule.entryDates[0];
  bool anyHasCome = false;
  // With dates 10, 30, 20 and now 25, index 2 is chosen: 30 has not come and 20 is later than 10.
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
    // Strictly later than now: an entry dated now is already current, and waking for it would
    // repeat at once.
    if (date > now && (!wake || date < wake->date)) wake = Wake{date, WakeReason::nextEntry};
  }
  if (schedule.reloadDate) {
    const double reloadAt = std::max(*schedule.reloadDate, now);
    if (!wake || reloadAt <= wake->date) wake = Wake{reloadAt, WakeReason::reload};
  }
  return wake;
}

std::optional<double> nextWordingChange(const TextsAt& textsAt, double shownAt, double until, double minimumGap,
                                        double precision) {
  const double earliest = shownAt + minimumGap;
  if (earliest > until) return std::nullopt;
  const std::string shown = textsAt(shownAt);
  if (textsAt(earliest) != shown) return earliest;
  // Widen the step until the texts differ (or `until` is reached), then halve the last step.
  double same = earliest;
  // With precision 1 the probes lie 1, 3, 7 and 15 seconds after earliest, so a distant change
  // takes few calls. Precision must be above zero, or the step would stay zero and the loop never
  // end.
  double step = precision;
  std::optional<double> differs;
  while (same < until) {
    const double probe = std::min(until, same + step);
    if (textsAt(probe) != shown) {
      differs = probe;
      break;
    }
    same = probe;
    step *= 2;
  }
  if (!differs) return std::nullopt;
  // Throughout, same reads as shown and differs does not. Returning differs, the later end, keeps
  // the wake from coming before the change.
  while (*differs - same > precision) {
    const double middle = same + (*differs - same) / 2;
    if (textsAt(middle) != shown) {
      differs = middle;
    } else {
      same = middle;
    }
  }
  return differs;
}

std::optional<double> firstRelativeChange(const std::vector<std::optional<double>>& changes, double shownAt,
                                          double until, double minimumGap) {
  std::optional<double> first;
  for (const auto& change : changes) {
    if (change && (!first || *change < *first)) first = change;
  }
  if (!first) return std::nullopt;
  const double wake = std::max(*first, shownAt + minimumGap);
  if (wake > until) return std::nullopt;
  return wake;
}

std::optional<Wake> earlierWake(std::optional<Wake> scheduled, std::optional<double> wordingChange) {
  // On a tie the scheduled wake stays, since a new entry or a reload brings new texts anyway.
  if (wordingChange && (!scheduled || *wordingChange < scheduled->date)) return Wake{*wordingChange, WakeReason::wording};
  return scheduled;
}

}  // namespace brellan::host
