// The one-shot timer to a wall-clock moment that the widget's redraws and `bar --follow` wait on.

#include "host/logic/wall_clock_timer.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "tests/support/main_loop.h"

namespace brellan::host {
namespace {

TEST(WallClockTimer, FiresAtItsOwnDeadlineAndNotBefore) {
  // Two timers armed together: the near one fires, the one an hour away has not. A deadline taken
  // from the wrong clock lies decades in the past, and both would fire at once.
  int near = 0;
  int far = 0;
  WallClockTimer nearTimer([&] { ++near; });
  WallClockTimer farTimer([&] { ++far; });
  farTimer.armAfter(3600);
  nearTimer.armAfter(0.05);
  ASSERT_TRUE(brellan::testing::runMainLoopUntil([&] { return near > 0; }));
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(near, 1) << "one-shot";
  EXPECT_EQ(far, 0) << "an hour away";
  // Armed again, it replaces the earlier deadline; disarmed, it does not fire.
  farTimer.armAfter(0.05);
  farTimer.disarm();
  nearTimer.armAfter(0.1);
  ASSERT_TRUE(brellan::testing::runMainLoopUntil([&] { return near > 1; }));
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(far, 0) << "disarmed";
}

}  // namespace
}  // namespace brellan::host
