// Sync engine: start-up, the retry rule of every sender (4 tries, 6 visits apart), the
// batch limits, the lock state first in reads, the 20 ms schedule, scene call and save,
// the name senders and the operations that mark or drop everything at once.
#include <gtest/gtest.h>

#include <string>

#include "app/base/idnames.h"
#include "app/model/model_events.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/protocol/reply.h"
#include "app/protocol/reply_state.h"
#include "tests/core/sync_test_fixture.h"

using namespace sync_test;

namespace {

struct SyncTest : sync_fixture {};

// The runs (1-based) in which a frame of the type went out, over `runs` runs.
std::vector<int> runs_with_frame(uint8_t type, int runs)
{
    std::vector<int> out;
    for (int r = 1; r <= runs; ++r) {
        sync_fixture::sent.clear();
        sync_fixture::run();
        if (!sync_fixture::sent_of_type(type).empty())
            out.push_back(r);
    }
    return out;
}

TEST_F(SyncTest, InitFillsDefaultsAndSceneNamesAndMarksNothing)
{
    param_values.fill(0xFFFF);
    names_scene_set(4, "Other");
    sync_init();
    std::vector<uint16_t> defaults(PARAM_COUNT);
    preset_build_defaults(defaults.data(), PARAM_COUNT);
    EXPECT_TRUE(std::equal(defaults.begin(), defaults.end(), param_values.begin()));
    for (int s = 1; s <= 16; ++s)
        EXPECT_EQ(std::string(names_scene_get(s)), "Scene" + std::to_string(s));
    EXPECT_STREQ(names_chan_get(0), "");
    ASSERT_TRUE(sync_rx_ring);
    EXPECT_EQ(sync_rx_ring->size, SYNC_RX_RING_SIZE);
    EXPECT_EQ(sync_rx_ring->overwrite, 0);
    EXPECT_EQ(names_scene_write_any, 0);
    for (int r = 0; r < 3; ++r)
        run();
    EXPECT_TRUE(sent.empty());
}

// Retry rule on every table that uses it: sent at visits 1, 7, 13, 19, then dropped. A read
// goes again when its answer is overdue by the line's retry time (here the quiet line's): on a
// line that answers nothing, its third try goes out when the probe of the line that went with
// the second timed out too, and the fourth a doubled retry time later.
TEST_F(SyncTest, UnansweredItemsAreSentFourTimesSixVisitsApart)
{
    struct row_t {
        const char *what;
        uint8_t type;
        void (*mark)();
        bool (*pending)();
        std::vector<int> runs;
    };
    const row_t rows[] = {
        {"write", MSG_PARAM_WRITE, [] { param_store_pending(100, 7); }, [] { return sync_write_pending(100); }, {1, 7, 13, 19}},
        {"read", MSG_PARAM_READ, [] { param_request(200); }, [] { return sync_bit_test(sync_read_bits, 200); }, {1, 7, 13, 25}},
        {"fader", MSG_SURFACE_UPDATE, [] { sync_fader_mark(3, 500); }, [] { return (sync_fader_bits & 8u) != 0; }, {1, 7, 13, 19}},
        {"scene name read", MSG_SCENE_NAME_READ, [] { names_scene_request(2); },
         [] { return (names_scene_read_bits[0] & 2u) != 0; }, {1, 7, 13, 19}},
        {"chan name write", MSG_CHAN_NAME_WRITE, [] { names_chan_set(7, "Kick"); },
         [] { return (names_chan_write_bits[0] & 0x80u) != 0; }, {1, 7, 13, 19}},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        line_measured();
        row.mark();
        EXPECT_EQ(runs_with_frame(row.type, 30), row.runs);
        EXPECT_FALSE(row.pending());
    }
}

TEST_F(SyncTest, WriteTriesLeaveAtLeastTheGapApartWhenReceivingTakesTime)
{
    // A pass every millisecond; the pass that sends the first try first handles a read reply
    // whose handling takes 10 ms. Each try leaves six send runs (120 ms) after the one before.
    static std::vector<uint32_t> write_ticks;
    write_ticks.clear();
    sync_link_send = [](const uint8_t *bytes, int32_t length) {
        if (length >= 5 && bytes[2] == MSG_PARAM_WRITE)
            write_ticks.push_back(now);
    };
    const model_events_t slow_page{.param_changed = [](uint16_t, uint16_t, uint8_t) { now += 10; }};
    model_events_install(&slow_page);
    param_store_pending(100, 7);
    sync_last_send_tick = now + 1 - SYNC_SEND_PERIOD_MS;  // the next pass runs the senders
    incoming = pairs_frame(MSG_PARAM_READ, {{1, 0}});
    for (int pass = 0; pass < 600; ++pass) {
        now += 1;
        sync_step();
    }
    ASSERT_EQ(write_ticks.size(), SYNC_TRIES);
    for (size_t i = 1; i < write_ticks.size(); ++i)
        EXPECT_GE(write_ticks[i] - write_ticks[i - 1], (SYNC_GAP + 1) * SYNC_SEND_PERIOD_MS) << "try " << i + 1;
}

TEST_F(SyncTest, WriteTriesLeaveAtLeastTheGapApartToTheMicrosecond)
{
    // A pass every 0.7 ms: the millisecond tick drops a different part of a millisecond at each
    // pass, yet each try leaves at least six whole periods (120 ms) after the one before.
    static uint64_t now_us;
    static std::vector<uint64_t> write_us;
    now_us = uint64_t{now} * 1000 + 900;
    write_us.clear();
    plat_tick_set_fine_source([] { return plat_tick_fine_t{static_cast<uint32_t>(now_us / 1000), static_cast<uint32_t>(now_us % 1000)}; });
    sync_link_send = [](const uint8_t *bytes, int32_t length) {
        if (length >= 5 && bytes[2] == MSG_PARAM_WRITE)
            write_us.push_back(now_us);
    };
    param_store_pending(100, 7);
    for (int pass = 0; pass < 1000; ++pass) {
        now_us += 700;
        sync_step();
    }
    plat_tick_set_fine_source(nullptr);
    ASSERT_EQ(write_us.size(), SYNC_TRIES);
    for (size_t i = 1; i < write_us.size(); ++i)
        EXPECT_GE(write_us[i] - write_us[i - 1], uint64_t{(SYNC_GAP + 1) * SYNC_SEND_PERIOD_MS} * 1000) << "try " << i + 1;
}

TEST_F(SyncTest, WriteFrameCarriesCurrentValueAndTwoWritesMakeOnePair)
{
    param_store_pending(300, 5);
    param_store_pending(300, 6);
    run();
    const std::vector<bytes> f = sent_of_type(MSG_PARAM_WRITE);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(frame_pairs(f[0]), (std::vector<pair_t>{{300, 6}}));

    // A change between two sends goes out with the retry, and the tries start over.
    param_store_pending(300, 9);
    sent.clear();
    run();
    ASSERT_EQ(sent_of_type(MSG_PARAM_WRITE).size(), 1u);
    EXPECT_EQ(frame_pairs(sent_of_type(MSG_PARAM_WRITE)[0]), (std::vector<pair_t>{{300, 9}}));
}

TEST_F(SyncTest, HundredWritesGoOutSixtyLowestFirst)
{
    for (int id = 3099; id >= 3000; --id)
        param_store_pending(static_cast<uint16_t>(id), static_cast<uint16_t>(id + 1));
    run();
    std::vector<bytes> f = sent_of_type(MSG_PARAM_WRITE);
    ASSERT_EQ(f.size(), 1u);
    std::vector<pair_t> pairs = frame_pairs(f[0]);
    ASSERT_EQ(pairs.size(), 60u);
    for (int i = 0; i < 60; ++i) {
        const auto id = static_cast<uint16_t>(3000 + i);
        EXPECT_EQ(pairs[static_cast<size_t>(i)], (pair_t{id, static_cast<uint16_t>(id + 1)}));
    }

    // The next runs only count the first 60 down; the other 40 wait.
    sent.clear();
    for (int r = 0; r < 5; ++r)
        run();
    EXPECT_TRUE(sent_of_type(MSG_PARAM_WRITE).empty());

    // Once the first 60 are acknowledged, the other 40 go out in the next run (the same pass).
    receive(pairs_frame(MSG_PARAM_WRITE, pairs));
    f = sent_of_type(MSG_PARAM_WRITE);
    ASSERT_EQ(f.size(), 1u);
    pairs = frame_pairs(f[0]);
    ASSERT_EQ(pairs.size(), 40u);
    EXPECT_EQ(pairs.front().id, 3060);
    EXPECT_EQ(pairs.back().id, 3099);
}

TEST_F(SyncTest, WriteTraceNamesEachPair)
{
    app_opt_print_writes = 1;
    param_store_pending(12, 0x1234);
    param_store_pending(13, 7);
    testing::internal::CaptureStdout();
    run();
    const std::string out = testing::internal::GetCapturedStdout();
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "##\n  %s(12) --> hex: 1234    dec: 4660\n  %s(13) --> hex: 0007    dec: 7\n", idnames_get(12),
                  idnames_get(13));
    EXPECT_EQ(out, expected);
}

