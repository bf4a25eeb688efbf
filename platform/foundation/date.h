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

// Seconds between the Unix epoch (1970-01-01) and the reference date.
inline constexpr double unixEpochToReferenceDate = 978307200.0;

}  // namespace brellan::foundation
