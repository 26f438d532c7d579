// What the sync engine does when the mixer's answers do not come: the values of a full read are
// asked for until every one arrived or the link went down.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/core/sync_test_fixture.h"

using namespace sync_test;

namespace {

constexpr uint16_t ID = 100;  // a plain parameter (not a level meter)

struct SyncFollowupTest : sync_fixture {
    // The link is up: a read reply came just now.
    static void link_up()
    {
        app_link_alive = 1;
        app_link_tick = now;
    }

    // The ids of the read frames sent since the last clear.
    static std::vector<uint16_t> reads_sent()
    {
        std::vector<uint16_t> out;
        for (const bytes &f : sent_of_type(MSG_PARAM_READ))
            for (uint16_t id : frame_ids(f))
                out.push_back(id);
        return out;
    }

    // The runs (1-based, of `runs`) in which a read of the id went out.
    static std::vector<int> read_runs(uint16_t id, int runs)
    {
        std::vector<int> out;
        for (int r = 1; r <= runs; ++r) {
            sent.clear();
            run();
            const std::vector<uint16_t> ids = reads_sent();
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                out.push_back(r);
        }
        return out;
    }
};

TEST_F(SyncFollowupTest, ValueThatMustArriveIsAskedForInRoundsWhileTheLinkIsUp)
{
    struct row_t {
        const char *what;
        bool alive;
        uint32_t last_reply_ago_ms;
        std::vector<int> runs;
    };
    std::vector<int> rounds;
    for (int r = 1; r <= 6 * SYNC_TRIES * SYNC_READ_ROUNDS; r += 6)
        rounds.push_back(r);
    const row_t rows[] = {
        {"link up", true, 0, rounds},
        {"link down", false, 0, {1, 7, 13, 19}},
        {"no reply for the watchdog's limit", true, APP_LINK_TIMEOUT_MS, {1, 7, 13, 19}},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        reply_read_done_reset();
        app_link_alive = row.alive ? 1 : 0;
        app_link_tick = now - row.last_reply_ago_ms;
        testing::internal::CaptureStdout();
        sync_read_back(ID);
        EXPECT_EQ(read_runs(ID, 6 * SYNC_TRIES * SYNC_READ_ROUNDS + 12), row.runs);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "read incomplete: 1 values missing!\n");
        app_link_tick = now;  // runs of 20 ms: the link stays up only while told so
    }
    // A plain request keeps its four tries.
    sync_cancel_all();
    link_up();
    param_request(ID);
    EXPECT_EQ(read_runs(ID, 40), (std::vector<int>{1, 7, 13, 19}));
}

TEST_F(SyncFollowupTest, FullReadFinishesOnlyOnceEveryValueArrived)
{
    constexpr uint16_t LATE_ID = 500;
    constexpr int LATE_SENDS_LOST = 6;  // more than one round of tries
    link_up();
    sync_request_all_values();
    testing::internal::CaptureStdout();
    int late_sends = 0;
    int missing_when_finished = -1;
    for (int pass = 0; pass < 400 && reply_read_done == 0; ++pass) {
        now += 1;
        sent.clear();
        sync_step();
        // The mixer answers every read at once, but the replies for one id are lost a while
        // and the meters are never answered (they are live levels, not owed).
        std::vector<pair_t> reply;
        for (uint16_t id : reads_sent()) {
            if (id == LATE_ID && ++late_sends <= LATE_SENDS_LOST)
                continue;
            if (id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST)
                continue;
            reply.push_back({id, static_cast<uint16_t>(id + 1)});
        }
        if (!reply.empty())
            incoming = pairs_frame(MSG_PARAM_READ, reply);
        if (reply_read_done == 1)
            missing_when_finished = sync_reads_owed();
    }
    EXPECT_EQ(reply_read_done, 1);
    EXPECT_EQ(late_sends, LATE_SENDS_LOST + 1);
    EXPECT_EQ(missing_when_finished, 0);
    EXPECT_EQ(param_get(LATE_ID), LATE_ID + 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read finished!\n");
}

} // namespace