// With the source tree's header, as the program finds it from any working directory, a write of
// CH1's level is traced by its name.
TEST_F(SyncTest, WriteTraceNamesChannelWordsByTheSourceTreeHeader)
{
    const char *header = app_idnames_path();
    ASSERT_NE(header, nullptr);
    idnames_load(header);
    app_opt_print_writes = 1;
    param_store_pending(param_id(CHAN_TYPE_INPUT, 0, PARAM_CODE_LEVEL), 1000);
    param_store_pending(param_id(CHAN_TYPE_BUS, 8, PARAM_CODE_ON), 1);
    testing::internal::CaptureStdout();
    run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "##\n  ID_CH1_LEVEL(76) --> hex: 03E8    dec: 1000\n  ID_LEFT_ON(2550) --> hex: 0001    dec: 1\n");
    testing::internal::CaptureStderr();
    idnames_load(""); // no names again for the other tests
    testing::internal::GetCapturedStderr();
}

TEST_F(SyncTest, FullReadStartsWithLockStateAndLeavesMetersOutWhileNotAllowed)
{
    struct row_t {
        uint8_t no_spectrum;
        uint32_t pending_call;
        std::vector<uint16_t> first_ids;
    };
    // The lock state, the keep-alive and the status reads, then the ids upwards.
    std::vector<uint16_t> first = {3085, 1};
    for (uint16_t id = 3073; id <= 3086; ++id)
        if (id != 3085)
            first.push_back(id);
    std::vector<uint16_t> with_meters = first;
    for (uint16_t id = 0; with_meters.size() < 60; ++id)
        if (id != 1)
            with_meters.push_back(id);
    std::vector<uint16_t> without_meters = first;
    without_meters.push_back(0);
    for (uint16_t id = 54; without_meters.size() < 60; ++id)
        without_meters.push_back(id);
    const row_t rows[] = {{0, 0, with_meters}, {1, 0, without_meters}, {0, 7, without_meters}};
    for (const row_t &row : rows) {
        SCOPED_TRACE(testing::Message() << "no_spectrum " << int(row.no_spectrum) << ", call " << row.pending_call);
        sync_cancel_all();
        line_measured();
        sync_read_state.fill(0);
        sent.clear();
        app_opt_no_spectrum = row.no_spectrum;
        scene_call_num = 0;
        if (row.pending_call)
            scene_call(row.pending_call);
        sync_request_all_values();
        sync_step();  // reads go out on every pass, not only every 20 ms
        std::vector<bytes> f = sent_of_type(MSG_PARAM_READ);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(frame_ids(f[0]), row.first_ids);
        // Nothing new while their answers are awaited (while the line's rate is not known the
        // window holds one frame); the same ids again once the retry time has passed, at the
        // sixth run.
        for (int r = 1; r <= 5; ++r)
            run();
        EXPECT_EQ(sent_of_type(MSG_PARAM_READ).size(), 1u);
        run();
        f = sent_of_type(MSG_PARAM_READ);
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(frame_ids(f[1]), row.first_ids);
    }
}

