// Receive dispatcher: sync_step's order (extraction in both modes, the read and write
// edges, the senders), the keep-alive and the serial heartbeat answer, echoes, and the
// handling of each message type with its length and range checks.
#include <gtest/gtest.h>

#include <string>

#include "app/base/app_timer.h"
#include "app/base/crc16.h"
#include "app/model/chan_copier.h"
#include "app/model/model_events.h"
#include "app/model/sync_state.h"
#include "app/protocol/media.h"
#include "tests/core/sync_test_fixture.h"

using namespace sync_test;

namespace {

struct DispatchTest : sync_fixture {
    struct change_t {
        uint16_t id;
        uint16_t value;
        uint8_t pushed;
        bool operator==(const change_t &) const = default;
    };
    static inline std::vector<change_t> changes;
    static inline std::vector<std::pair<int32_t, std::string>> names_heard;

    void SetUp() override
    {
        sync_fixture::SetUp();
        changes.clear();
        names_heard.clear();
        const model_events_t events{
            .param_changed = [](uint16_t id, uint16_t value, uint8_t pushed) { changes.push_back({id, value, pushed}); },
            .scene_name_changed = [](int32_t scene, const char *name) { names_heard.emplace_back(scene, name); },
            .chan_name_changed = [](int32_t index, const char *name) { names_heard.emplace_back(index, name); },
        };
        model_events_install(&events);
    }
};

bytes heartbeat()
{
    return bytes(LINK_HEARTBEAT.begin(), LINK_HEARTBEAT.end());
}

TEST_F(DispatchTest, PushedValuesAreStoredEchoedAndShown)
{
    const bytes f = pairs_frame(MSG_PARAM_PUSH, {{100, 300}, {3412, 5}});
    receive(f);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], f);
    EXPECT_EQ(param_get(100), 300);
    EXPECT_EQ(param_get(3412), 5);
    EXPECT_EQ(changes, (std::vector<change_t>{{100, 300, 1}, {3412, 5, 1}}));
    EXPECT_EQ(app_link_alive, 0);  // only read replies are the link's sign of life
}

TEST_F(DispatchTest, PanelEventsAreEchoedByteForByte)
{
    const bytes f = pairs_frame(MSG_SURFACE_EVENT, {{1, 12}, {5, 1000}});
    receive(f);
    // The echo goes out before any frame that handling the events causes.
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0], f);
}

TEST_F(DispatchTest, ReadReplyIsTheSignOfLifeAndWakesTheLoopWhenNothingIsPending)
{
    param_request(100);
    sync_step();
    sent.clear();
    drain_wakes();
    receive(pairs_frame(MSG_PARAM_READ, {{100, 77}}));
    EXPECT_EQ(app_link_alive, 1);
    EXPECT_EQ(app_link_tick, now);
    EXPECT_EQ(param_get(100), 77);
    EXPECT_FALSE(sync_bit_test(sync_read_bits, 100));
    EXPECT_EQ(changes, (std::vector<change_t>{{100, 77, 0}}));
    EXPECT_TRUE(woken());

    // With a write, a scene call or a scene save pending, the loop is not woken.
    const std::vector<void (*)()> pending = {[] { param_store_pending(20, 1); }, [] { scene_call(2); },
                                             [] { scene_save(2); }};
    for (auto make_pending : pending) {
        sync_cancel_all();
        scene_call_num = scene_save_num = 0;
        make_pending();
        drain_wakes();
        receive(pairs_frame(MSG_PARAM_READ, {{11, 1}}));
        EXPECT_FALSE(woken());
    }
}

