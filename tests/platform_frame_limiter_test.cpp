#include <gtest/gtest.h>

#include "engine/platform/window.h"

namespace hs {
namespace {

using Clock = FrameLimiter::Clock;
using std::chrono::milliseconds;

TEST(FrameLimiter, KeepsCadenceAndNeverBursts) {
    FrameLimiter limiter(50.0);  // 20 ms frames
    Clock::time_point t0{};
    EXPECT_EQ(limiter.SleepNeeded(t0), Clock::duration::zero());  // first frame: no wait
    limiter.Advance(t0);
    EXPECT_EQ(limiter.SleepNeeded(t0 + milliseconds(5)), milliseconds(15));
    EXPECT_EQ(limiter.SleepNeeded(t0 + milliseconds(25)), Clock::duration::zero());

    // Woke a little late: the next frame still lands on the 20 ms grid.
    limiter.Advance(t0 + milliseconds(21));
    EXPECT_EQ(limiter.SleepNeeded(t0 + milliseconds(30)), milliseconds(10));

    // A 100 ms hitch: the following frame waits a whole period instead of rushing.
    limiter.Advance(t0 + milliseconds(140));
    EXPECT_EQ(limiter.SleepNeeded(t0 + milliseconds(140)), milliseconds(20));
}

TEST(FrameLimiter, ZeroRateDisablesTheCap) {
    FrameLimiter limiter(0.0);
    limiter.Advance(Clock::time_point{});
    EXPECT_EQ(limiter.SleepNeeded(Clock::time_point{}), Clock::duration::zero());
    limiter.SetTargetFps(60.0);
    limiter.Advance(Clock::time_point{} + milliseconds(1));
    EXPECT_GT(limiter.SleepNeeded(Clock::time_point{} + milliseconds(1)), milliseconds(15));
}

}  // namespace
}  // namespace hs