TEST_F(SyncTest, RequestAllValuesDropsWritesAndResetsTheReadLatch)
{
    param_store_pending(500, 1);
    reply_read_done_reset();
    sync_last_id_seen = 1;
    reply_read_finished();
    ASSERT_EQ(reply_state().read_done, 1);
    sync_request_all_values();
    EXPECT_FALSE(sync_write_pending(500));
    EXPECT_EQ(sync_last_id_seen, 0);
    EXPECT_EQ(reply_state().read_done, 0);
    EXPECT_TRUE(sync_bit_test(sync_read_bits, 0));
    EXPECT_TRUE(sync_bit_test(sync_read_bits, PARAM_ID_LAST));
    EXPECT_EQ(sync_read_any, 1);
}

TEST_F(SyncTest, RequestAllMarksValuesSceneNamesAndChannelNames)
{
    sync_request_all();
    EXPECT_EQ(sync_read_any, 1);
    EXPECT_EQ(names_scene_read_bits[0], 0xFFFFu);
    EXPECT_EQ(names_chan_read_bits[0], 0xFFFFFFFFu);
    EXPECT_EQ(names_chan_read_bits[1], 0x0FFFFFFFu);
}

TEST_F(SyncTest, TwentyMillisecondSchedule)
{
    param_store_pending(40, 1);
    param_request(41);
    now += 19;
    sync_step();
    EXPECT_EQ(sent_of_type(MSG_PARAM_READ).size(), 1u);  // reads on every pass
    EXPECT_TRUE(sent_of_type(MSG_PARAM_WRITE).empty());
    now += 1;
    sync_step();
    EXPECT_EQ(sent_of_type(MSG_PARAM_WRITE).size(), 1u);
    EXPECT_EQ(sync_last_send_tick, now);
    sync_fader_mark(0, 1);
    sync_step();  // same tick: no run of the 20 ms senders
    EXPECT_EQ(sent_of_type(MSG_SURFACE_UPDATE).size(), 0u);
    EXPECT_EQ(sent_of_type(MSG_PARAM_WRITE).size(), 1u);
}