TEST_F(DispatchTest, HeartbeatIsAnsweredOnlyInSerialMode)
{
    struct row_t {
        link_mode_t mode;
        std::vector<bytes> expected_sent;
        bool wakes;
    };
    const row_t rows[] = {
        {LINK_MODE_SERIAL, {bytes(MSG_HEARTBEAT_REPLY.begin(), MSG_HEARTBEAT_REPLY.end())}, false},
        {LINK_MODE_UDP, {}, true},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.mode);
        link_mode = row.mode;
        sent.clear();
        app_link_alive = 0;
        drain_wakes();
        receive(heartbeat());
        EXPECT_EQ(sent, row.expected_sent);
        EXPECT_EQ(app_link_alive, 1);
        EXPECT_EQ(woken(), row.wakes);
    }
    // Another 7-byte read frame in serial mode is not answered.
    link_mode = LINK_MODE_SERIAL;
    sent.clear();
    receive(make_frame(MSG_PARAM_READ, {0x00, 0x01}));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(app_link_alive, 1);
}

TEST_F(DispatchTest, TwoFramesInOneChunkAreDispatchedInOrder)
{
    const bytes a = pairs_frame(MSG_PARAM_PUSH, {{200, 1}});
    const bytes b = pairs_frame(MSG_PARAM_PUSH, {{200, 2}});
    bytes chunk = a;
    chunk.insert(chunk.end(), b.begin(), b.end());
    receive(chunk);
    EXPECT_EQ(sent, (std::vector<bytes>{a, b}));
    EXPECT_EQ(param_get(200), 2);
    EXPECT_EQ(changes, (std::vector<change_t>{{200, 1, 1}, {200, 2, 1}}));
}

TEST_F(DispatchTest, ScanModeFindsFramesBehindABrokenOneAndOversizeFramesAreSkipped)
{
    const bytes good = pairs_frame(MSG_PARAM_PUSH, {{30, 9}});
    // The first 6 bytes of a 60-byte frame, then a good frame: only the scan finds it.
    bytes chunk = {0x80, 58, MSG_PARAM_PUSH, 1, 2, 3};
    chunk.insert(chunk.end(), good.begin(), good.end());
    receive(chunk);
    EXPECT_EQ(sent, (std::vector<bytes>{good}));
    EXPECT_EQ(ringbuf_count(sync_rx_ring.get()), 0);

    // A 257-byte frame does not fit frame_buf: removed, not dispatched, the next one is.
    bytes big(257, 0x11);
    big[0] = 0x80;
    big[1] = 0xFF;
    big[2] = MSG_PARAM_PUSH;
    const uint16_t crc = frame_crc16(big.data(), 255);
    big[255] = static_cast<uint8_t>(crc >> 8);
    big[256] = static_cast<uint8_t>(crc);
    chunk = big;
    chunk.insert(chunk.end(), good.begin(), good.end());
    sent.clear();
    receive(chunk);
    EXPECT_EQ(sent, (std::vector<bytes>{good}));
    EXPECT_EQ(param_get(0x1111), 0);
}

TEST_F(DispatchTest, ReadEdgeCallsReadFinishedOnceTheTableRunsEmpty)
{
    // The last batch of a full read.
    reply_read_done_reset();
    param_request_range(3410, 3412);
    sync_step();
    ASSERT_EQ(sent_of_type(MSG_PARAM_READ).size(), 1u);
    testing::internal::CaptureStdout();
    receive(pairs_frame(MSG_PARAM_READ, {{3410, 1}, {3411, 2}, {3412, 3}}));
    EXPECT_EQ(sync_read_any, 0);    // the reads' scan found the table empty
    EXPECT_EQ(reply_state().read_done, 1);  // the edge is seen in the pass that brought the values
    run();
    EXPECT_EQ(names_chan_read_any, 1);  // the end-of-read actions ask for the channel names
    run();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "read finished!\n");
}

// The copiers stay busy until the pass that finds no write pending, and only that edge frees them.
TEST_F(DispatchTest, WriteEdgeFreesTheCopiers)
{
    copy_busy = true;
    param_store_pending(10, 5);
    run();
    receive(pairs_frame(MSG_PARAM_WRITE, {{10, 5}}));
    EXPECT_TRUE(copy_busy);
    run();
    EXPECT_FALSE(copy_busy);
    copy_busy = true;
    run();
    EXPECT_TRUE(copy_busy);
    copy_busy = false;
}

