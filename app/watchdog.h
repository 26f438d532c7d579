// The link watchdog: decides once a second whether the mixer is there. It keeps a trickle
// of reads going so the mixer always has something to answer, declares the link down when
// no read reply arrived for 5.1 s, shows the link state, and on the way up checks the
// device's identity and starts a full re-read one second later (unless a full read was asked
// for since the link was last down). The transports that can be reopened are reopened on the
// way down and, while the link stays down, every ten runs.
#pragma once

#include <cstdint>

#include "app/protocol/sync.h"

constexpr uint32_t APP_LINK_WATCHDOG_PERIOD_MS = 1000;
constexpr int32_t APP_RECONNECT_RUNS = 10;
constexpr uint32_t APP_SYNC_AFTER_CONNECT_MS = 1000;
// The keep-alive read and the status parameters (among them the lock state).
constexpr uint16_t APP_LINK_KEEPALIVE_ID = SYNC_KEEPALIVE_ID;
constexpr uint16_t APP_LINK_STATUS_FIRST = SYNC_STATUS_FIRST;
constexpr uint16_t APP_LINK_STATUS_LAST = SYNC_STATUS_LAST;

// What the watchdog keeps between its runs.
struct app_link_watchdog_state_t {
    uint8_t was_alive;           // app_link_alive as the previous run left it
    int32_t reconnect_countdown; // runs left until the next close-and-reopen while the link is down
    uint8_t synced_once;         // a full re-read after connecting was requested at least once
};

// One watchdog run (the 1000 ms timer's callback; user is not used).
void app_link_watchdog_cb(void *user);
// The full re-read one second after link-up (one-shot timer callback; user is not used); left
// out when a full read was asked for since the link was last down.
void app_sync_after_connect(void *user);
app_link_watchdog_state_t app_link_watchdog_state();
// Back to the state before the first run, for a core started afresh.
void app_link_watchdog_reset();
// Starts the 1000 ms watchdog timer; called once at the end of start-up.
void app_link_watchdog_start();
// The device list connected to the mixer at the link's target now. When no read reply has come
// from it by the first watchdog run APP_LINK_TIMEOUT_MS later, the user is told once
// (APP_NOTICE_NO_ANSWER); the link goes on asking, and comes up whenever the mixer answers.
// Another target, or none, before then forgets it.
void app_link_connect_watch();
