#include "platform/widgetkit/relative_time.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace brellan::widgetkit {
namespace {

// How far ahead of now an update may be stamped and still read as now.
constexpr double maximumClockSkewSeconds = 1.0;

// ICU counts milliseconds from the Unix epoch.
UDate toICUDate(foundation::Date date) {
  return (date.secondsSinceReferenceDate + foundation::unixEpochToReferenceDate) * 1000.0;
}

struct UnitStep {
  UCalendarDateFields field;
  URelativeDateTimeUnit unit;
};

// Largest unit first, the order in which the calendar difference is taken apart.
constexpr std::array<UnitStep, 7> kUnits{{
    {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
    {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
    {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
    {UCAL_DATE, UDAT_REL_UNIT_DAY},
    {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
    {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
    {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
}};
// Hours, minutes and seconds round by their next smaller unit; days and larger count boundaries.
constexpr std::size_t kFirstClockUnit = 4;
constexpr int kSubunitsPerClockUnit = 60;  // minutes per hour, seconds per minute

// Making a calendar looks up its locale's week and its time zone, which cost more than the arithmetic:
// each thread keeps one for the default locale and time zone, and makes another when either changes.
// Every use sets its time first.
// Counts the calendars a thread has made, so that what was worked out on one is not taken for another.
thread_local unsigned calendarGeneration = 0;

icu::Calendar* calendarAt(UDate when, UErrorCode& status) {
  thread_local std::unique_ptr<icu::Calendar> calendar;
  thread_local std::string localeName;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  const icu::Locale& locale = icu::Locale::getDefault();
  if (!calendar || localeName != locale.getName() || calendar->getTimeZone() != *zone) {
    calendar.reset(icu::Calendar::createInstance(zone.release(), locale, status));
    if (U_FAILURE(status)) {
      calendar.reset();
      return nullptr;
    }
    localeName = locale.getName();
    ++calendarGeneration;
  }
  calendar->setTime(when, status);
  return U_SUCCESS(status) ? calendar.get() : nullptr;
}

// Moves the calendar to the start of the period of `field` (day, week, month or year) that holds it.
void truncateTo(icu::Calendar& calendar, UCalendarDateFields field) {
  calendar.set(UCAL_MILLISECOND, 0);
  calendar.set(UCAL_SECOND, 0);
  calendar.set(UCAL_MINUTE, 0);
  calendar.set(UCAL_HOUR_OF_DAY, 0);
  switch (field) {
    case UCAL_WEEK_OF_YEAR: calendar.set(UCAL_DAY_OF_WEEK, calendar.getFirstDayOfWeek()); break;
    case UCAL_MONTH: calendar.set(UCAL_DATE, 1); break;
    case UCAL_YEAR: calendar.set(UCAL_DAY_OF_YEAR, 1); break;
    default: break;
  }
}

// How many boundaries of `field` lie between the periods that hold `from` and `to`.
std::optional<int> boundariesCrossed(UDate from, UDate to, UCalendarDateFields field) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Calendar* calendar = calendarAt(to, status);
  if (calendar == nullptr) return std::nullopt;
  truncateTo(*calendar, field);
  const UDate endStart = calendar->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  calendar->setTime(from, status);
  truncateTo(*calendar, field);
  const int crossed = calendar->fieldDifference(endStart, field, status);
  if (U_FAILURE(status)) return std::nullopt;
  return crossed;
}

struct ChosenUnit {
  URelativeDateTimeUnit unit;
  double count;
};

std::optional<ChosenUnit> chooseUnit(UDate now, UDate target) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Calendar* calendar = calendarAt(now, status);
  if (calendar == nullptr) return std::nullopt;

  // Taken apart largest unit first, up to the unit after the first that is not zero (a clock unit
  // rounds by it); the units after it are not needed. On the Gregorian calendar a month is at least 28
  // days long and a week 7 (less an hour where the clocks move): dates closer than that need no year,
  // month or week taken apart, each a search of its own.
  std::array<int, 7> components{};
  std::size_t first = 0;
  if (std::strcmp(calendar->getType(), "gregorian") == 0) {
    constexpr double kMillisecondsPerDay = 86400 * 1000.0;
    const double apart = std::fabs(target - now);
    if (apart < 6 * kMillisecondsPerDay) {
      first = 3;  // days
    } else if (apart < 27 * kMillisecondsPerDay) {
      first = 2;  // weeks
    }
  }
  for (std::size_t i = first; i < kUnits.size(); ++i) {
    components[i] = calendar->fieldDifference(target, kUnits[i].field, status);
    if (i > first && components[i - 1] != 0) break;
    if (i < kFirstClockUnit && components[i] != 0) break;
  }
  if (U_FAILURE(status)) return std::nullopt;

  for (std::size_t i = 0; i < kUnits.size(); ++i) {
    const int value = components[i];
    if (value == 0) continue;
    if (i < kFirstClockUnit) {
      const auto crossed = boundariesCrossed(now, target, kUnits[i].field);
      if (!crossed) return std::nullopt;
      return ChosenUnit{kUnits[i].unit, static_cast<double>(*crossed)};
    }
    int count = value;
    if (i + 1 < kUnits.size() && 2 * std::abs(components[i + 1]) >= kSubunitsPerClockUnit) {
      count += value > 0 ? 1 : -1;
    }
    return ChosenUnit{kUnits[i].unit, static_cast<double>(count)};
  }
  return ChosenUnit{UDAT_REL_UNIT_SECOND, 0.0};
}

// Making a formatter loads its locale's data, which cost more than the formatting: each thread makes
// one per locale it formats in and keeps it (the default locale can change between renders, with
// --locale). A thread sees only a handful of locales, so the table stays small.
const icu::RelativeDateTimeFormatter* formatterFor(const icu::Locale& locale) {
  thread_local std::map<std::string, std::unique_ptr<icu::RelativeDateTimeFormatter>, std::less<>> formatters;
  const std::string_view name = locale.getName();
  if (const auto found = formatters.find(name); found != formatters.end()) return found->second.get();
  UErrorCode status = U_ZERO_ERROR;
  auto made = std::make_unique<icu::RelativeDateTimeFormatter>(locale, nullptr, UDAT_STYLE_SHORT,
                                                               UDISPCTX_CAPITALIZATION_NONE, status);
  if (U_FAILURE(status)) return nullptr;
  return formatters.emplace(std::string(name), std::move(made)).first->second.get();
}

// Under this many seconds apart the dates lie less than a calendar day apart in any time zone (a day
// is at least 23 hours long, moving the clocks by an hour), so the unit and count follow from the
// seconds alone: no calendar arithmetic, which was most of a text's cost.
constexpr double kClockOnlySeconds = 22 * 3600.0;
// Clock readings this far from 2001 still fit ICU's calendar well; beyond, the calendar decides.
constexpr double kClockOnlyMoments = 1e11;

std::optional<ChosenUnit> clockUnit(double difference) {
  const double magnitude = std::fabs(difference);
  const double sign = difference < 0 ? -1 : 1;
  if (magnitude < 60) return ChosenUnit{UDAT_REL_UNIT_SECOND, difference};
  if (magnitude < 3600) {
    const double minutes = std::floor(magnitude / 60) + (std::fmod(magnitude, 60) >= 30 ? 1 : 0);
    return ChosenUnit{UDAT_REL_UNIT_MINUTE, sign * minutes};
  }
  const double hours = std::floor(magnitude / 3600) + (std::fmod(std::floor(magnitude / 60), 60) >= 30 ? 1 : 0);
  return ChosenUnit{UDAT_REL_UNIT_HOUR, sign * hours};
}

// The targets, at one `now`, that read in the calendar unit `chosen` (days, weeks, months, years) with
// its count: those in the same day, week, month or year as `target`, and as far from now as the unit
// takes (at least one of it, less than one of the next larger unit). Narrowed by two seconds at each
// end, so that neither the calendar's own ties nor the whole seconds of the difference matter. None when
// the calendar cannot place them.
struct TargetSpan {
  UDate from;
  UDate to;
};

std::optional<TargetSpan> sameWordingSpan(UDate now, UDate target, URelativeDateTimeUnit unit) {
  std::size_t index = 0;
  while (index < kFirstClockUnit && kUnits[index].unit != unit) ++index;
  if (index == kFirstClockUnit) return std::nullopt;
  const UCalendarDateFields field = kUnits[index].field;
  UErrorCode status = U_ZERO_ERROR;
  icu::Calendar* calendar = calendarAt(target, status);
  if (calendar == nullptr) return std::nullopt;
  truncateTo(*calendar, field);
  double from = calendar->getTime(status);
  calendar->add(field, 1, status);
  double to = calendar->getTime(status);
  const int direction = target < now ? -1 : 1;
  const auto unitAway = [&](UCalendarDateFields away) {
    calendar->setTime(now, status);
    calendar->add(away, direction, status);
    return calendar->getTime(status);
  };
  // In the past the unit holds from one larger unit back (exclusive) to one unit back; in the future
  // from one unit ahead to one larger unit ahead (exclusive).
  const double oneUnit = unitAway(field);
  if (direction < 0) {
    to = std::min(to, oneUnit);
    if (index > 0) from = std::max(from, unitAway(kUnits[index - 1].field));
  } else {
    from = std::max(from, oneUnit);
    if (index > 0) to = std::min(to, unitAway(kUnits[index - 1].field));
  }
  if (U_FAILURE(status)) return std::nullopt;
  constexpr double kMargin = 2000;
  if (!(from + kMargin < to - kMargin)) return std::nullopt;
  return TargetSpan{from + kMargin, to - kMargin};
}

// The unit and count a relative time reads in at `now`, the difference rounded to whole seconds.
std::optional<ChosenUnit> wordingAt(double updatedAt, double now) {
  const double difference = std::round(updatedAt - now);
  if (!std::isfinite(difference) || !std::isfinite(now)) return std::nullopt;
  // A session that changed at this very moment, or stamped up to a second ahead by a companion whose
  // clock runs a little before this one, changed now: it reads as the past ("0 sec. ago"), never as
  // the future ("in 0 sec.", "in 1 sec."). A zero count is formatted as just past.
  if (difference >= 0 && difference <= maximumClockSkewSeconds) return ChosenUnit{UDAT_REL_UNIT_SECOND, 0.0};
  if (std::fabs(difference) < kClockOnlySeconds && std::fabs(now) < kClockOnlyMoments) return clockUnit(difference);
  const UDate nowDate = toICUDate(foundation::Date{now});
  const UDate target = nowDate + difference * 1000.0;
  // Many sessions a day or more old read alike at one moment (a status bar of thousands): the span of
  // targets that read as the last one did is kept, and a target inside it needs no calendar at all.
  // The calendar is asked for first, so that a new default locale or time zone is seen.
  struct Kept {
    unsigned generation;
    UDate now;
    TargetSpan span;
    ChosenUnit wording;
  };
  thread_local std::optional<Kept> kept;
  UErrorCode status = U_ZERO_ERROR;
  if (calendarAt(nowDate, status) == nullptr) return std::nullopt;
  if (kept && kept->generation == calendarGeneration && kept->now == nowDate && kept->span.from <= target &&
      target <= kept->span.to) {
    return kept->wording;
  }
  const auto chosen = chooseUnit(nowDate, target);
  if (!chosen) return std::nullopt;
  if (const auto span = sameWordingSpan(nowDate, target, chosen->unit)) {
    kept = Kept{calendarGeneration, nowDate, *span, *chosen};
  }
  return chosen;
}

bool sameWording(const ChosenUnit& a, const ChosenUnit& b) { return a.unit == b.unit && a.count == b.count; }

// A text is the same for the same count, unit and locale: a thread keeps the ones it made (a status bar
// of many sessions reads the same few hundred texts again and again), and starts afresh past a bound.
std::string formatted(const ChosenUnit& chosen) {
  struct Key {
    std::string locale;
    int unit;
    double count;
    bool operator<(const Key& other) const {
      return std::tie(unit, count, locale) < std::tie(other.unit, other.count, other.locale);
    }
  };
  constexpr std::size_t kMostTexts = 4096;
  thread_local std::map<Key, std::string> texts;
  const icu::Locale& locale = icu::Locale::getDefault();
  // Both zeros are one key: a zero count is now, which reads as just past.
  Key key{locale.getName(), static_cast<int>(chosen.unit), chosen.count + 0.0};
  if (const auto found = texts.find(key); found != texts.end()) return found->second;

  const icu::RelativeDateTimeFormatter* formatter = formatterFor(locale);
  if (formatter == nullptr) return {};
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text;
  // The formatter reads a positive zero as the future ("in 0 sec.") and a negative one as the past.
  formatter->formatNumeric(key.count == 0 ? -0.0 : key.count, chosen.unit, text, status);
  if (U_FAILURE(status)) return {};
  std::string utf8;
  text.toUTF8String(utf8);
  if (texts.size() >= kMostTexts) texts.clear();
  texts.emplace(std::move(key), utf8);
  return utf8;
}

// A moment after a boundary, so that the new wording has begun there.
constexpr double kPastTheBoundary = 0.001;

// The smallest whole difference below `difference` (the clock running on) at which a reading in
// seconds, minutes or hours can change: each second below a minute, then at the half minute and the
// half hour where the rounding moves, and where the unit changes.
double nextClockDifference(double difference) {
  const double magnitude = std::fabs(difference);
  if (difference <= 0) {  // in the past and moving away: the magnitude grows
    double next;
    if (magnitude < 60) {
      next = magnitude + 1;
    } else if (magnitude < 3600) {
      next = std::min(60 * std::floor((magnitude + 30) / 60) + 30, 3600.0);
    } else {
      next = 3600 * std::floor((magnitude + 1800) / 3600) + 1800;
    }
    return -next;
  }
  // In the future and coming closer: the magnitude shrinks, the wording changes below the rounding's
  // lower edge.
  if (magnitude <= 60) return magnitude - 1;
  if (magnitude < 3600) return std::max(60 * std::floor((magnitude + 30) / 60) - 30, 60.0) - 1;
  return std::max(3600 * std::floor((magnitude + 1800) / 3600) - 1800, 3600.0) - 1;
}

bool isClockUnit(URelativeDateTimeUnit unit) {
  return unit == UDAT_REL_UNIT_SECOND || unit == UDAT_REL_UNIT_MINUTE || unit == UDAT_REL_UNIT_HOUR;
}

UCalendarDateFields fieldOf(URelativeDateTimeUnit unit) {
  switch (unit) {
    case UDAT_REL_UNIT_YEAR: return UCAL_YEAR;
    case UDAT_REL_UNIT_MONTH: return UCAL_MONTH;
    case UDAT_REL_UNIT_WEEK: return UCAL_WEEK_OF_YEAR;
    default: return UCAL_DATE;
  }
}

double fromICUDate(UDate date) { return date / 1000.0 - foundation::unixEpochToReferenceDate; }

// Every moment after `after` at which the wording in `unit` may change, the earliest first: the
// rounding's next step for clock units; otherwise the start of the next day, week, month or year in the
// default time zone (counts of calendar units cross boundaries), and the moments a unit apart from
// `updatedAt`, where the unit itself changes.
std::optional<double> nextCandidate(double updatedAt, double after, URelativeDateTimeUnit unit) {
  std::optional<double> earliest;
  const auto consider = [&](double moment) {
    if (moment > after && (!earliest || moment < *earliest)) earliest = moment;
  };
  // The moment the difference, rounded to whole seconds, first reads `whole` as the clock runs on.
  const auto reads = [&](double whole) { return updatedAt - (whole + 0.5) + kPastTheBoundary; };
  const double difference = std::round(updatedAt - after);
  if (isClockUnit(unit)) consider(reads(nextClockDifference(difference)));
  if (std::fabs(difference) < kClockOnlySeconds) return earliest;

  UErrorCode status = U_ZERO_ERROR;
  icu::Calendar* calendar = calendarAt(toICUDate(foundation::Date{after}), status);
  if (calendar == nullptr) return earliest;
  if (!isClockUnit(unit)) {
    const UCalendarDateFields field = fieldOf(unit);
    truncateTo(*calendar, field);
    calendar->add(field, 1, status);
    const UDate start = calendar->getTime(status);
    if (U_SUCCESS(status)) consider(fromICUDate(start) + kPastTheBoundary);
  }
  for (const UCalendarDateFields field : {UCAL_DATE, UCAL_WEEK_OF_YEAR, UCAL_MONTH, UCAL_YEAR}) {
    status = U_ZERO_ERROR;
    calendar->setTime(toICUDate(foundation::Date{updatedAt}), status);
    calendar->add(field, difference <= 0 ? 1 : -1, status);
    const UDate moment = calendar->getTime(status);
    if (U_FAILURE(status)) continue;
    // The difference is rounded to whole seconds: the unit changes where the rounded difference
    // reaches the unit's length, a step either side of the moment itself.
    const double whole = std::round(updatedAt - fromICUDate(moment));
    for (const double step : {-1.0, 0.0, 1.0}) consider(reads(whole + step));
    consider(fromICUDate(moment) + kPastTheBoundary);
  }
  return earliest;
}

}  // namespace

std::string relativeTimeText(foundation::Date updatedAt, foundation::Date now) {
  const auto chosen = wordingAt(updatedAt.secondsSinceReferenceDate, now.secondsSinceReferenceDate);
  if (!chosen) return {};
  return formatted(*chosen);
}

std::optional<foundation::Date> nextRelativeTimeChange(foundation::Date updatedAt, foundation::Date after) {
  const double date = updatedAt.secondsSinceReferenceDate;
  const auto shown = wordingAt(date, after.secondsSinceReferenceDate);
  if (!shown) return std::nullopt;
  // Candidates are few per unit (a calendar unit's next start, the unit's own change); the bound only
  // keeps a calendar that moves no further from looping.
  constexpr int kMostCandidates = 64;
  double moment = after.secondsSinceReferenceDate;
  for (int i = 0; i < kMostCandidates; ++i) {
    const auto candidate = nextCandidate(date, moment, shown->unit);
    if (!candidate) return std::nullopt;
    const auto reads = wordingAt(date, *candidate);
    if (!reads) return std::nullopt;
    if (!sameWording(*reads, *shown)) return foundation::Date{*candidate};
    moment = *candidate;
  }
  return std::nullopt;
}

}  // namespace brellan::widgetkit
