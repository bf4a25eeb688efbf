#include "platform/widgetkit/relative_time.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brellan {
namespace {

using widgetkit::nextRelativeTimeChange;
using widgetkit::relativeTimeText;

constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;
// 2026-01-01 00:00:00 UTC, a Thursday, in seconds from 2001-01-01.
constexpr double kNewYear2026 = 788918400;

// Sets ICU's default locale and time zone for one test and restores them afterwards.
class ICUDefaults {
 public:
  // The initialisers save the current defaults before the body replaces them. createDefault
  // returns a zone that the caller owns, which is why it goes into a unique_ptr.
  ICUDefaults(const char* locale, const char* zone)
      : savedLocale_(icu::Locale::getDefault()), savedZone_(icu::TimeZone::createDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
  }
  ~ICUDefaults() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(savedLocale_, status);
    // adoptDefault takes ownership, so the pointer is released here; otherwise the zone would be
    // deleted twice.
    icu::TimeZone::adoptDefault(savedZone_.release());
  }

 private:
  // A copy, because getDefault returns a reference to ICU's own object and not a saved value.
  icu::Locale savedLocale_;
  std::unique_ptr<icu::TimeZone> savedZone_;
};

std::string textFor(double updatedAt, double now) {
  return relativeTimeText(foundation::Date{updatedAt}, foundation::Date{now});
}

struct RelativeTimeCase {
  const char* name;
  double now;
  // Negative offsets lie in the past and read as "ago"; zero and positive ones read as "in".
  double offset;  // updatedAt - now
  std::string expected;
};

// GoogleTest finds this by the type's namespace and prints the case's name in failure messages.
void PrintTo(const RelativeTimeCase& c, std::ostream* out) { *out << c.name; }

class RelativeTimeInEnglish : public testing::TestWithParam<RelativeTimeCase> {};

TEST_P(RelativeTimeInEnglish, PicksTheUnitAndRoundsAsThePlatformDoes) {
  ICUDefaults defaults("en_US", "UTC");
  const auto& c = GetParam();
  EXPECT_EQ(textFor(c.now + c.offset, c.now), c.expected);
}

constexpr double kNoon = kNewYear2026 + 12 * kHour;

INSTANTIATE_TEST_SUITE_P(
    Offsets, RelativeTimeInEnglish,
    testing::Values(
        RelativeTimeCase{"TwentySecondsAgo", kNoon, -20, "20 sec. ago"},
        RelativeTimeCase{"OneMinuteAgo", kNoon, -kMinute, "1 min. ago"},
        RelativeTimeCase{"FifteenMinutesAgo", kNoon, -15 * kMinute, "15 min. ago"},
        RelativeTimeCase{"TwoHoursAgo", kNoon, -2 * kHour, "2 hr. ago"},
        RelativeTimeCase{"InThreeDays", kNoon, 3 * kDay, "in 3 days"},
        // Now, and up to a second ahead (another clock a little before this one), read as just past.
        RelativeTimeCase{"NowReadsAsJustPast", kNoon, 0, "0 sec. ago"},
        RelativeTimeCase{"SecondsRoundToNearest", kNoon, -0.4, "0 sec. ago"},
        RelativeTimeCase{"HalfASecondAheadIsNow", kNoon, 0.5, "0 sec. ago"},
        RelativeTimeCase{"ASecondAheadIsNow", kNoon, 1, "0 sec. ago"},
        RelativeTimeCase{"MoreThanASecondAheadIsTheFuture", kNoon, 1.6, "in 2 sec."},
        RelativeTimeCase{"HalfASecondAgoRoundsToOne", kNoon, -0.6, "1 sec. ago"},
        RelativeTimeCase{"SecondsRoundUp", kNoon, -19.6, "20 sec. ago"},
        RelativeTimeCase{"MinutesRoundUpAtHalf", kNoon, -90, "2 min. ago"},
        RelativeTimeCase{"MinutesStayBelowHalf", kNoon, -89, "1 min. ago"},
        RelativeTimeCase{"HoursRoundUpAtHalf", kNoon, -(kHour + 30 * kMinute), "2 hr. ago"},
        RelativeTimeCase{"OneHourFortyIsTwoHours", kNoon, kHour + 40 * kMinute, "in 2 hr."},
        RelativeTimeCase{"HoursStayBelowHalf", kNoon, -(kHour + 29 * kMinute + 59), "1 hr. ago"},
        // 25.5 hours before half past midnight lies two calendar days back.
        RelativeTimeCase{"DaysCountMidnightsCrossed", kNewYear2026 + 30 * kMinute, -(25 * kHour + 30 * kMinute),
                         "2 days ago"},
        RelativeTimeCase{"UnderADayStaysInHours", kNewYear2026 + 30 * kMinute, -23 * kHour, "23 hr. ago"},
        RelativeTimeCase{"OneWeekAgo", kNoon, -8 * kDay, "1 wk. ago"},
        // 40 days back from 1 January is 22 November: two month starts lie between.
        RelativeTimeCase{"MonthsCountMonthStartsCrossed", kNoon, -40 * kDay, "2 mo. ago"},
        RelativeTimeCase{"YearsCountYearStartsCrossed", kNoon, -400 * kDay, "2 yr. ago"}),
    [](const testing::TestParamInfo<RelativeTimeCase>& info) { return std::string(info.param.name); });

