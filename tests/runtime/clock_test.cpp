/*
 * Checks that the simulated clock stands still until a delay moves it by exactly that amount, and
 * that it goes when its guard does.
 */
#include "runtime/clock.h"

#include <gtest/gtest.h>

TEST(Clock, FakeClockMovesOnlyWhenSleptOn) {
    rt::ScopedFakeClock fake;
    const double start = Timer();
    EXPECT_EQ(Timer(), start);
    Delay(2.0);
    EXPECT_DOUBLE_EQ(Timer() - start, 2.0);
    EXPECT_DOUBLE_EQ(fake->slept(), 2.0);
    Delay(-1.0);  // a negative delay waits nothing
    EXPECT_DOUBLE_EQ(Timer() - start, 2.0);
}

TEST(Clock, SystemClockIsRestoredAfterTheGuard) {
    { rt::ScopedFakeClock fake; }
    EXPECT_FALSE(rt::clock().isFake());
}
