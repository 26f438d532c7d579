// Core timers: repeating and one-shot timers driven by the tick given to the run.
#include <gtest/gtest.h>

#include "app/base/app_timer.h"
#include "platform/linux/posix/plat.h"

namespace {

// Checks when timer callbacks run, with two clocks in play. The tick source, fake_now, gives the
// moment a timer is started, while the argument of app_timers_run gives the moment it is checked.
// Starting at 1000 with a period of 1000 therefore means the first call is due at 2000. The timer
// table is shared by the tests, so it is cleared before and after each of them.
uint32_t fake_now = 0;
uint32_t fake_tick()
{
    return fake_now;
}

struct AppTimer : ::testing::Test {
    void SetUp() override
    {
        fake_now = 1000;
        plat_tick_set_source(fake_tick);
        app_timers_clear();
    }
    void TearDown() override
    {
        app_timers_clear();
        plat_tick_set_source(nullptr);
    }
};

void count_call(void *user)
{
    ++*static_cast<int *>(user);
}

} // namespace

TEST_F(AppTimer, RepeatingTimerRunsOncePerPeriod)
{
    int calls = 0;
    ASSERT_TRUE(app_timer_start(count_call, &calls, 1000, true));
    app_timers_run(1999);
    EXPECT_EQ(calls, 0);
    app_timers_run(2000);
    EXPECT_EQ(calls, 1);
    app_timers_run(2500);
    EXPECT_EQ(calls, 1);
    app_timers_run(3000);
    EXPECT_EQ(calls, 2);
    app_timer_stop(count_call, &calls);
    app_timers_run(10000);
    EXPECT_EQ(calls, 2);
}

TEST_F(AppTimer, LateRunsKeepThePeriodsGrid)
{
    int calls = 0;
    app_timer_start(count_call, &calls, 1000, true);
    app_timers_run(2015);  // 15 ms late
    EXPECT_EQ(calls, 1);
    app_timers_run(2999);
    EXPECT_EQ(calls, 1);
    app_timers_run(3000);  // still due on the grid, not at 3015
    EXPECT_EQ(calls, 2);
    // The call due at 4000 is 2500 late. Missed periods are not made up: one call is made and the
    // next is due at 6500 + 1000 = 7500.
    app_timers_run(6500);  // more than a period behind: one run, then a new grid
    EXPECT_EQ(calls, 3);
    app_timers_run(7499);
    EXPECT_EQ(calls, 3);
    app_timers_run(7500);
    EXPECT_EQ(calls, 4);
}

TEST_F(AppTimer, OneShotRunsOnceAndFreesItsSlot)
{
    int calls = 0;
    for (int i = 0; i < APP_TIMER_MAX; ++i)
        ASSERT_TRUE(app_timer_start(count_call, &calls, 100, false));
    // The same callback and argument may be started repeatedly, each start taking its own slot, so
    // the refusal here comes from the full table.
    EXPECT_FALSE(app_timer_start(count_call, &calls, 100, false));
    app_timers_run(1100);
    EXPECT_EQ(calls, APP_TIMER_MAX);
    app_timers_run(5000);
    EXPECT_EQ(calls, APP_TIMER_MAX);
    EXPECT_TRUE(app_timer_start(count_call, &calls, 100, false));
}

TEST_F(AppTimer, TickWrapAroundKeepsTheSchedule)
{
    fake_now = 0xFFFFFF00u;
    int calls = 0;
    app_timer_start(count_call, &calls, 0x200, true);
    // The due tick is 0xFFFFFF00 + 0x200, which wraps to 0x100. This run is numerically larger but
    // earlier, so ticks have to be compared by their wrapped difference.
    app_timers_run(0xFFFFFFF0u);
    EXPECT_EQ(calls, 0);
    app_timers_run(0x100u);
    EXPECT_EQ(calls, 1);
}
