// Shared fixture of the sync-engine and dispatcher tests: an injected millisecond tick, a
// transport that records every frame the engine sends and hands in received bytes, and a
// clean store, pending tables, name stores and scene state for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/base/options.h"
#include "app/base/wake.h"
#include "app/model/names.h"
#include "app/model/param_store.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "app/protocol/link_events.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/notices.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/request.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_pace.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/util.h"
#include "app/watchdog.h"
#include "platform/linux/posix/plat.h"
#include "tests/support/core_reset.h"
#include "tests/support/frames.h"

namespace sync_test {

using bytes = frame_bytes_t;
using pair_t = frame_pair_t;

struct sync_fixture : ::testing::Test {
    static inline uint32_t now = 0;
    static inline std::vector<bytes> sent;
    static inline bytes incoming;
    // Byte streams the transport has begun.
    static inline uint32_t streams = 0;

    static uint32_t tick() { return now; }
    static void record(const uint8_t *b, int32_t n) { sent.emplace_back(b, b + n); }
    static int32_t inject(ringbuf_t *ring)
    {
        if (incoming.empty())
            return 0;
        const int32_t n = static_cast<int32_t>(incoming.size());
        ringbuf_write(ring, incoming.data(), n);
        incoming.clear();
        return n;
    }
    static uint32_t streams_begun() { return streams; }

    link_mode_t saved_mode = LINK_MODE_UDP;

    void SetUp() override
    {
        saved_mode = link_mode;
        link_mode = LINK_MODE_UDP;
        link_target_ip.store(0);
        now = 100000;
        sent.clear();
        incoming.clear();
        plat_tick_set_source(tick);
        sync_link_send = record;
        sync_link_poll = inject;
        sync_link_streams = streams_begun;
        app_opt_print_writes = 0;
        app_opt_no_spectrum = 0;
        app_opt_take_over_panel = 0;
        app_opt_heartbeat = 1;
        app_opt_no_online_lock = 0;
        app_opt_no_reconnect = 0;
        if (!app_wake_sem)
            app_wake_sem = plat_sem_create();
        drain_wakes();

        sync_init();
        core_reset();
        line_measured();
        scene_call_num = scene_save_num = 0;
        scene_call_tries = scene_call_countdown = scene_call_ok = 0;
        scene_save_tries = scene_save_countdown = scene_save_ok = 0;
        sync_last_send_tick = now;
        sync_last_send_sub_us = 0;
        sync_last_id_seen = 0;
        app_link_alive = 0;
        app_link_tick = 0;
        scene_xfer_num = 0;
        scene_xfer_read_start = scene_xfer_write_start = 0;
        scene_xfer_text_read_index = scene_xfer_text_write_index = 0;
        scene_xfer_done = 0;
        scene_xfer_values.fill(0);
        for (auto &t : scene_xfer_texts)
            t.fill(0);
        scene_xfer_name.fill(0);
    }

    void TearDown() override
    {
        plat_tick_set_source(nullptr);
        sync_link_send = link_send;
        sync_link_poll = link_poll;
        sync_link_streams = link_streams;
        core_reset();
        link_mode = saved_mode;
        app_opt_print_writes = 0;
        app_opt_no_spectrum = 0;
        app_opt_heartbeat = 1;
        app_opt_no_online_lock = 0;
        app_opt_no_reconnect = 0;
    }

    // A fresh line that has shown one quick round trip (a write answered at once): the retry time
    // is the quiet line's.
    static void line_measured()
    {
        sync_pace_reset();
        sync_pace_write_answered(now - 1, now, true);
    }

    // The link is up: a read reply came just now.
    static void link_up()
    {
        app_link_alive = 1;
        app_link_tick = now;
    }

    static void drain_wakes()
    {
        while (plat_sem_wait(app_wake_sem, 0) == -1) {
        }
    }
    static bool woken()
    {
        const bool w = plat_sem_wait(app_wake_sem, 0) == -1;
        drain_wakes();
        return w;
    }

    // One pass 20 ms after the previous: a run of the 20 ms senders.
    static void run()
    {
        now += SYNC_SEND_PERIOD_MS;
        sync_step();
    }
    // A pass that brings these bytes, 20 ms after the previous one.
    static void receive(const bytes &b)
    {
        incoming.insert(incoming.end(), b.begin(), b.end());
        run();
    }

    static std::vector<bytes> sent_of_type(uint8_t type)
    {
        std::vector<bytes> out;
        for (const bytes &f : sent)
            if (f.size() >= 5 && f[2] == type)
                out.push_back(f);
        return out;
    }
};

} // namespace sync_test
