// The line's pace: the retry time comes from round trips of answers asked once, the window from
// the rate at which a busy line delivers; a read is asked again only when its answer is overdue
// by these. So a slow line is read once without a second ask, a busy mixer's late answers are
// taken, ids the mixer never answers hold back neither the other ids nor the link watchdog's
// status reads, and a fast line keeps one full frame per 60 values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/base/app_timer.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/sync_flight.h"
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
constexpr double FULL_READ_REPLY_BYTES = PARAM_COUNT * SYNC_FLIGHT_VALUE_BYTES +
                                         ((PARAM_COUNT + SYNC_BATCH - 1) / SYNC_BATCH) * SYNC_FLIGHT_FRAME_BYTES;

TEST_F(SyncPaceTest, RetryTimeFollowsRoundTripsOfAnswersAskedOnce)
{
    struct row_t {
        const char *what;
        std::vector<uint32_t> round_trips;
        uint32_t rto;
    };
    const row_t rows[] = {
        {"nothing measured: the quiet line's retry time", {}, SYNC_RTO_MIN_MS},
        {"a fast line: never sooner than the quiet line's", {2, 3, 2, 2}, SYNC_RTO_MIN_MS},
        // First sample r: smoothed r, variation r/2, retry time r + 4 r/2.
        {"one slow answer", {100}, 300},
        // Then 1/8 of each new sample, 1/4 of its distance for the variation.
        {"steady 200 ms", {200, 200}, 200 + static_cast<uint32_t>(std::ceil(4 * 0.75 * 100))},
        {"at most the longest", {2500, 2600}, SYNC_RTO_MAX_MS},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_pace_reset();
        for (uint32_t r : row.round_trips)
            sync_pace_round_trip(r, 0);
        EXPECT_EQ(sync_pace_rto(), row.rto);
    }
    // An answer to an id asked twice is ambiguous: it gives no round trip.
    sync_flight_clear();
    const uint16_t id = 100;
    sync_flight_sent(&id, 1, 1000);
    EXPECT_EQ(sync_flight_answered(id, 1030), 30);
    sync_flight_sent(&id, 1, 2000);
    sync_flight_expire(2000 + SYNC_RTO_MIN_MS, nullptr);
    sync_flight_sent(&id, 1, 2000 + SYNC_RTO_MIN_MS);
    EXPECT_EQ(sync_flight_answered(id, 2000 + SYNC_RTO_MIN_MS + 5), -1);
    // The next ask is once again unambiguous.
    sync_flight_sent(&id, 1, 3000);
    EXPECT_EQ(sync_flight_answered(id, 3040), 40);
}

TEST_F(SyncPaceTest, RateIsMeasuredWhileAnswersAreAwaitedAndMakesTheWindow)
{
    struct row_t {
        const char *what;
        int32_t piece;
        uint32_t every_us;
        bool awaited;
        double rate;  // 0: not known
    };
    const row_t rows[] = {
        {"2 bytes a millisecond, a byte at a time", 1, 500, true, 2.0},
        {"13 bytes a millisecond in pieces of 13", 13, 1000, true, 13.0},
        {"pieces 30 ms apart are stretches of their own", 64, 30000, true, 0},
        {"bytes that no answer was awaited for tell nothing", 1, 500, false, 0},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_pace_reset();
        uint64_t t_us = 5'000'000;
        for (int i = 0; i < 400; ++i, t_us += row.every_us)
            sync_pace_received(row.piece, {static_cast<uint32_t>(t_us / 1000), static_cast<uint32_t>(t_us % 1000)}, row.awaited);
        const sync_pace_report_t r = sync_pace_report();
        if (row.rate == 0) {
            EXPECT_EQ(r.rate, 0);
            EXPECT_EQ(sync_pace_window(), SYNC_PACE_FRAME_BYTES);
            EXPECT_EQ(sync_pace_queue_ms(1000), 0u);
            continue;
        }
        EXPECT_NEAR(r.rate, row.rate, row.rate * 0.02);
        // Half of what the line delivers in a retry time, within its bounds; the queue time of a
        // full frame at that rate.
        const double window = std::clamp(row.rate * SYNC_RTO_MIN_MS / 2, double{SYNC_PACE_WINDOW_MIN}, double{SYNC_PACE_WINDOW_MAX});
        EXPECT_NEAR(sync_pace_window(), window, window * 0.03);
        EXPECT_NEAR(sync_pace_queue_ms(SYNC_PACE_FRAME_BYTES), SYNC_PACE_FRAME_BYTES / row.rate, 2);
    }
}