TEST(RelativeTime, CalendarDaysFollowTheDefaultTimeZone) {
  // 30 hours back from 03:00 UTC on 2 January: two midnights in UTC, one in New York (UTC-5).
  const double now = kNewYear2026 + kDay + 3 * kHour;
  // This is 21:00 UTC on 31 December. In New York the two times are 16:00 on 31 December and 22:00
  // on 1 January, with one midnight between them.
  const double updatedAt = now - 30 * kHour;
  {
    ICUDefaults defaults("en_US", "UTC");
    EXPECT_EQ(textFor(updatedAt, now), "2 days ago");
  }
  {
    // The first ICUDefaults has ended with its block, so the two settings never overlap.
    ICUDefaults defaults("en_US", "America/New_York");
    EXPECT_EQ(textFor(updatedAt, now), "1 day ago");
  }
}

TEST(RelativeTime, FollowsTheDefaultLocaleOfEachCall) {
  // One thread, the locale changing between calls: each locale reads in its own words, also when it
  // comes back after another.
  const std::vector<std::pair<const char*, std::string>> wordings{
      {"de_DE", "vor 15 Min."}, {"en_US", "15 min. ago"}, {"fr_FR", "il y a 15\xC2\xA0min"},
      {"de_DE", "vor 15 Min."}, {"en_US", "15 min. ago"},
  };
  // German and English come round twice, so a formatter kept from the previous locale would show
  // up as wrong words. The French text has a no-break space, written as its two UTF-8 bytes.
  for (const auto& [locale, expected] : wordings) {
    ICUDefaults defaults(locale, "UTC");
    EXPECT_EQ(textFor(kNoon - 15 * kMinute, kNoon), expected) << locale;
  }
}

TEST(RelativeTime, DatesBeyondTheCalendarGiveAnEmptyText) {
  ICUDefaults defaults("en_US", "UTC");
  // 1e300 is a finite double far outside the calendar's range; in both directions the result is an
  // empty string and not an error.
  EXPECT_EQ(textFor(1e300, kNoon), "");
  EXPECT_EQ(textFor(-1e300, kNoon), "");
}


struct NextChangeCase {
  const char* name;
  const char* zone;
  double now;
  double offset;  // updatedAt - now
};

void PrintTo(const NextChangeCase& c, std::ostream* out) { *out << c.name; }

class NextRelativeTimeChange : public testing::TestWithParam<NextChangeCase> {};

// Five changes in a row from each start: each found moment reads differently from the moment before
// it, and 20 ms earlier it still read as before, so no change lies between (a wording never comes back
// once it has changed: time runs one way through "in 2 min.", "now", "2 min. ago").
TEST_P(NextRelativeTimeChange, IsTheFirstMomentThatReadsDifferently) {
  const auto& c = GetParam();
  ICUDefaults defaults("en_US", c.zone);
  const double updatedAt = c.now + c.offset;
  double from = c.now;
  for (int step = 0; step < 5; ++step) {
    const auto change = nextRelativeTimeChange(foundation::Date{updatedAt}, foundation::Date{from});
    ASSERT_TRUE(change.has_value()) << "step " << step;
    const double at = change->secondsSinceReferenceDate;
    const std::string before = textFor(updatedAt, from);
    ASSERT_GT(at, from);
    EXPECT_NE(textFor(updatedAt, at), before) << "step " << step << " at +" << at - from << " s";
    EXPECT_EQ(textFor(updatedAt, std::max(from, at - 0.02)), before)
        << "step " << step << ": changed before +" << at - from << " s, reads " << textFor(updatedAt, at);
    from = at;
  }
}

