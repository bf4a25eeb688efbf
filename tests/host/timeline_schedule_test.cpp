#include "host/desktop/timeline_schedule.h"

#include <gtest/gtest.h>

#include <optional>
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

}  // namespace
}  // namespace brellan::host
