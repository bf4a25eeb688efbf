#include "host/desktop/debounce.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace brellan::host {
namespace {

struct BurstCase {
  const char* name;
  std::vector<double> events;
  std::optional<double> deadline;
};

class DebounceBurst : public testing::TestWithParam<BurstCase> {};

// quiet 0.125 s, at most 0.5 s after the first event of a burst (binary fractions keep the sums exact).
TEST_P(DebounceBurst, FiresOnceAfterTheBurst) {
  const BurstCase& c = GetParam();
  Debounce debounce(0.125, 0.5);
  for (double event : c.events) debounce.noteEvent(event);
  ASSERT_EQ(debounce.deadline().has_value(), c.deadline.has_value());
  if (!c.deadline) return;
  EXPECT_DOUBLE_EQ(*debounce.deadline(), *c.deadline);
  EXPECT_FALSE(debounce.takeIfDue(*c.deadline - 0.01));
  EXPECT_TRUE(debounce.takeIfDue(*c.deadline));
  EXPECT_FALSE(debounce.deadline().has_value()) << "the burst is forgotten once taken";
  EXPECT_FALSE(debounce.takeIfDue(*c.deadline + 10));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DebounceBurst,
    testing::Values(BurstCase{"noEvents", {}, std::nullopt}, BurstCase{"oneEvent", {1.0}, 1.125},
                    BurstCase{"quickBurstWaitsForQuiet", {1.0, 1.0625, 1.125}, 1.25},
                    // A steady stream of writes must not hold the reload back for ever.
                    BurstCase{"endlessStreamCappedByMaxWait", {1.0, 1.0625, 1.125, 1.1875, 1.25, 1.3125, 1.375, 1.4375, 1.5, 1.5625}, 1.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Debounce, StartsAFreshBurstAfterTaking) {
  Debounce debounce(0.125, 0.5);
  debounce.noteEvent(1.0);
  ASSERT_TRUE(debounce.takeIfDue(1.125));
  debounce.noteEvent(5.0);
  EXPECT_DOUBLE_EQ(*debounce.deadline(), 5.125);
}

}  // namespace
}  // namespace brellan::host
