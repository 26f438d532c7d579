// The line's pace: the retry time comes from round trips of answers asked once, the window from
// the rate at which a busy line delivers; a read is asked again only when its answer is overdue
// by these. So a slow line is read once without a second ask, a busy mixer's late answers are
// taken, ids the mixer never answers hold back neither the other ids nor the link watchdog's
// status reads, and a fast line keeps one full frame per 60 values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "app/base/app_timer.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/sync_followup.h"
#include "app/protocol/sync_pace.h"
#include "app/watchdog.h"
#include "tests/core/scripted_mixer.h"
#include "tests/core/sync_test_fixture.h"

using namespace sync_test;

namespace {

struct SyncPaceTest : sync_fixture {
    void TearDown() override
    {
        app_timers_clear();
        sync_fixture::TearDown();
    }
};

// A value the store does not hold yet, before a full read.
constexpr uint16_t NOT_READ = 0xDEAD;

// Whether every value but those of the ids left out has been read into the store.
template <typename Left>
bool others_read(Left left_out)
{
    for (int32_t id = 0; id <= PARAM_ID_LAST; ++id)
        if (param_values[static_cast<size_t>(id)] == NOT_READ && !left_out(static_cast<uint16_t>(id)))
            return false;
    return true;
}

// Reply bytes of a full read in full frames: the line's own time for it is these at its rate.
constexpr double FULL_READ_REPLY_BYTES = PARAM_COUNT * SYNC_PACE_VALUE_BYTES +
                                         ((PARAM_COUNT + SYNC_BATCH - 1) / SYNC_BATCH) * SYNC_PACE_HEADER_BYTES;

// One read frame of the ids, sent through the pacing at the tick now (the window taking it).
void send_read(std::vector<uint16_t> ids)
{
    sync_pace_batch_t batch;
    sync_pace_batch_start(batch, sync_fixture::now, 0);
    for (uint16_t id : ids)
        sync_pace_batch_take(batch, id, true);
    sync_pace_batch_flush(batch);
}

// The mixer's reply to a read of the ids, ms after the tick now.
void answer(std::vector<uint16_t> ids, uint32_t ms)
{
    sync_fixture::now += ms;
    for (uint16_t id : ids)
        sync_pace_answered(id, sync_fixture::now);
    sync_pace_reply_done(sync_fixture::now);
}

void expire_after(uint32_t ms)
{
    sync_fixture::now += ms;
    sync_pace_expire(sync_fixture::now, nullptr);
}

// The next frame, which probes the line as the pacing asks, goes unanswered for ms.
void probe_unanswered(uint32_t ms)
{
    ASSERT_TRUE(sync_pace_probe_wanted());
    send_read({SYNC_KEEPALIVE_ID});
    EXPECT_FALSE(sync_pace_probe_wanted());
    expire_after(ms);
}

TEST_F(SyncPaceTest, RetryTimeFollowsTheLineAsAReliableTransportKeepsIt)
{
    struct row_t {
        const char *what;
        std::function<void()> line;
        uint32_t rto;
    };
    const row_t rows[] = {
        {"nothing measured: one second", [] {}, SYNC_RTO_INITIAL_MS},
        {"a fast line: never sooner than the quiet line's",
         [] {
             for (uint16_t id : {10, 11, 12, 13}) {
                 send_read({id});
                 answer({id}, 2);
             }
         },
         SYNC_RTO_MIN_MS},
        // First sample r: smoothed r, variation r/2, retry time r + 4 r/2.
        {"one answer 100 ms later", [] { send_read({10}); answer({10}, 100); }, 300},
        // Then 1/8 of each new sample, 1/4 of its distance for the variation.
        {"steady 200 ms",
         [] {
             for (uint16_t id : {10, 11}) {
                 send_read({id});
                 answer({id}, 200);
             }
         },
         200 + static_cast<uint32_t>(std::ceil(4 * 0.75 * 100))},
        {"at most the longest", [] { send_read({10}); answer({10}, 2500); }, SYNC_RTO_MAX_MS},
        {"an answer later than the retry time is a sample like any other",
         [] {
             send_read({10});
             answer({10}, 100);  // 300 ms
             send_read({11});
             expire_after(400);  // timed out
             answer({11}, 100);  // asked once: a round trip of 500 ms
         },
         static_cast<uint32_t>(std::ceil(100 + 0.125 * 400 + 4 * (50 + 0.25 * (400 - 50))))},
        {"frames that time out ask for a probe; a probe that times out doubles it, once",
         [] {
             send_read({10});
             answer({10}, 100);  // 300 ms
             send_read({11});
             send_read({12});
             expire_after(300);
             EXPECT_EQ(sync_pace_rto(), 300u);
             probe_unanswered(300);
         },
         600},
        {"a probe sent after the doubling that times out doubles it again",
         [] {
             send_read({10});
             answer({10}, 100);
             send_read({11});
             expire_after(300);
             probe_unanswered(300);  // 600 ms
             probe_unanswered(600);  // 1200 ms
         },
         1200},
        {"after two doublings the next sample starts afresh",
         [] {
             send_read({10});
             answer({10}, 100);
             send_read({11});
             expire_after(300);
             probe_unanswered(300);
             probe_unanswered(600);
             send_read({12});
             answer({12}, 40);
         },
         SYNC_RTO_MIN_MS},
        {"an answer of an id asked twice gives no sample",
         [] {
             send_read({10});
             expire_after(SYNC_RTO_INITIAL_MS);
             probe_unanswered(SYNC_RTO_INITIAL_MS);  // 2 s
             send_read({10});
             answer({10}, 5);
         },
         2 * SYNC_RTO_INITIAL_MS},
        {"a frame left unanswered while a later one was answered backs off nothing",
         [] {
             send_read({10});
             answer({10}, 100);  // 300 ms
             send_read({11});    // the mixer leaves it out, or the line loses its answer
             sync_fixture::now += 10;
             send_read({12});
             answer({12}, 100);
             expire_after(300);
         },
         static_cast<uint32_t>(std::ceil(100 + 4 * (50 + 0.25 * (0 - 50))))},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_pace_reset();
        row.line();
        EXPECT_EQ(sync_pace_rto(), row.rto);
    }
}

TEST_F(SyncPaceTest, WindowGrowsWhileFramesAreAnsweredAndHalvesWhenTheLineFallsQuiet)
{
    auto ids_from = [](int32_t first) {
        std::vector<uint16_t> ids;
        for (int32_t id = first; id < first + SYNC_BATCH; ++id)
            ids.push_back(static_cast<uint16_t>(id));
        return ids;
    };
    sync_pace_reset();
    // One frame before anything is known.
    EXPECT_EQ(sync_pace_report().window, SYNC_PACE_FRAME_BYTES);
    // Doubling each round trip while frames are answered, up to four frames on their way.
    int32_t in_flight_most = 0;
    for (int32_t round = 0; round < 4; ++round) {
        const int32_t frames = sync_pace_report().window / SYNC_PACE_FRAME_BYTES;
        std::vector<std::vector<uint16_t>> asked;
        for (int32_t f = 0; f < frames; ++f) {
            asked.push_back(ids_from(1000 + SYNC_BATCH * (round * 4 + f)));
            send_read(asked.back());
        }
        in_flight_most = std::max(in_flight_most, sync_pace_report().in_flight);
        for (const auto &ids : asked)
            answer(ids, 1);
    }
    EXPECT_EQ(sync_pace_report().window, SYNC_PACE_WINDOW_MAX);
    EXPECT_EQ(in_flight_most, SYNC_PACE_WINDOW_MAX);
    // Four frames time out together: the window stays until a probe times out too; then it halves,
    // once for the frames that were on their way together.
    for (int32_t f = 0; f < 4; ++f)
        send_read(ids_from(2000 + SYNC_BATCH * f));
    expire_after(SYNC_RTO_MAX_MS);
    EXPECT_EQ(sync_pace_report().window, SYNC_PACE_WINDOW_MAX);
    EXPECT_EQ(sync_pace_report().in_flight, 0);
    probe_unanswered(SYNC_RTO_MAX_MS);
    EXPECT_EQ(sync_pace_report().window, SYNC_PACE_WINDOW_MAX / 2);
    // Halved again for each probe sent after that, never below one frame.
    for (int k = 0; k < 3; ++k)
        probe_unanswered(SYNC_RTO_MAX_MS);
    EXPECT_EQ(sync_pace_report().window, SYNC_PACE_WINDOW_MIN);
    // Ids the mixer left out of an answered frame cost nothing when asked again.
    sync_pace_reset();
    std::vector<uint16_t> ids = ids_from(100);
    send_read(ids);
    ids.erase(ids.begin() + 10, ids.begin() + 20);
    answer(ids, 1);
    for (uint16_t id = 110; id < 120; ++id)
        EXPECT_TRUE(sync_pace_skipped(id)) << id;
    EXPECT_FALSE(sync_pace_skipped(100));
    expire_after(SYNC_RTO_INITIAL_MS);
    send_read(ids_from(110));
    EXPECT_EQ(sync_pace_report().in_flight, SYNC_PACE_FRAME_BYTES - 10 * SYNC_PACE_VALUE_BYTES);
}

TEST_F(SyncPaceTest, RateIsMeasuredWhileTheLineIsBusyAndTimesTheQueue)
{
    struct row_t {
        const char *what;
        int32_t piece;
        uint32_t every_us;
        bool awaited;
        bool continues;  // each piece goes on with a frame the line was still delivering
        double rate;     // 0: not known
    };
    const row_t rows[] = {
        {"2 bytes a millisecond, a byte at a time", 1, 500, true, true, 2.0},
        {"13 bytes a millisecond in pieces of 13", 13, 1000, true, true, 13.0},
        {"pieces 30 ms apart are stretches of their own", 64, 30000, true, true, 0},
        {"bytes while no answer is awaited tell nothing", 1, 500, false, true, 0},
        {"whole frames as the window lets their asks go tell nothing", 245, 2000, true, false, 0},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_pace_reset();
        if (row.awaited)
            send_read({10});
        uint64_t t_us = 5'000'000;
        for (int i = 0; i < 400; ++i, t_us += row.every_us)
            sync_pace_received(row.piece, {static_cast<uint32_t>(t_us / 1000), static_cast<uint32_t>(t_us % 1000)},
                               row.continues);
        const sync_pace_report_t r = sync_pace_report();
        // The rate never sizes the window.
        EXPECT_EQ(r.window, SYNC_PACE_FRAME_BYTES);
        if (row.rate == 0) {
            EXPECT_EQ(r.rate, 0);
            EXPECT_EQ(sync_pace_queue_ms(1000), 0u);
            continue;
        }
        EXPECT_NEAR(r.rate, row.rate, row.rate * 0.02);
        EXPECT_NEAR(sync_pace_queue_ms(SYNC_PACE_FRAME_BYTES), SYNC_PACE_FRAME_BYTES / row.rate, 2);
    }
}

// Full reads against mixers whose answers come back over lines that differ in round trip, rate
// and loss: each ends with the mixer's values, nothing is asked twice on a line that loses
// nothing, and the read takes little more than the line needs: with a long round trip some
// fifteen round trips (four frames on their way), on a slow line the time its reply bytes take.
TEST_F(SyncPaceTest, AnyLineIsReadOnceAtItsPace)
{
    struct row_t {
        const char *what;
        uint32_t latency_ms;
        double bytes_per_ms;  // 0: no limit
        int32_t loss_pct;
        uint32_t slower_at_ms = 0;  // the round trip grows to slower_ms this long into the read
        uint32_t slower_ms = 0;
    };
    const row_t rows[] = {
        {"a fast line", 1, 0, 0},
        {"every answer 30 ms later", 30, 0, 0},
        {"every answer 60 ms later", 60, 0, 0},
        {"every answer 100 ms later", 100, 0, 0},
        {"every answer 200 ms later", 200, 0, 0},
        {"every answer 400 ms later", 400, 0, 0},
        {"2 bytes a millisecond", 1, 2, 0},
        {"4 bytes a millisecond", 1, 4, 0},
        {"8 bytes a millisecond", 1, 8, 0},
        {"13 bytes a millisecond (128000 baud)", 1, 13, 0},
        {"8 bytes a millisecond, every answer 100 ms later", 100, 8, 0},
        {"4 bytes a millisecond, 5 % of the answers lost", 1, 4, 5},
        {"every answer 100 ms later, 5 % of them lost", 100, 0, 5},
        {"every answer 20 ms later, then 300 ms", 20, 0, 0, 100, 300},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        sync_pace_reset();  // a line not measured yet, as a new link starts
        sent.clear();
        scripted_mixer_t mixer;
        mixer.latency_ms = row.latency_ms;
        mixer.bytes_per_ms = row.bytes_per_ms;
        mixer.loss_pct = row.loss_pct;
        for (int32_t id = 0; id < PARAM_COUNT; ++id)
            mixer.values[static_cast<size_t>(id)] = static_cast<uint16_t>(id * 7 + 1);
        link_up();
        testing::internal::CaptureStdout();
        sync_request_all_values();
        const uint32_t start = now;
        const double line_ms = row.bytes_per_ms > 0 ? FULL_READ_REPLY_BYTES / row.bytes_per_ms : 0;
        const uint32_t limit_ms = static_cast<uint32_t>(4 * line_ms) + 60 * std::max(row.latency_ms, row.slower_ms) + 10000;
        while (!reply_state().read_done && now - start < limit_ms) {
            if (row.slower_at_ms && now - start >= row.slower_at_ms)
                mixer.latency_ms = row.slower_ms;
            link_up();
            mixer.pass(1);
        }
        const std::string said = testing::internal::GetCapturedStdout();
        ASSERT_EQ(reply_state().read_done, 1) << "the full read did not end";
        EXPECT_EQ(said, "read finished!\n");
        int32_t unlike = 0;
        for (int32_t id = 0; id < PARAM_COUNT; ++id)
            unlike += param_values[static_cast<size_t>(id)] != mixer.values[static_cast<size_t>(id)];
        EXPECT_EQ(unlike, 0);
        const uint32_t took = now - start;
        const sync_pace_report_t pace = sync_pace_report();
        if (row.loss_pct > 0)
            continue;
        if (row.slower_ms) {
            // The frames on their way when the line slowed down time out; the retry time backs
            // off past the new round trip before more than those are asked again.
            EXPECT_LE(mixer.asked_again(), 4 * SYNC_BATCH);
            EXPECT_GT(pace.rto_ms, row.slower_ms);
            EXPECT_LE(took, row.slower_at_ms + 20 * row.slower_ms + 1000);
            continue;
        }
        EXPECT_EQ(mixer.asked_again(), 0) << "values asked again on a line that lost nothing";
        EXPECT_EQ(pace.timeouts, 0u);
        EXPECT_EQ(mixer.read_frames, (PARAM_COUNT + SYNC_BATCH - 1) / SYNC_BATCH);
        // Twenty round trips and a second, or on a slow line the time its replies take.
        const double round_trips = 20.0 * row.latency_ms + (row.bytes_per_ms > 0 && row.latency_ms <= 1 ? 0 : 1000);
        EXPECT_LE(took, 1.3 * line_ms + round_trips) << "the line alone needs " << line_ms << " ms";
    }
}

// A full read over a line whose round trip is longer than the meter bridge's poll period ends as
// soon as every value it asked for has come: a meter read still on its way, as one always is on such
// a line, does not hold back its end (nor the channel names it then asks for).
TEST_F(SyncPaceTest, FullReadEndsWhileTheMetersArePolled)
{
    constexpr uint32_t LATENCY_MS = 150;
    constexpr uint32_t POLL_MS = 100;
    sync_pace_reset();
    scripted_mixer_t mixer;
    mixer.latency_ms = LATENCY_MS;
    link_up();
    testing::internal::CaptureStdout();
    sync_request_all_values();
    const uint32_t start = now;
    while (!reply_state().read_done && now - start < 30000) {
        if ((now - start) % POLL_MS == 0)
            for (uint16_t id = PARAM_METER_FIRST; id <= PARAM_METER_LAST; id += 4)
                param_request(id);
        link_up();
        mixer.pass(1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read finished!\n");
    ASSERT_EQ(reply_state().read_done, 1);
    EXPECT_LE(now - start, 20 * LATENCY_MS + 1000);
    EXPECT_EQ(names_chan_read_any, 1) << "the channel names are asked for at the read's end";
}

// A new line (another mixer, a new connection, a port opened again) starts from the first
// values: what a slow line taught says nothing of the next, and reads on their way on the old
// line are asked again on the new one. The same mixer chosen again keeps what it showed.
TEST_F(SyncPaceTest, EachNewLineStartsAfresh)
{
    sync_pace_reset();
    scripted_mixer_t slow;
    slow.latency_ms = 400;
    link_up();
    sync_request_all_values();
    for (uint32_t t = 0; t < 20000 && !reply_state().read_done; ++t) {
        link_up();
        slow.pass(1);
    }
    ASSERT_EQ(reply_state().read_done, 1);
    const sync_pace_report_t measured = sync_pace_report();
    ASSERT_GT(measured.rto_ms, slow.latency_ms);
    ASSERT_GT(measured.samples, 0u);
    // Nothing new begun: the measurement stays.
    slow.pass(1);
    EXPECT_EQ(sync_pace_report().rto_ms, measured.rto_ms);
    EXPECT_EQ(sync_pace_report().samples, measured.samples);

    // Another full read, cut off by a new stream while its frames are on their way.
    testing::internal::CaptureStdout();
    sync_request_all_values();
    for (int t = 0; t < 5; ++t) {
        link_up();
        slow.pass(1);
    }
    ASSERT_GT(sync_pace_report().in_flight, 0);
    scripted_mixer_t fast;
    fast.latency_ms = 1;
    fast.taken = sent.size();  // only what goes out on the new line reaches it
    ++streams;
    fast.pass(1);
    const sync_pace_report_t fresh = sync_pace_report();
    EXPECT_EQ(fresh.rto_ms, SYNC_RTO_INITIAL_MS);
    EXPECT_EQ(fresh.samples, 0u);
    EXPECT_EQ(fresh.window, SYNC_PACE_FRAME_BYTES);
    EXPECT_EQ(fresh.timeouts, 0u);
    // The read goes on on the new line and ends at its pace.
    const uint32_t start = now;
    for (uint32_t t = 0; t < 20000 && !reply_state().read_done; ++t) {
        link_up();
        fast.pass(1);
    }
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(reply_state().read_done, 1);
    EXPECT_LE(now - start, 1000u);
    EXPECT_EQ(sync_pace_report().rto_ms, SYNC_RTO_MIN_MS);
}

TEST_F(SyncPaceTest, RepliesInPiecesBringNoRetries)
{
    // The mixer's bytes reach the core a few at a time, one piece per main-loop pass, as a
    // USB-serial adapter or a slow stream delivers them; passes come as fast as the bytes do.
    for (int32_t piece : {1, 4, 64}) {
        SCOPED_TRACE(piece);
        sync_cancel_all();
        line_measured();
        sent.clear();
        scripted_mixer_t mixer;
        mixer.piece = piece;
        link_up();
        sync_request_all_values();
        uint32_t passes = 0;
        while (!reply_state().read_done && passes < 2000000) {
            link_up();
            mixer.pass(0);
            // A piece per pass; the clock moves 0.1 ms per byte (as at 128000 baud).
            if (++passes % 10 == 0)
                now += 1;
        }
        EXPECT_EQ(reply_state().read_done, 1);
        EXPECT_EQ(mixer.asked_again(), 0);
        // One read frame per 60 ids, the lock id first: nothing was asked twice.
        EXPECT_LE(mixer.read_frames, (PARAM_COUNT + SYNC_BATCH - 1) / SYNC_BATCH + 1);
    }
}

// A full read against a mixer that never answers some ids: the read ends with its end-of-read
// work and says which values were given up; every other id is read within a few seconds; the
// link watchdog's status reads go out every second throughout.
TEST_F(SyncPaceTest, ValuesTheMixerNeverAnswersStallNothing)
{
    struct row_t {
        const char *what;
        uint16_t first;
        uint16_t count;
        const char *said;
    };
    const row_t rows[] = {
        {"one id", 500, 1, "1 values given up (no answer received): 500\nread incomplete: 1 values missing!\n"},
        {"eighty ids", 100, 80,
         "80 values given up (no answer received): 100 101 102 103 104 105 106 107 ...\n"
         "read incomplete: 80 values missing!\n"},
        {"a thousand ids", 100, 1000,
         "1000 values given up (no answer received): 100 101 102 103 104 105 106 107 ...\n"
         "read incomplete: 1000 values missing!\n"},
    };
    constexpr uint32_t OTHERS_READ_WITHIN_MS = 3000;
    constexpr uint32_t LIMIT_MS = 30000;
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        line_measured();
        app_timers_clear();
        sent.clear();
        scripted_mixer_t mixer;
        mixer.latency_ms = 1;
        for (uint16_t id = row.first; id < row.first + row.count; ++id)
            mixer.ignored.insert(id);
        // The watchdog sees the link come up, and its full read a second later; this one starts
        // over it.
        app_link_watchdog_start();
        testing::internal::CaptureStdout();
        for (int t = 0; t < 2100; ++t) {
            link_up();
            mixer.pass(1);
        }
        testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        const uint32_t start = now;
        const size_t sent_before = sent.size();
        sync_request_all();
        param_values.fill(NOT_READ);
        uint32_t others_read_at = 0;
        uint32_t ended_at = 0;
        std::vector<uint32_t> status_reads;
        for (uint32_t t = 0; t < LIMIT_MS && !ended_at; ++t) {
            const size_t before = sent.size();
            link_up();
            mixer.pass(1);
            for (size_t f = before; f < sent.size(); ++f)
                if (sent[f][2] == MSG_PARAM_READ)
                    for (uint16_t id : frame_ids(sent[f]))
                        if (id == APP_LINK_STATUS_FIRST && now - start > 1500)  // after the full read's own
                            status_reads.push_back(now);
            if (!others_read_at && others_read([&](uint16_t id) { return mixer.ignored.count(id) > 0; }))
                others_read_at = now;
            if (reply_state().read_done)
                ended_at = now;
        }
        const std::string said = testing::internal::GetCapturedStdout();
        ASSERT_NE(ended_at, 0u) << "the full read never ended";
        ASSERT_NE(others_read_at, 0u);
        EXPECT_LE(others_read_at - start, OTHERS_READ_WITHIN_MS);
        EXPECT_EQ(said, row.said);
        // The end-of-read work ran: the device name was asked for.
        bool devname = false;
        for (size_t f = sent_before; f < sent.size(); ++f)
            devname = devname || (sent[f][2] == MSG_KV_READ && frame_text(sent[f]) == "DEVNAME=");
        EXPECT_TRUE(devname);
        // The watchdog's status reads went out every second throughout.
        ASSERT_FALSE(status_reads.empty());
        for (size_t i = 1; i < status_reads.size(); ++i)
            EXPECT_LE(status_reads[i] - status_reads[i - 1], 1100u);
        EXPECT_GE(status_reads.back() - start, ended_at - start - 1100);
        app_timers_clear();
    }
}

// A busy mixer answers the reads of some ids five seconds late: those answers are taken, every
// other id is read within a second, and nothing that was answered is said to be given up.
TEST_F(SyncPaceTest, LateAnswersOfABusyMixerAreTakenAndHoldBackNothing)
{
    constexpr uint16_t FIRST = 700;
    constexpr uint16_t COUNT = 62;
    constexpr uint32_t LATE_MS = 5000;
    scripted_mixer_t mixer;
    mixer.latency_ms = 1;
    for (int32_t id = 0; id < PARAM_COUNT; ++id)
        mixer.values[static_cast<size_t>(id)] = static_cast<uint16_t>(id * 3 + 2);
    for (uint16_t id = FIRST; id < FIRST + COUNT; ++id)
        mixer.late[id] = LATE_MS;
    link_up();
    testing::internal::CaptureStdout();
    sync_request_all_values();
    param_values.fill(NOT_READ);
    const uint32_t start = now;
    uint32_t others_read_at = 0;
    while (!reply_state().read_done && now - start < 30000) {
        link_up();
        mixer.pass(1);
        if (!others_read_at && others_read([&](uint16_t id) { return mixer.late.count(id) > 0; }))
            others_read_at = now;
    }
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(reply_state().read_done, 1);
    EXPECT_EQ(said, "read finished!\n");
    ASSERT_NE(others_read_at, 0u);
    EXPECT_LE(others_read_at - start, 1000u);
    EXPECT_GE(now - start, LATE_MS);
    for (int32_t id = 0; id < PARAM_COUNT; ++id)
        EXPECT_EQ(param_values[static_cast<size_t>(id)], mixer.values[static_cast<size_t>(id)]) << "id " << id;
}

TEST_F(SyncPaceTest, WriteRetriesFollowTheMeasuredRetryTime)
{
    // Answers that came back 250 ms after their ask make the retry time longer: a write's tries
    // leave at least that far apart, never at the quiet line's 120 ms.
    for (int i = 0; i < 8; ++i)
        sync_pace_write_answered(now - 250, now, true);
    const uint32_t rto = sync_pace_rto();
    ASSERT_GT(rto, 250u);
    std::vector<uint32_t> at;
    param_store_pending(100, 7);
    for (int r = 0; r < 200 && at.size() < SYNC_TRIES; ++r) {
        sent.clear();
        run();
        if (!sent_of_type(MSG_PARAM_WRITE).empty())
            at.push_back(now);
    }
    ASSERT_EQ(at.size(), SYNC_TRIES);
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_GE(at[i] - at[i - 1], rto);
}

} // namespace