// 2026-03-29 01:00 UTC: Berlin moves its clocks from 02:00 to 03:00, a day of 23 hours.
constexpr double kBerlinSpringForward = kNewYear2026 + 87 * kDay + kHour;

INSTANTIATE_TEST_SUITE_P(
    Units, NextRelativeTimeChange,
    testing::Values(NextChangeCase{"SecondsAgo", "UTC", kNoon, -20.3},
                    NextChangeCase{"InSecondsThroughNow", "UTC", kNoon, 2.2},
                    NextChangeCase{"SecondsIntoMinutes", "UTC", kNoon, -57.6},
                    NextChangeCase{"MinutesAgoAtTheHalfMinute", "UTC", kNoon, -15 * kMinute - 10},
                    NextChangeCase{"InMinutes", "UTC", kNoon, 3 * kMinute + 10},
                    NextChangeCase{"MinutesIntoHours", "UTC", kNoon, -59 * kMinute},
                    NextChangeCase{"InHoursIntoMinutes", "UTC", kNoon, kHour + 31 * kMinute},
                    NextChangeCase{"HoursAgo", "UTC", kNoon, -5 * kHour},
                    NextChangeCase{"HoursIntoDays", "UTC", kNewYear2026 + 30 * kMinute, -21 * kHour},
                    NextChangeCase{"DaysAgoAtMidnight", "UTC", kNoon, -3 * kDay},
                    NextChangeCase{"InDays", "UTC", kNoon, 2 * kDay + 3 * kHour},
                    NextChangeCase{"DaysIntoWeeks", "UTC", kNoon, -6 * kDay},
                    NextChangeCase{"WeeksIntoMonths", "UTC", kNoon, -25 * kDay},
                    NextChangeCase{"MonthsAgo", "UTC", kNoon, -70 * kDay},
                    NextChangeCase{"DaysInNewYork", "America/New_York", kNoon, -2 * kDay},
                    NextChangeCase{"HoursOverTheShortDay", "Europe/Berlin", kBerlinSpringForward - 2 * kHour, -20 * kHour},
                    NextChangeCase{"DaysOverTheShortDay", "Europe/Berlin", kBerlinSpringForward - 3 * kHour, -2 * kDay - 17 * kMinute}),
    [](const testing::TestParamInfo<NextChangeCase>& info) { return std::string(info.param.name); });

TEST(RelativeTime, NoNextChangeBeyondTheCalendar) {
  ICUDefaults defaults("en_US", "UTC");
  EXPECT_FALSE(nextRelativeTimeChange(foundation::Date{1e300}, foundation::Date{kNoon}).has_value());
  EXPECT_FALSE(nextRelativeTimeChange(foundation::Date{kNoon}, foundation::Date{std::nan("")}).has_value());
}


// A thread keeps the span of dates that read as the last one did: dates read in order, in reverse and
// each after a far one must all read alike, across days, weeks, months and years and a clock change.
TEST(RelativeTime, ReadsTheSameInAnyOrder) {
  ICUDefaults defaults("en_US", "Europe/Berlin");
  const double now = kBerlinSpringForward + 5 * kHour + 17;
  std::vector<double> dates;
  for (double offset = -420 * kDay; offset <= 420 * kDay; offset += 1.37 * kHour) dates.push_back(now + offset);
  std::vector<std::string> inOrder;
  for (double date : dates) inOrder.push_back(textFor(date, now));
  std::vector<std::string> reversed(dates.size());
  for (std::size_t i = dates.size(); i-- > 0;) reversed[i] = textFor(dates[i], now);
  std::vector<std::string> alone;
  for (double date : dates) {
    (void)textFor(now - 3 * 365 * kDay, now);  // another span in between
    alone.push_back(textFor(date, now));
  }
  for (std::size_t i = 0; i < dates.size(); ++i) {
    ASSERT_EQ(inOrder[i], alone[i]) << "at " << (dates[i] - now) / kDay << " days";
    ASSERT_EQ(reversed[i], alone[i]) << "at " << (dates[i] - now) / kDay << " days";
  }
  EXPECT_EQ(textFor(now - 3 * kDay - 6 * kHour, now), "3 days ago");
}

}  // namespace
}  // namespace brellan
