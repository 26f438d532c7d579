// Link watchdog: keep-alive reads, the link timeout, the up and down edges and the
// periodic reopening of the local transports.
#include "app/watchdog.h"

#include "app/base/app_timer.h"
#include "app/base/options.h"
#include "app/model/param_store.h"
#include "app/protocol/link.h"
#include "app/protocol/link_events.h"
#include "app/protocol/notices.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/request.h"
#include "app/protocol/sync.h"
#include "platform/linux/posix/plat.h"

namespace {

// app_link_alive as the previous watchdog run left it.
uint8_t app_link_was_alive = 0;
// Watchdog runs left until the next close-and-reopen while the link is down.
int32_t app_reconnect_countdown = APP_RECONNECT_RUNS;
// A full re-read after connecting was requested at least once.
uint8_t app_synced_once = 0;

// The device list's last Connect, until its mixer answered or the user was told it did not.
struct app_connect_watch_t {
    bool watching;
    uint32_t ip;    // the target it chose
    uint32_t tick;  // when
};
app_connect_watch_t app_connect_watch{};

// TCP to the local engine and the empty transport are closed on a down edge and reopened.
bool app_link_reopens()
{
    return link_mode == LINK_MODE_TCP || link_mode == LINK_MODE_NONE;
}

// Tells the user once that the mixer chosen by the last Connect has not answered within the
// link's limit; a reply since then, or another target, ends the watch without a word.
void app_connect_watch_check()
{
    if (!app_connect_watch.watching)
        return;
    const bool answered =
        app_link_alive && static_cast<int32_t>(app_link_tick - app_connect_watch.tick) >= 0;
    if (answered || link_target_ip.load() != app_connect_watch.ip) {
        app_connect_watch.watching = false;
        return;
    }
    if (plat_tick_ms() - app_connect_watch.tick >= APP_LINK_TIMEOUT_MS) {
        app_connect_watch.watching = false;
        app_notices().notice(APP_NOTICE_NO_ANSWER);
    }
}

} // namespace

void app_link_watchdog_cb(void *)
{
    if (!app_opt_no_online_lock && !app_local_device && app_opt_heartbeat == 1)
        param_request(APP_LINK_KEEPALIVE_ID);
    if (!link_events().discovery_open() && app_opt_heartbeat == 1)
        param_request_range(APP_LINK_STATUS_FIRST, APP_LINK_STATUS_LAST);

    app_connect_watch_check();

    bool timed_out = false;
    if (app_link_alive && plat_tick_ms() - app_link_tick >= APP_LINK_TIMEOUT_MS) {
        app_link_alive = 0;
        timed_out = true;
    }

    if ((!app_link_alive && app_link_was_alive) || timed_out) {
        link_events().state_changed(0);
        reply_read_outdated();
        if (app_link_reopens()) {
            // The connection the engine no longer answers on is given up for a new one at once;
            // while that fails, the transport tries again on its own.
            link_close();
            link_open();
            app_reconnect_countdown = APP_RECONNECT_RUNS;
        }
    } else if (app_link_alive && !app_link_was_alive) {
        link_events().state_changed(1);
        req_device_info();
        req_kv_read("LAYER=");
        app_timer_start(app_sync_after_connect, nullptr, APP_SYNC_AFTER_CONNECT_MS, false);
    }
    app_link_was_alive = app_link_alive;

    if (!app_link_alive && app_link_reopens()) {
        if (app_reconnect_countdown == 0 || --app_reconnect_countdown == 0) {
            app_reconnect_countdown = APP_RECONNECT_RUNS;
            link_close();
            link_open();
        }
    }
}

void app_sync_after_connect(void *)
{
    if (app_opt_no_reconnect && app_synced_once)
        return;
    // A full read asked for since the link was last down (the one the device list's Connect or a
    // new TCP connection starts) is not started over, finished or not: one full read per link.
    if (!reply_state().read_asked)
        sync_request_all();
    app_synced_once = 1;
}

app_link_watchdog_state_t app_link_watchdog_state()
{
    return {app_link_was_alive, app_reconnect_countdown, app_synced_once};
}

void app_link_watchdog_reset()
{
    app_link_was_alive = 0;
    app_reconnect_countdown = APP_RECONNECT_RUNS;
    app_synced_once = 0;
    app_connect_watch = {};
}

void app_link_watchdog_start()
{
    app_timer_start(app_link_watchdog_cb, nullptr, APP_LINK_WATCHDOG_PERIOD_MS, true);
}

void app_link_connect_watch()
{
    app_connect_watch = {true, link_target_ip.load(), plat_tick_ms()};
}
