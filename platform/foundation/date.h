#pragma once
// An instant as a double count of seconds from 2001-01-01 00:00:00 UTC (the reference date),
// the same in memory and in the snapshot file.

#include <compare>

namespace brellan::foundation {

struct Date {
  double secondsSinceReferenceDate = 0;

  friend constexpr bool operator==(Date, Date) = default;
  friend constexpr auto operator<=>(Date, Date) = default;
  friend constexpr Date operator+(Date date, double seconds) { return Date{date.secondsSinceReferenceDate + seconds}; }
  friend constexpr Date operator-(Date date, double seconds) { return Date{date.secondsSinceReferenceDate - seconds}; }
  friend constexpr double operator-(Date later, Date earlier) {
    return later.secondsSinceReferenceDate - earlier.secondsSinceReferenceDate;
  }
};

// The start of year 1: long before any real save time.
inline constexpr Date distantPast{-63114076800.0};

// The largest distance from the reference date (about 31.7 million years) at which the date
// arithmetic stays exact: there a double still resolves an eighth of a second, so adding the
// timeline's 900 or 1,560 seconds really moves the date. Past 2^53 adding a second does nothing.
inline constexpr double largestExactDateSeconds = 1e15;

// Seconds between the Unix epoch (1970-01-01) and the reference date.
inline constexpr double unixEpochToReferenceDate = 978307200.0;

}  // namespace brellan::foundation