TEST_F(DispatchTest, WriteAcknowledgementClearsOnlyAnEqualValue)
{
    param_store_pending(10, 5);
    run();
    param_store_pending(10, 6);  // changed again before the answer came
    sent.clear();
    receive(pairs_frame(MSG_PARAM_WRITE, {{10, 5}, {4000, 1}}));
    EXPECT_TRUE(sync_write_pending(10));
    // The pass that brought the answer sends the newer value (the second write started the tries over).
    ASSERT_EQ(sent_of_type(MSG_PARAM_WRITE).size(), 1u);
    EXPECT_EQ(frame_pairs(sent_of_type(MSG_PARAM_WRITE)[0]), (std::vector<pair_t>{{10, 6}}));
    receive(pairs_frame(MSG_PARAM_WRITE, {{10, 6}}));
    EXPECT_FALSE(sync_write_pending(10));
    EXPECT_EQ(sync_state_tries(sync_write_state[10]), 0);
}

TEST_F(DispatchTest, ReadReplyDoesNotOverwriteAPendingWrite)
{
    param_store_pending(10, 500);
    param_store_pending(60, 900);
    param_request(10);
    receive(pairs_frame(MSG_PARAM_READ, {{10, 7}, {60, 3}}));
    EXPECT_EQ(param_get(10), 500);
    EXPECT_EQ(param_get(60), 900);
    EXPECT_TRUE(sync_write_pending(10));
    EXPECT_FALSE(sync_bit_test(sync_read_bits, 10));
    // The page keeps showing the user's value, not the mixer's old one.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].id, 60);
    EXPECT_EQ(changes[0].value, 900);
    // A change pushed by the mixer is stored as usual.
    receive(pairs_frame(MSG_PARAM_PUSH, {{10, 8}}));
    EXPECT_EQ(param_get(10), 8);
}

TEST_F(DispatchTest, FrameOfAnUnknownTypeIsIgnored)
{
    param_request(10);
    const auto values = param_values;
    const auto reads = sync_read_bits;
    receive(pairs_frame(200, {{10, 7}}));
    receive(pairs_frame(38, {{10, 7}}));
    EXPECT_EQ(param_values, values);
    EXPECT_EQ(sync_read_bits, reads);
    EXPECT_TRUE(sent_of_type(200).empty());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(app_link_alive, 0);
}

TEST_F(DispatchTest, SceneNameReplies)
{
    sync_request_scene_names();
    receive(make_frame(MSG_SCENE_NAME_READ, {17, 'X'}));
    EXPECT_TRUE(names_heard.empty());
    EXPECT_EQ(names_scene_read_bits[0], 0xFFFFu);

    bytes payload = {5};
    payload.insert(payload.end(), 40, 'n');
    receive(make_frame(MSG_SCENE_NAME_READ, payload));
    const std::string expected(31, 'n');
    EXPECT_EQ(std::string(names_scene_get(5)), expected);
    EXPECT_EQ(names_heard, (std::vector<std::pair<int32_t, std::string>>{{5, expected}}));
    EXPECT_EQ(names_scene_read_bits[0], 0xFFFFu & ~(1u << 4));

    // An empty name (T = 6) empties the slot.
    receive(make_frame(MSG_SCENE_NAME_READ, {6}));
    EXPECT_STREQ(names_scene_get(6), "");
}

TEST_F(DispatchTest, ChannelNameReplies)
{
    sync_request_chan_names();
    receive(make_frame(MSG_CHAN_NAME_READ, {60, 'X'}));
    EXPECT_TRUE(names_heard.empty());
    receive(make_frame(MSG_CHAN_NAME_READ, {59, 'V', 'o', 'x'}));
    EXPECT_STREQ(names_chan_get(59), "Vox");
    EXPECT_EQ(names_heard, (std::vector<std::pair<int32_t, std::string>>{{59, "Vox"}}));
    EXPECT_EQ(names_chan_read_bits[1] & (1u << 27), 0u);
}

