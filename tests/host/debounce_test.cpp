#include "host/logic/debounce.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace brellan::host {
namespace {

// Events and the moments the host wakes up (it takes the reload whenever one is due), against the
// reloads that must come of them. Quiet window 0.125 s (binary fractions keep the sums exact).
struct Case {
  const char* name;
  std::vector<double> events;
  std::vector<double> reloads;
};

class DebounceReloads : public testing::TestWithParam<Case> {};

// Replays the events in time order, taking every reload at its deadline, as the host's timer does.
std::vector<double> replay(const std::vector<double>& events, double quiet) {
  Debounce debounce(quiet);
  std::vector<double> reloads;
  auto takeDueUpTo = [&](double until) {
    while (const auto due = debounce.deadline()) {
      if (*due > until) break;
      EXPECT_FALSE(debounce.takeIfDue(*due - 0.001)) << "never before its deadline";
      EXPECT_TRUE(debounce.takeIfDue(*due));
      reloads.push_back(*due);
    }
  };
  for (double event : events) {
    takeDueUpTo(event - 1e-9);
    debounce.noteEvent(event);
    takeDueUpTo(event);
  }
  takeDueUpTo(1e9);
  return reloads;
}

TEST_P(DebounceReloads, LeadingEdgeThenOneAtTheWindowsEnd) {
  const Case& c = GetParam();
  EXPECT_EQ(replay(c.events, 0.125), c.reloads);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DebounceReloads,
    testing::Values(Case{"noEvents", {}, {}},
                    // A single change is drawn at once, not after a quiet spell.
                    Case{"oneEventAtOnce", {1.0}, {1.0}},
                    Case{"twoApartEachAtOnce", {1.0, 2.0}, {1.0, 2.0}},
                    // A burst: the first at once, the rest gathered into one at the window's end.
                    Case{"burstLeadingAndTrailing", {1.0, 1.0625, 1.09375}, {1.0, 1.125}},
                    // A steady stream is drawn once per window, never held back for ever.
                    Case{"streamOncePerWindow",
                         {1.0, 1.0625, 1.125, 1.1875, 1.25, 1.3125, 1.375},
                         {1.0, 1.125, 1.25, 1.375}},
                    // A change just after the window closed is again drawn at once.
                    Case{"afterTheWindowAtOnce", {1.0, 1.25}, {1.0, 1.25}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Debounce, AReloadOfAnotherCauseOpensAWindow) {
  Debounce debounce(0.125);
  debounce.noteReload(1.0);  // a pin press's own request redrew at 1.0
  debounce.noteEvent(1.03125);  // the rename it made, seen a moment later
  ASSERT_TRUE(debounce.deadline().has_value());
  EXPECT_DOUBLE_EQ(*debounce.deadline(), 1.125);
  EXPECT_FALSE(debounce.takeIfDue(1.0625));
  EXPECT_TRUE(debounce.takeIfDue(1.125));
  EXPECT_FALSE(debounce.deadline().has_value()) << "the events are forgotten once taken";
  EXPECT_FALSE(debounce.takeIfDue(10));
}

}  // namespace
}  // namespace brellan::host