TEST_F(SyncTest, SendersRunInTheirOrder)
{
    param_store_pending(10, 1);
    sync_fader_mark(0, 1);
    scene_call(2);
    scene_save(3);
    names_scene_request(1);
    names_scene_set(1, "A");
    names_chan_request(0);
    names_chan_set(0, "B");
    run();
    std::vector<uint8_t> types;
    for (const bytes &f : sent)
        types.push_back(f[2]);
    EXPECT_EQ(types, (std::vector<uint8_t>{MSG_PARAM_WRITE, MSG_SURFACE_UPDATE, MSG_SCENE_CALL, MSG_SCENE_SAVE,
                                           MSG_SCENE_NAME_READ, MSG_SCENE_NAME_WRITE, MSG_CHAN_NAME_READ,
                                           MSG_CHAN_NAME_WRITE}));
}

TEST_F(SyncTest, FaderPositionsGoOutAsPanelUpdatePairs)
{
    sync_fader_mark(3, 0x7FFF);
    sync_fader_mark(31, 100);
    run();
    const std::vector<bytes> f = sent_of_type(MSG_SURFACE_UPDATE);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(frame_pairs(f[0]), (std::vector<pair_t>{{69, 0x3FFF}, {97, 100}}));
}

TEST_F(SyncTest, SceneCallAndSaveSchedule)
{
    struct row_t {
        const char *what;
        uint8_t type;
        void (*start)(uint32_t);
        uint32_t (*pending)();
        uint8_t *ok;
    };
    const row_t rows[] = {
        {"call", MSG_SCENE_CALL, scene_call, scene_call_pending, &scene_call_ok},
        {"save", MSG_SCENE_SAVE, scene_save, scene_save_pending, &scene_save_ok},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        row.start(3);
        EXPECT_EQ(row.pending(), 3u);
        std::vector<int> runs;
        for (int r = 1; r <= 320; ++r) {
            sent.clear();
            run();
            const std::vector<bytes> f = sent_of_type(row.type);
            if (f.empty())
                continue;
            runs.push_back(r);
            EXPECT_EQ(frame_payload(f[0]), (bytes{3}));
        }
        EXPECT_EQ(runs, (std::vector<int>{1, 102, 203}));
        EXPECT_EQ(row.pending(), 0u);
        EXPECT_EQ(*row.ok, 0);
    }
}

