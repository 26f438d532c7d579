// A small fixed table of repeating and one-shot timers, polled by the main-loop step.
#include "app/base/app_timer.h"

#include <algorithm>
#include <array>

#include "platform/linux/posix/plat.h"

namespace {

struct app_timer_t {
    app_timer_cb_t cb = nullptr;
    void *user = nullptr;
    uint32_t period = 0;
    uint32_t due = 0;
    bool repeat = false;
};

std::array<app_timer_t, APP_TIMER_MAX> timers{};

} // namespace

bool app_timer_start(app_timer_cb_t cb, void *user, uint32_t period_ms, bool repeat)
{
    for (auto &t : timers) {
        if (!t.cb) {
            t = app_timer_t{cb, user, period_ms, plat_tick_ms() + period_ms, repeat};
            return true;
        }
    }
    return false;
}

void app_timer_stop(app_timer_cb_t cb, void *user)
{
    for (auto &t : timers)
        if (t.cb == cb && t.user == user)
            t = app_timer_t{};
}

void app_timers_run(uint32_t now)
{
    for (auto &t : timers) {
        if (!t.cb || static_cast<int32_t>(now - t.due) < 0)
            continue;
        app_timer_cb_t cb = t.cb;
        void *user = t.user;
        if (t.repeat) {
            // The next run keeps the period's grid, so a run made late by a slow loop pass
            // does not push every later run back; a timer a whole period behind starts anew.
            t.due += t.period;
            if (static_cast<int32_t>(now - t.due) >= 0)
                t.due = now + t.period;
        } else
            t = app_timer_t{};
        cb(user);
    }
}

uint32_t app_timers_due_in(uint32_t now)
{
    uint32_t due_in = UINT32_MAX;
    for (const auto &t : timers) {
        if (!t.cb)
            continue;
        const int32_t left = static_cast<int32_t>(t.due - now);
        due_in = std::min(due_in, left > 0 ? static_cast<uint32_t>(left) : 0u);
    }
    return due_in;
}

void app_timers_clear()
{
    timers.fill(app_timer_t{});
}