// Full reads against a mixer whose answers reach the core at a line's rate, a few bytes at a time:
// nothing is asked twice, and the read takes little more than the line's own time for the
// replies. With answers lost on the way, the read still ends complete.
TEST_F(SyncPaceTest, SlowLineIsReadOnceWithoutAskingAgain)
{
    struct row_t {
        const char *what;
        double bytes_per_ms;
        int32_t loss_pct;
    };
    const row_t rows[] = {
        {"2 bytes a millisecond", 2, 0},
        {"4 bytes a millisecond", 4, 0},
        {"8 bytes a millisecond", 8, 0},
        {"13 bytes a millisecond (128000 baud)", 13, 0},
        {"4 bytes a millisecond, 5 % of the answers lost", 4, 5},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        sync_flight_clear();
        sync_pace_reset();
        sent.clear();
        scripted_mixer_t mixer;
        mixer.latency_ms = 1;
        mixer.bytes_per_ms = row.bytes_per_ms;
        mixer.loss_pct = row.loss_pct;
        for (int32_t id = 0; id < PARAM_COUNT; ++id)
            mixer.values[static_cast<size_t>(id)] = static_cast<uint16_t>(id * 7 + 1);
        link_up();
        testing::internal::CaptureStdout();
        sync_request_all_values();
        const uint32_t start = now;
        const uint32_t limit_ms = static_cast<uint32_t>(4 * FULL_READ_REPLY_BYTES / row.bytes_per_ms) + 10000;
        while (!reply_state().read_done && now - start < limit_ms) {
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
        if (row.loss_pct > 0)
            continue;
        EXPECT_EQ(mixer.asked_again(), 0) << "values asked again on a line that lost nothing";
        const double line_ms = FULL_READ_REPLY_BYTES / row.bytes_per_ms;
        EXPECT_LE(now - start, 1.3 * line_ms) << "the line alone needs " << line_ms << " ms";
    }
}

TEST_F(SyncPaceTest, RepliesInPiecesBringNoRetries)
{
    // The mixer's bytes reach the core a few at a time, one piece per main-loop pass, as a
    // USB-serial adapter or a slow stream delivers them; passes come as fast as the bytes do.
    for (int32_t piece : {1, 4, 64}) {
        SCOPED_TRACE(piece);
        sync_cancel_all();
        sync_flight_clear();
        sync_pace_reset();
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

TEST_F(SyncPaceTest, FastLineReadsSixtyValuesAFrame)
{
    scripted_mixer_t mixer;
    mixer.latency_ms = 1;
    link_up();
    sync_request_all_values();
    const uint32_t start = now;
    while (!reply_state().read_done && now - start < 10000) {
        link_up();
        mixer.pass(1);
    }
    ASSERT_EQ(reply_state().read_done, 1);
    EXPECT_EQ(mixer.read_frames, (PARAM_COUNT + SYNC_BATCH - 1) / SYNC_BATCH);
    EXPECT_EQ(mixer.asked_again(), 0);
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
        {"one id", 500, 1, "1 values given up (not answered by the mixer): 500\nread incomplete: 1 values missing!\n"},
        {"eighty ids", 100, 80,
         "80 values given up (not answered by the mixer): 100 101 102 103 104 105 106 107 ...\n"
         "read incomplete: 80 values missing!\n"},
        {"a thousand ids", 100, 1000,
         "1000 values given up (not answered by the mixer): 100 101 102 103 104 105 106 107 ...\n"
         "read incomplete: 1000 values missing!\n"},
    };
    constexpr uint32_t OTHERS_READ_WITHIN_MS = 3000;
    constexpr uint32_t LIMIT_MS = 30000;
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        sync_flight_clear();
        sync_pace_reset();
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
        sync_pace_round_trip(250, 0);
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