// Once the program knows the mixer is locked (its lock state read as 1, or the lock screen up
// after the panel's lock key), a pending scene call or save sends no more tries, not even its
// first: it is dropped, told once as a notice and on the console.
TEST_F(SyncTest, SceneCallAndSaveStopOnceTheMixerIsKnownLocked)
{
    struct row_t {
        const char *what;
        uint8_t type;
        void (*start)(uint32_t);
        uint32_t (*pending)();
        app_notice_t notice;
        const char *line;
    };
    const row_t rows[] = {
        {"call", MSG_SCENE_CALL, scene_call, scene_call_pending, APP_NOTICE_SCENE_CALL_LOCKED,
         "call scene 3 stopped: the mixer is locked!\n"},
        {"save", MSG_SCENE_SAVE, scene_save, scene_save_pending, APP_NOTICE_SCENE_SAVE_LOCKED,
         "save scene 3 stopped: the mixer is locked!\n"},
    };
    struct lock_t {
        const char *what;
        void (*lock)();
    };
    static bool screen_locked = false;
    const lock_t locks[] = {
        {"the mixer's lock state", [] { reply_lock_state(1); }},
        {"the lock screen", [] { screen_locked = true; }},
    };
    static std::vector<app_notice_t> notices;
    const app_notices_t record{.notice = [](app_notice_t what) { notices.push_back(what); }};
    const panel_ui_t panel{.screen = [] { return panel_screen_t{.locked = screen_locked}; }};
    for (const lock_t &lock : locks) {
        for (const row_t &row : rows) {
            // Runs before the lock: none (before the first try), the first try, two tries.
            for (int before : {0, 1, SCENE_CMD_COUNTDOWN + 2}) {
                SCOPED_TRACE(std::string(row.what) + " locked by " + lock.what + " after " + std::to_string(before));
                core_reset();
                app_notices_install(&record);
                panel_ui_install(&panel);
                notices.clear();
                screen_locked = false;
                row.start(3);
                for (int r = 0; r < before; ++r)
                    run();
                sent.clear();
                lock.lock();
                testing::internal::CaptureStdout();
                for (int r = 0; r < 320; ++r)
                    run();
                const std::string console = testing::internal::GetCapturedStdout();
                EXPECT_TRUE(sent_of_type(row.type).empty());
                EXPECT_EQ(row.pending(), 0u);
                EXPECT_EQ(notices, std::vector<app_notice_t>{row.notice});
                EXPECT_NE(console.find(row.line), std::string::npos) << console;
            }
        }
    }
    core_reset();
}

TEST_F(SyncTest, SecondSaveWhilePendingIsIgnoredButACallReplacesTheCall)
{
    scene_save(2);
    scene_save(4);
    EXPECT_EQ(scene_save_pending(), 2u);
    scene_call(2);
    scene_call(5);
    EXPECT_EQ(scene_call_pending(), 5u);
    run();
    EXPECT_EQ(frame_payload(sent_of_type(MSG_SCENE_SAVE).at(0)), (bytes{2}));
    EXPECT_EQ(frame_payload(sent_of_type(MSG_SCENE_CALL).at(0)), (bytes{5}));
}

TEST_F(SyncTest, NameSendersSendOneFramePerRun)
{
    sync_request_chan_names();
    std::vector<uint8_t> indexes;
    for (int r = 1; r <= 7; ++r) {
        sent.clear();
        run();
        const std::vector<bytes> f = sent_of_type(MSG_CHAN_NAME_READ);
        ASSERT_EQ(f.size(), 1u) << "run " << r;
        indexes.push_back(frame_payload(f[0]).at(0));
    }
    // Each run sends the first due name; the first comes back at its 7th visit.
    EXPECT_EQ(indexes, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 0}));
}