TEST_F(DispatchTest, NameAcknowledgementsOnlyInRange)
{
    for (int s = 1; s <= 16; ++s)
        names_scene_set(s, "S");
    for (int i = 0; i < 60; ++i)
        names_chan_set(i, "C");
    receive(make_frame(MSG_SCENE_NAME_WRITE, {19}));
    receive(make_frame(MSG_SCENE_NAME_WRITE, {0}));
    receive(make_frame(MSG_CHAN_NAME_WRITE, {63}));
    EXPECT_EQ(names_scene_write_bits[0], 0xFFFFu);
    EXPECT_EQ(names_chan_write_bits[1], 0x0FFFFFFFu);
    receive(make_frame(MSG_SCENE_NAME_WRITE, {3}));
    receive(make_frame(MSG_CHAN_NAME_WRITE, {40}));
    EXPECT_EQ(names_scene_write_bits[0], 0xFFFFu & ~(1u << 2));
    EXPECT_EQ(names_chan_write_bits[1], 0x0FFFFFFFu & ~(1u << 8));
}

TEST_F(DispatchTest, SceneCallAcknowledgement)
{
    scene_call(4);
    receive(make_frame(MSG_SCENE_CALL, {5}));
    EXPECT_EQ(scene_call_pending(), 4u);
    EXPECT_EQ(scene_call_ok, 0);

    sync_last_id_seen = 1;
    testing::internal::CaptureStdout();
    receive(make_frame(MSG_SCENE_CALL, {4}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "call scene 4 success!\n");
    EXPECT_EQ(scene_call_pending(), 0u);
    EXPECT_EQ(scene_call_ok, 1);
    EXPECT_EQ(sync_last_id_seen, 0);
    EXPECT_TRUE(sync_bit_test(sync_read_bits, 0));
    EXPECT_TRUE(sync_bit_test(sync_read_bits, 20));  // meters are allowed again

    // A frame for scene 0 while nothing is pending does nothing.
    scene_call_ok = 0;
    receive(make_frame(MSG_SCENE_CALL, {0}));
    EXPECT_EQ(scene_call_ok, 0);
}

TEST_F(DispatchTest, SceneSaveAcknowledgementDoesNotCompareTheScene)
{
    scene_save(4);
    testing::internal::CaptureStdout();
    receive(make_frame(MSG_SCENE_SAVE, {9}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "save scene success!\n");
    EXPECT_EQ(scene_save_pending(), 0u);
    EXPECT_EQ(scene_save_ok, 1);
}

TEST_F(DispatchTest, PanelUpdateEchoClearsMatchingFaderPositions)
{
    sync_fader_mark(3, 500);
    sync_fader_mark(4, 600);
    receive(pairs_frame(MSG_SURFACE_UPDATE, {{69, 500}, {70, 601}, {98, 1}}));
    EXPECT_EQ(sync_fader_bits, 1u << 4);
}

TEST_F(DispatchTest, SceneDataReadStoresOnlyTheValuesPresentUpToTheLastId)
{
    struct row_t {
        uint8_t count;
        uint16_t start;
        uint16_t asked_start;
        int values_in_frame;
        int expected_stored;
        bool flag;
    };
    const row_t rows[] = {
        {60, 3400, 3400, 60, 13, true},  // ids 3400..3412 only
        {60, 100, 100, 5, 5, true},      // only the values present
        {60, 101, 100, 60, 0, false},    // not the start asked for
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.start);
        scene_xfer_values.fill(0);
        scene_xfer_done = 0;
        scene_xfer_num = 3;
        scene_xfer_read_start = row.asked_start;
        bytes payload = {3, row.count, static_cast<uint8_t>(row.start >> 8), static_cast<uint8_t>(row.start)};
        for (int i = 0; i < row.values_in_frame; ++i) {
            payload.push_back(0);
            payload.push_back(static_cast<uint8_t>(i + 1));
        }
        receive(make_frame(MSG_XFER_DATA_READ, payload));
        int stored = 0;
        for (uint16_t v : scene_xfer_values)
            stored += v != 0;
        EXPECT_EQ(stored, row.expected_stored);
        EXPECT_EQ((scene_xfer_done & SCENE_XFER_DONE_DATA_READ) != 0, row.flag);
        if (row.expected_stored > 0) {
            EXPECT_EQ(scene_xfer_values[row.start], 1);
            EXPECT_EQ(scene_xfer_values[static_cast<size_t>(row.start + row.expected_stored - 1)],
                      row.expected_stored);
        }
    }
}

TEST_F(DispatchTest, SceneTransferAcknowledgementsMatchSceneAndKey)
{
    struct row_t {
        const char *what;
        uint8_t type;
        bytes payload;
        uint8_t flag;
    };
    scene_xfer_num = 3;
    scene_xfer_write_start = 120;
    scene_xfer_text_write_index = 7;
    const row_t rows[] = {
        {"data write", MSG_XFER_DATA_WRITE, {3, 0, 0, 120}, SCENE_XFER_DONE_DATA_WRITE},
        {"data write, other start", MSG_XFER_DATA_WRITE, {3, 0, 0, 121}, 0},
        {"commit", MSG_XFER_COMMIT, {3}, SCENE_XFER_DONE_COMMIT},
        {"commit, other scene", MSG_XFER_COMMIT, {4}, 0},
        {"text write", MSG_XFER_TEXT_WRITE, {3, 7}, SCENE_XFER_DONE_TEXT_WRITE},
        {"text write, other index", MSG_XFER_TEXT_WRITE, {3, 8}, 0},
        {"name write", MSG_XFER_NAME_WRITE, {3}, SCENE_XFER_DONE_NAME_WRITE},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        scene_xfer_done = 0;
        receive(make_frame(row.type, row.payload));
        EXPECT_EQ(scene_xfer_done, row.flag);
    }
}

TEST_F(DispatchTest, SceneTransferTextsAndNameAreCutTo31Bytes)
{
    scene_xfer_num = 2;
    scene_xfer_text_read_index = 59;
    bytes payload = {2, 59};
    payload.insert(payload.end(), 40, 't');
    receive(make_frame(MSG_XFER_TEXT_READ, payload));
    EXPECT_EQ(std::string(scene_xfer_texts[59].data()), std::string(31, 't'));
    EXPECT_TRUE(scene_xfer_done & SCENE_XFER_DONE_TEXT_READ);

    payload = {2};
    payload.insert(payload.end(), 60, 'm');
    receive(make_frame(MSG_XFER_NAME_READ, payload));
    EXPECT_EQ(std::string(scene_xfer_name.data()), std::string(31, 'm'));
    EXPECT_EQ(scene_xfer_name[31], 0);
    EXPECT_TRUE(scene_xfer_done & SCENE_XFER_DONE_NAME_READ);
}

TEST_F(DispatchTest, WifiNamesAreTakenWithinThePayload)
{
    static std::string names;
    static int32_t count;
    count = -1;
    const mixer_reports_t reports{.ssid_list = [](const char *n, int32_t length, int32_t c) {
        names.assign(n, static_cast<size_t>(length));
        count = c;
    }};
    mixer_reports_install(&reports);
    receive(make_frame(MSG_WIFI_SCAN, {2, 'a', 'b', 0, 'c', 'd'}));  // the last name without its 0
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, std::string("ab\0cd", 5));
}

