#include "host/logic/timeline_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace brellan::host {
namespace {

// The provider's usual answer: entries at t and t + 1560, a reload at t + 900.
const TimelineSchedule usual{{1000, 2560}, 1900};

struct EntryCase {
  const char* name;
  TimelineSchedule schedule;
  double now;
  std::optional<std::size_t> expected;
};

class CurrentEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(CurrentEntry, IsTheLatestWhoseDateHasCome) {
  const EntryCase& c = GetParam();
  EXPECT_EQ(currentEntryIndex(c.schedule, c.now), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CurrentEntry,
    testing::Values(EntryCase{"exactlyAtFirst", usual, 1000, 0}, EntryCase{"betweenDates", usual, 2000, 0},
                    EntryCase{"exactlyAtSecond", usual, 2560, 1}, EntryCase{"afterLast", usual, 99999, 1},
                    EntryCase{"beforeAnyShowsFirst", usual, 10, 0},
                    EntryCase{"unsortedTakesLatestDue", {{3000, 1000, 2000}, std::nullopt}, 2500, 2},
                    EntryCase{"unsortedBeforeAnyTakesEarliest", {{3000, 1000, 2000}, std::nullopt}, 5, 1},
                    EntryCase{"noEntries", {{}, 1900}, 1000, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct WakeCase {
  const char* name;
  TimelineSchedule schedule;
  double now;
  std::optional<double> date;
  WakeReason reason;
};

class NextWake : public testing::TestWithParam<WakeCase> {};

TEST_P(NextWake, IsTheEarliestPendingChange) {
  const WakeCase& c = GetParam();
  const auto wake = nextWake(c.schedule, c.now);
  ASSERT_EQ(wake.has_value(), c.date.has_value());
  if (!wake) return;
  EXPECT_DOUBLE_EQ(wake->date, *c.date);
  EXPECT_EQ(wake->reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NextWake,
    testing::Values(
        // The reload comes before the second entry, so the out-of-date entry is normally never shown.
        WakeCase{"reloadBeforeSecondEntry", usual, 1000, 1900, WakeReason::reload},
        WakeCase{"secondEntryBeforeLateReload", {{1000, 2560}, 5000}, 1000, 2560, WakeReason::nextEntry},
        WakeCase{"tieGoesToReload", {{1000, 2560}, 2560}, 1000, 2560, WakeReason::reload},
        WakeCase{"pastReloadIsDueNow", {{1000, 2560}, 1900}, 2000, 2000, WakeReason::reload},
        WakeCase{"lastEntryShownNoReload", {{1000, 2560}, std::nullopt}, 3000, std::nullopt, WakeReason::reload},
        WakeCase{"entryAtNowIsNotPending", {{1000}, std::nullopt}, 1000, std::nullopt, WakeReason::reload},
        WakeCase{"futureFirstEntry", {{1000, 2560}, std::nullopt}, 500, 1000, WakeReason::nextEntry}),
    [](const auto& info) { return std::string(info.param.name); });

// A wording like the row's relative time, for a session updated at 0: whole seconds for the first
// minute, then minutes rounded to the nearest, then hours rounded to the nearest.
std::string wordingAt(double now) {
  const auto seconds = static_cast<long>(std::floor(now));
  if (seconds < 60) return std::to_string(seconds) + " sec. ago";
  if (seconds < 3570) return std::to_string((seconds + 30) / 60) + " min. ago";
  return std::to_string((seconds + 1800) / 3600) + " hr. ago";
}

struct WordingCase {
  const char* name;
  TextsAt texts;
  double shownAt;
  double until;
  std::optional<double> expected;  // the first moment the wording differs from the one shown; the wake is
                                   // at most `precision` later
};

class WordingChange : public testing::TestWithParam<WordingCase> {};

constexpr double gap = 15;
constexpr double precision = 0.5;

TEST_P(WordingChange, WakesOnceTheTextWouldReadDifferentlyAndNoMoreThanOncePer15Seconds) {
  const WordingCase& c = GetParam();
  const auto wake = nextWordingChange(c.texts, c.shownAt, c.until, gap, precision);
  ASSERT_EQ(wake.has_value(), c.expected.has_value()) << (wake ? *wake : -1);
  if (!wake) return;
  EXPECT_GE(*wake, *c.expected);
  EXPECT_LE(*wake, *c.expected + precision);
  EXPECT_NE(c.texts(*wake), c.texts(c.shownAt)) << "every wake changes the picture";
  EXPECT_GE(*wake, c.shownAt + gap);
}

const TextsAt fixedTexts = [](double) { return std::string("Fix dark mode colours 5 min. ago"); };

INSTANTIATE_TEST_SUITE_P(
    Table, WordingChange,
    testing::Values(
        // Seconds change every second: coalesced to one redraw 15 s after the last.
        WordingCase{"secondsCoalesced", wordingAt, 20, 900, 35},
        WordingCase{"intoMinutes", wordingAt, 50, 900, 65},
        // "2 min. ago" from 90 s on, "3 min. ago" from 150 s on.
        WordingCase{"nextMinute", wordingAt, 100, 1000, 150},
        WordingCase{"minuteBoundaryFarOff", wordingAt, 151, 1000, 210},
        // An hour-old session reads "1 hr. ago" until 5400 s: no wake before the policy's reload.
        WordingCase{"hourOldUntilReload", wordingAt, 3600, 4500, std::nullopt},
        WordingCase{"hourOldWithoutReload", wordingAt, 3600, 1e9, 5400},
        WordingCase{"untilBeforeTheGap", wordingAt, 20, 30, std::nullopt},
        WordingCase{"changeExactlyAtUntil", wordingAt, 100, 150, 150},
        WordingCase{"textsWithoutTimes", fixedTexts, 100, 1e9, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct RelativeChangesCase {
  const char* name;
  std::vector<std::optional<double>> changes;  // each shown relative time's next change of wording
  double until;
  std::optional<double> expected;
};

class RelativeChanges : public testing::TestWithParam<RelativeChangesCase> {};

// Shown at 100: the earliest change wins, never sooner than 15 s after the frame, none past `until`.
TEST_P(RelativeChanges, TheEarliestNoSoonerThanTheGap) {
  const RelativeChangesCase& c = GetParam();
  EXPECT_EQ(firstRelativeChange(c.changes, 100, c.until, gap), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RelativeChanges,
    testing::Values(RelativeChangesCase{"noRelativeTimes", {}, 1e9, std::nullopt},
                    RelativeChangesCase{"noneChanges", {std::nullopt, std::nullopt}, 1e9, std::nullopt},
                    RelativeChangesCase{"earliestOfThem", {400, 150, std::nullopt, 900}, 1e9, 150},
                    // Seconds change every second: the wake comes at the gap's end.
                    RelativeChangesCase{"withinTheGap", {101, 400}, 1e9, 115},
                    RelativeChangesCase{"pastUntil", {400}, 300, std::nullopt},
                    RelativeChangesCase{"exactlyAtUntil", {300}, 300, 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EarlierWake, TheWordingOnlyWhenItComesFirst) {
  const Wake reload{1900, WakeReason::reload};
  EXPECT_EQ(earlierWake(reload, 1500)->reason, WakeReason::wording);
  EXPECT_EQ(earlierWake(reload, 1900)->reason, WakeReason::reload) << "a reload at the same moment redraws anyway";
  EXPECT_EQ(earlierWake(reload, std::nullopt)->reason, WakeReason::reload);
  EXPECT_DOUBLE_EQ(earlierWake(std::nullopt, 1500)->date, 1500);
  EXPECT_FALSE(earlierWake(std::nullopt, std::nullopt).has_value());
}

}  // namespace
}  // namespace brellan::host