TEST_F(SyncTest, NameWritesCarryTheNameCutTo31Bytes)
{
    const std::string long_name(40, 'x');
    names_scene_set(2, long_name.c_str());
    names_chan_set(9, "Vox");
    EXPECT_STREQ(names_scene_get(3), "Scene3");
    run();
    const std::vector<bytes> s = sent_of_type(MSG_SCENE_NAME_WRITE);
    ASSERT_EQ(s.size(), 1u);
    bytes expected = {2};
    expected.insert(expected.end(), 31, 'x');
    EXPECT_EQ(frame_payload(s[0]), expected);
    const std::vector<bytes> c = sent_of_type(MSG_CHAN_NAME_WRITE);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(frame_payload(c[0]), (bytes{9, 'V', 'o', 'x'}));
}

TEST_F(SyncTest, EmptyNameTablesClearTheirFlags)
{
    names_scene_read_any = 1;
    names_chan_write_any = 1;
    run();
    EXPECT_EQ(names_scene_read_any, 0);
    EXPECT_EQ(names_chan_write_any, 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(SyncTest, CancelAllLeavesFadersAndSceneCommands)
{
    param_store_pending(100, 1);
    param_request(200);
    names_scene_set(1, "A");
    sync_request_scene_names();
    sync_request_chan_names();
    names_chan_set(3, "C");
    sync_fader_mark(2, 10);
    scene_call(4);
    scene_save(6);
    sync_cancel_all();
    EXPECT_EQ(sync_read_any, 0);
    EXPECT_EQ(sync_write_any, 0);
    run();
    std::vector<uint8_t> types;
    for (const bytes &f : sent)
        types.push_back(f[2]);
    EXPECT_EQ(types, (std::vector<uint8_t>{MSG_SURFACE_UPDATE, MSG_SCENE_CALL, MSG_SCENE_SAVE}));
}

TEST_F(SyncTest, ReadTableRunsEmptyAfterTheLastTry)
{
    param_request(7);
    for (int r = 0; r < 40 && sync_bit_test(sync_read_bits, 7); ++r)
        run();
    EXPECT_FALSE(sync_bit_test(sync_read_bits, 7));
    EXPECT_EQ(sync_read_any, 1);  // cleared by the next scan that finds every word empty
    run();
    EXPECT_EQ(sync_read_any, 0);
}

TEST_F(SyncTest, ReadRetriesGoByTheClockNotByPasses)
{
    // Passes that come as fast as bytes arrive send a new read at once, but a read waiting for
    // its answer is asked again only when its retry time has passed.
    param_request(7);
    sync_step();
    ASSERT_EQ(sent_of_type(MSG_PARAM_READ).size(), 1u);
    // A thousand passes within 50 ms.
    for (int pass = 0; pass < 1000; ++pass) {
        now += pass % 20 == 0 ? 1 : 0;
        sync_step();
    }
    EXPECT_EQ(sent_of_type(MSG_PARAM_READ).size(), 1u);
    param_request(8);
    sync_step();
    ASSERT_EQ(sent_of_type(MSG_PARAM_READ).size(), 2u);
    EXPECT_EQ(frame_ids(sent_of_type(MSG_PARAM_READ).back()), (std::vector<uint16_t>{8}));
    // The first read's next try leaves five to six 20 ms runs after it.
    const uint32_t first = now - 50;
    while (sent_of_type(MSG_PARAM_READ).size() < 3 && now - first < 1000) {
        now += 1;
        sync_step();
    }
    ASSERT_EQ(sent_of_type(MSG_PARAM_READ).size(), 3u);
    // With it goes the keep-alive read that probes a line from which no answer came.
    EXPECT_EQ(frame_ids(sent_of_type(MSG_PARAM_READ).back()), (std::vector<uint16_t>{SYNC_KEEPALIVE_ID, 7}));
    EXPECT_GE(now - first, SYNC_GAP * SYNC_SEND_PERIOD_MS);
    EXPECT_LE(now - first, (SYNC_GAP + 1) * SYNC_SEND_PERIOD_MS);
}

} // namespace