TEST_F(DispatchTest, KeyValueTextEndsWhereTheChecksumBegan)
{
    static std::string device_name;
    device_name.clear();
    const mixer_reports_t reports{.device_name = [](const char *n) { device_name = n; }};
    mixer_reports_install(&reports);
    const std::string text = "DEVNAME=mixer1";
    receive(make_frame(MSG_KV_READ, bytes(text.begin(), text.end())));
    EXPECT_EQ(device_name, "mixer1");

    static std::vector<app_notice_t> notices;
    notices.clear();
    const app_notices_t told{.notice = [](app_notice_t what) { notices.push_back(what); }};
    app_notices_install(&told);
    const std::string reply = "ETH_IP=10.0.0.2";
    receive(make_frame(MSG_KV_WRITE, bytes(reply.begin(), reply.end())));
    EXPECT_EQ(notices, std::vector<app_notice_t>{APP_NOTICE_SETTINGS_SAVED});
}

TEST_F(DispatchTest, DeviceInfoNeedsTenBytes)
{
    static std::vector<app_notice_t> notices;
    notices.clear();
    const app_notices_t told{.notice = [](app_notice_t what) { notices.push_back(what); }};
    app_notices_install(&told);
    receive(make_frame(MSG_DEVICE_INFO, {0, 0xE0, 0x01, 0x24}));  // T = 9: ignored
    EXPECT_EQ(link_mode, LINK_MODE_UDP);
    receive(make_frame(MSG_DEVICE_INFO, {0, 0xE0, 0x01, 0x23, 0}));
    EXPECT_EQ(link_mode, LINK_MODE_UDP);
    EXPECT_TRUE(notices.empty());
    receive(make_frame(MSG_DEVICE_INFO, {0, 0xE0, 0x01, 0x24, 0}));
    EXPECT_EQ(link_mode, LINK_MODE_STOPPED);
    EXPECT_EQ(notices, std::vector<app_notice_t>{APP_NOTICE_OTHER_MODEL});
}

