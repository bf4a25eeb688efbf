/*
 * Turns an ISO 8601 date-time into seconds from the 2001 reference date. One index moves through
 * the text from left to right: the helpers check a piece and step past it, and the first mismatch
 * ends the parse with an absent result. The clock and calendar ranges are checked once the text
 * has been read, and then the fields become a UTC count.
 */
#include "companion/core/iso_timestamp.h"

#include <chrono>
#include <cstdint>

namespace brellan::companion {
namespace {

// Reads exactly `digits` decimal digits at `at`.
bool readNumber(std::string_view text, std::size_t& at, int digits, int& value) {
  // Checked before reading, so the loop cannot run past the end of the text.
  if (at + static_cast<std::size_t>(digits) > text.size()) return false;
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[at++];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

std::optional<foundation::Date> parseTimestamp(std::string_view text) {
  std::size_t at = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!readNumber(text, at, 4, year) || !expect(text, at, '-') || !readNumber(text, at, 2, month) ||
      !expect(text, at, '-') || !readNumber(text, at, 2, day)) {
    return std::nullopt;
  }
  if (at >= text.size() || (text[at] != 'T' && text[at] != 't' && text[at] != ' ')) return std::nullopt;
  ++at;
  if (!readNumber(text, at, 2, hour) || !expect(text, at, ':') || !readNumber(text, at, 2, minute) ||
      !expect(text, at, ':') || !readNumber(text, at, 2, second)) {
    return std::nullopt;
  }
  double fraction = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    // Each digit weighs a tenth of the one before it: ".123" adds 0.1, 0.02 and 0.003.
    double scale = 0.1;
    const std::size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      fraction += (text[at++] - '0') * scale;
      scale /= 10;
    }
    // A dot needs at least one digit after it, so "30.Z" is refused.
    if (at == first) return std::nullopt;
  }
  int offsetSeconds = 0;
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int sign = text[at++] == '-' ? -1 : 1;
    int offsetHours = 0, offsetMinutes = 0;
    if (!readNumber(text, at, 2, offsetHours) || !expect(text, at, ':') || !readNumber(text, at, 2, offsetMinutes)) {
      return std::nullopt;
    }
    offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
  } else {
    // Without an offset the instant is not known, so the text is refused instead of being taken as
    // UTC.
    return std::nullopt;
  }
  // Nothing may follow the offset. Second 60, a leap second, is let through and counts as second 0
  // of the next minute.
  if (at != text.size() || hour > 23 || minute > 59 || second > 60) return std::nullopt;

  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
  // Refuses days the calendar lacks, such as February 30 or month 13.
  if (!date.ok()) return std::nullopt;
  // Local time less its offset is UTC: "1970-01-02T01:00:00+01:00" gives 86400 + 3600 - 3600 =
  // 86400.
  const auto unixSeconds = static_cast<std::int64_t>(sys_days{date}.time_since_epoch().count()) * 86400 +
                           hour * 3600 + minute * 60 + second - offsetSeconds;
  return foundation::Date{static_cast<double>(unixSeconds) - foundation::unixEpochToReferenceDate + fraction};
}

}  // namespace brellan::companion
