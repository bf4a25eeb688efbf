#include <gtest/gtest.h>

#include <ctime>

#include "platform/foundation/clock.h"

namespace brellan::foundation {
namespace {

TEST(DateTest, ArithmeticAndOrder) {
  const Date t{100.5};
  EXPECT_EQ(t + 1560, Date{1660.5});
  EXPECT_EQ(t - 60, Date{40.5});
  EXPECT_EQ((t + 900) - t, 900.0);
  EXPECT_LT(distantPast, Date{});
  EXPECT_EQ(distantPast.secondsSinceReferenceDate, -63114076800.0);
}

TEST(ClockTest, SystemClockCountsFromTheReferenceDate) {
  // The Unix time of 2001-01-01 00:00:00 UTC is 978307200; a second's slack covers the two readings.
  const double unixNow = static_cast<double>(std::time(nullptr));
  const double fromClock = SystemClock().now().secondsSinceReferenceDate;
  EXPECT_NEAR(fromClock, unixNow - 978307200.0, 2.0);
  EXPECT_EQ(FixedClock(Date{42}).now(), Date{42});
}

}  // namespace
}  // namespace brellan::foundation