TEST_F(DispatchTest, NoBytesNoDispatchButTheSendersStillRun)
{
    param_store_pending(10, 1);
    run();
    EXPECT_EQ(sent_of_type(MSG_PARAM_WRITE).size(), 1u);
    EXPECT_EQ(app_link_alive, 0);
}

} // namespace

namespace {

std::vector<uint32_t> tick_waits;

// Runs app_tick with a wait that records its time and lets the tick move on by it.
struct MainLoopTest : DispatchTest {
    app_ui_t saved_ui{};
    uint8_t saved_ready = 0;

    void SetUp() override
    {
        DispatchTest::SetUp();
        app_timers_clear();
        tick_waits.clear();
        saved_ui = app_ui();
        saved_ready = app_ready;
        app_ui_t ui = saved_ui;
        ui.tick_wait = [](plat_sem_t, uint32_t ms) -> int32_t {
            tick_waits.push_back(ms);
            now += ms;
            return 0;
        };
        app_ui_install(&ui);
        app_ready = 1;
        // As the unit's first silence leaves it: nothing for a later silence to clear.
        media_state_get()->play_state = MEDIA_PLAY_IDLE;
    }
    void TearDown() override
    {
        app_ui_install(&saved_ui);
        app_ready = saved_ready;
        app_timers_clear();
        DispatchTest::TearDown();
    }
};

} // namespace

// A pass waits first, then runs the GUI's events and timers; a UI that installs no GUI pass
// leaves the wait alone, and nullptr brings back the core's own wait.
TEST_F(MainLoopTest, PassWaitsThenRunsTheGuiAndEmptySlotsAreSkipped)
{
    static std::vector<std::string> steps;
    steps.clear();
    const app_ui_t ui{
        .gui_timers = [] { steps.emplace_back("gui"); },
        .tick_wait = [](plat_sem_t, uint32_t) -> int32_t {
            steps.emplace_back("wait");
            return 0;
        },
    };
    app_ui_install(&ui);
    app_tick();
    EXPECT_EQ(steps, (std::vector<std::string>{"wait", "gui"}));

    const app_ui_t wait_only{.tick_wait = ui.tick_wait};
    app_ui_install(&wait_only);
    app_tick();
    EXPECT_EQ(steps, (std::vector<std::string>{"wait", "gui", "wait"}));

    app_ui_install(nullptr);
    EXPECT_EQ(app_ui().tick_wait, app_wait);
}

