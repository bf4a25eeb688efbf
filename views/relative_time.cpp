#include "views/relative_time.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brellan {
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

std::unique_ptr<icu::Calendar> calendarAt(UDate when, UErrorCode& status) {
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
  if (U_SUCCESS(status)) calendar->setTime(when, status);
  return calendar;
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
  auto start = calendarAt(from, status);
  auto end = calendarAt(to, status);
  if (U_FAILURE(status)) return std::nullopt;
  truncateTo(*start, field);
  truncateTo(*end, field);
  const UDate endStart = end->getTime(status);
  const int crossed = start->fieldDifference(endStart, field, status);
  if (U_FAILURE(status)) return std::nullopt;
  return crossed;
}

struct ChosenUnit {
  URelativeDateTimeUnit unit;
  double count;
};

std::optional<ChosenUnit> chooseUnit(UDate now, UDate target) {
  UErrorCode status = U_ZERO_ERROR;
  auto calendar = calendarAt(now, status);
  if (U_FAILURE(status)) return std::nullopt;

  std::array<int, 7> components{};
  for (std::size_t i = 0; i < kUnits.size(); ++i) {
    components[i] = calendar->fieldDifference(target, kUnits[i].field, status);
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

}  // namespace

std::string relativeTimeText(foundation::Date updatedAt, foundation::Date now) {
  const double exact = updatedAt - now;
  if (!std::isfinite(exact) || !std::isfinite(now.secondsSinceReferenceDate)) return {};
  // A session that changed at this very moment, or stamped up to a second ahead by a companion whose
  // clock runs a little before this one, changed now: it reads as the past ("0 sec. ago"), never as
  // the future ("in 0 sec.", "in 1 sec."). The formatter reads a negative zero as the past.
  const bool justNow = exact <= maximumClockSkewSeconds && std::round(exact) >= 0;
  const double difference = justNow ? 0 : std::round(exact);
  const UDate nowDate = toICUDate(now);
  const auto chosen = chooseUnit(nowDate, nowDate + difference * 1000.0);
  if (!chosen) return {};

  const icu::RelativeDateTimeFormatter* formatter = formatterFor(icu::Locale::getDefault());
  if (formatter == nullptr) return {};
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text;
  formatter->formatNumeric(justNow ? -0.0 : chosen->count + 0.0, chosen->unit, text, status);
  if (U_FAILURE(status)) return {};
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

}  // namespace brellan
