// Threads and the counting wake-up semaphore.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>

#include "platform/linux/posix/plat.h"

TEST(PlatSem, PostsAreCountedAndTimedWaitsExpire)
{
    plat_sem_t sem = plat_sem_create();
    ASSERT_NE(sem, nullptr);
    plat_sem_post(sem);
    plat_sem_post(sem);
    EXPECT_EQ(plat_sem_wait(sem, 1000), -1);
    EXPECT_EQ(plat_sem_wait(sem, 1000), -1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(plat_sem_wait(sem, 20), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    plat_sem_destroy(sem);
}

// The main loop's 20 ms senders need a full period on the pass after a time-out: a wait that
// ended a fraction of a millisecond early would skip them for a whole further wait.
TEST(PlatSem, TimedWaitNeverEndsBeforeItsTime)
{
    plat_sem_t sem = plat_sem_create();
    for (uint32_t ms : {1u, 2u, 3u, 7u, 13u, 20u, 20u, 20u, 20u}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(plat_sem_wait(sem, ms), 0);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms)) << ms << " ms";
    }
    plat_sem_destroy(sem);
}

TEST(PlatTime, MillisecondsLeftStopAtZeroAndAtTheLargestWait)
{
    const auto now = std::chrono::steady_clock::now();
    EXPECT_EQ(plat_ms_left(now - std::chrono::milliseconds(5)), 0);
    EXPECT_EQ(plat_ms_left(now), 0);
    EXPECT_EQ(plat_ms_left(now + std::chrono::hours(24 * 365 * 100)), INT_MAX);
}

TEST(PlatSem, CountStopsAtItsMaximum)
{
    plat_sem_t sem = plat_sem_create();
    for (int i = 0; i < PLAT_SEM_MAX + 10; ++i)
        plat_sem_post(sem);
    int taken = 0;
    while (plat_sem_wait(sem, 0) == -1)
        ++taken;
    EXPECT_EQ(taken, PLAT_SEM_MAX);
    plat_sem_destroy(sem);
}

TEST(PlatSem, NullSemaphoreSleepsAndIgnoresPosts)
{
    plat_sem_post(nullptr);
    EXPECT_EQ(plat_sem_wait(nullptr, 1), 0);
    EXPECT_EQ(plat_sem_fd(nullptr), -1);
}

namespace {
std::atomic<int> thread_ran{0};
int32_t thread_body(void *arg)
{
    thread_ran = *static_cast<int *>(arg);
    return 7;
}
} // namespace

TEST(PlatThread, RunsJoinsAndForgetsEndedThreads)
{
    int value = 42;
    plat_thread_t t = 0;
    ASSERT_EQ(plat_thread_create(&t, nullptr, thread_body, &value), 0);
    EXPECT_NE(t, 0u);
    EXPECT_EQ(plat_thread_join(t, nullptr), 0);
    EXPECT_EQ(thread_ran.load(), 42);
    EXPECT_EQ(plat_thread_join(t, nullptr), 0);  // already joined: returns at once
    EXPECT_EQ(plat_thread_join(0, nullptr), 0);
}
