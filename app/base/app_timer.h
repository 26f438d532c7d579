// Main-thread timers of the core (the link watchdog, delayed calls); they run in the main-loop step.
#pragma once

#include <cstdint>

using app_timer_cb_t = void (*)(void *user);

constexpr int32_t APP_TIMER_MAX = 16;

// A timer that calls cb every period_ms (repeat) or once after period_ms; false when the table is full.
bool app_timer_start(app_timer_cb_t cb, void *user, uint32_t period_ms, bool repeat);
// Stops every timer with this callback and user pointer.
void app_timer_stop(app_timer_cb_t cb, void *user);
// Runs every timer that is due at the tick now.
void app_timers_run(uint32_t now);
// Milliseconds from the tick now until the next timer is due (0: one is due), UINT32_MAX when no
// timer runs.
uint32_t app_timers_due_in(uint32_t now);
// Removes all timers (tests).
void app_timers_clear();