// While something is pending, the main loop's wait ends when the 20 ms senders are due, so
// neither a pass that came early (a wake-up) nor the time a pass takes stretches their period.
TEST_F(MainLoopTest, WaitEndsWhenTheTwentyMillisecondSendersAreDue)
{
    param_store_pending(10, 1);
    struct row_t {
        uint32_t before;  // time since the previous pass ended (a wake-up, or the pass's own work)
        uint32_t wait;
    };
    const row_t rows[] = {{0, 20}, {7, 13}, {3, 17}, {19, 1}, {20, 0}, {45, 0}};
    for (const row_t &r : rows) {
        now += r.before;
        const uint32_t last = sync_last_send_tick;
        app_tick();
        EXPECT_EQ(tick_waits.back(), r.wait) << r.before;
        EXPECT_EQ(sync_last_send_tick, now) << "the senders ran on the pass after the wait";
        EXPECT_GE(sync_last_send_tick - last, SYNC_SEND_PERIOD_MS);
    }
    EXPECT_NE(sync_write_any, 0) << "the write was still pending on every pass";
}

// With nothing pending the main loop sleeps until the next thing is due; anything marked for
// the senders, or an edge they have not seen yet, brings it back to their 20 ms grid.
TEST_F(MainLoopTest, WaitLastsUntilTheNextThingIsDue)
{
    struct row_t {
        const char *what;
        void (*set)();
        uint32_t wait;
    };
    const row_t rows[] = {
        {"nothing", [] {}, APP_IDLE_WAIT_MS},
        {"a core timer", [] { app_timer_start([](void *) {}, nullptr, 300, false); }, 300},
        {"a core timer that is due", [] { app_timer_start([](void *) {}, nullptr, 0, false); }, 0},
        {"the media unit's silence, with nothing it would clear", [] { media_state_get()->status_tick = now - MEDIA_SILENCE_MS + 250; },
         APP_IDLE_WAIT_MS},
        {"the media unit's silence ending a playback",
         [] {
             media_state_get()->status_tick = now - MEDIA_SILENCE_MS + 250;
             media_state_get()->play_state = MEDIA_PLAY_PLAYING;
         },
         251},
        {"the media unit's silence already over, its source not yet cleared",
         [] {
             media_state_get()->status_tick = now - MEDIA_SILENCE_MS - 10;
             media_state_get()->source = MEDIA_SOURCE_UDISK;
         },
         20},
        {"a media command's hold ending",
         [] {
             media_state_get()->cmd_hold = 1;
             media_state_get()->cmd_tick = now - MEDIA_CMD_HOLD_MS + 40;
         },
         40},
        {"list bytes of the media unit", [] { ringbuf_write(media_state_get()->list_ring.get(), bytes{1, 2}.data(), 2); }, 20},
        {"a write", [] { param_store_pending(10, 1); }, 20},
        {"a read", [] { param_request(5); }, 20},
        {"a motor fader", [] { sync_fader_mark(3, 100); }, 20},
        {"a scene call", [] { scene_call(3); }, 20},
        {"a scene save", [] { scene_save(4); }, 20},
        {"a scene name", [] { names_scene_set(2, "Show"); }, 20},
        {"the channel names", [] { sync_request_chan_names(); }, 20},
        // A pass saw the table marked, and it ran empty after it.
        {"the end of the reads, not yet seen",
         [] {
             param_request(100);
             sync_step();
             sync_cancel_all();
         },
         20},
        {"the end of the writes, not yet seen",
         [] {
             param_store_pending(10, 1);
             sync_step();
             sync_cancel_all();
         },
         20},
    };
    for (const row_t &r : rows) {
        r.set();
        app_tick();
        ASSERT_FALSE(tick_waits.empty()) << r.what;
        EXPECT_EQ(tick_waits.front(), r.wait) << r.what;
        TearDown();
        SetUp();
    }
}
