// Platform services shared by the core: threads, the counting wake-up semaphore,
// sleeping and the one millisecond tick of the whole program.
#pragma once

#include <chrono>
#include <cstdint>

using plat_thread_t = uint32_t;  // 0 means "no thread"
using plat_thread_fn_t = int32_t (*)(void *arg);

int32_t plat_thread_create(plat_thread_t *out, const void *attr, plat_thread_fn_t fn, void *arg);
int32_t plat_thread_join(plat_thread_t thread, void *ignored);

struct plat_sem;
using plat_sem_t = plat_sem *;

constexpr int32_t PLAT_SEM_MAX = 65536;

plat_sem_t plat_sem_create();
void plat_sem_destroy(plat_sem_t sem);
void plat_sem_post(plat_sem_t sem);
// -1 when a count was taken, 0 after the time-out or a failed wait. A time-out never comes
// before the ms have passed.
int32_t plat_sem_wait(plat_sem_t sem, uint32_t ms);
// The descriptor that becomes readable while the semaphore has a count (-1 for NULL).
int plat_sem_fd(plat_sem_t sem);

void plat_sleep_ms(uint32_t ms);

// The time from now to the deadline in whole milliseconds, rounded up, for a poll or timer that
// must not end before the deadline; 0 once the deadline has passed.
int plat_ms_left(std::chrono::steady_clock::time_point deadline);

// A request to end the program (Ctrl-C, SIGTERM). plat_quit_request may be called from a signal
// handler; the waits that can block for long watch plat_quit_fd, which becomes readable once the
// end was requested and stays so (-1 when no descriptor could be made).
void plat_quit_request();
bool plat_quit_requested();
int plat_quit_fd();

// Milliseconds since start, wrapping at 2^32. Tests may replace the source.
uint32_t plat_tick_ms();
void plat_tick_set_source(uint32_t (*source)());

// The same tick with the microseconds already gone by within its millisecond, for a schedule
// that must never run early by the part of a millisecond the tick drops (0 from a test source).
struct plat_tick_fine_t {
    uint32_t ms;
    uint32_t sub_us; // 0..999
};
plat_tick_fine_t plat_tick_fine();
// Tests may replace it too; that source then gives plat_tick_ms as well (nullptr: back to the
// millisecond source or the clock).
void plat_tick_set_fine_source(plat_tick_fine_t (*source)());
