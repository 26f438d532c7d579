// What the sync engine does when the mixer's answers do not confirm what was sent: a late
// answer of an older value sends the newest again (bounded), a write answered with another
// value or not at all is read back so the store and the page show the mixer's value, and the
// values of a full read are asked for until every one arrived or the link went down.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/model/model_events.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/sync_followup.h"
#include "app/protocol/sync_send.h"
#include "tests/core/sync_test_fixture.h"

using namespace sync_test;

namespace {

constexpr uint16_t ID = 100;  // a plain parameter (not a level meter)

struct SyncFollowupTest : sync_fixture {
    static inline std::vector<pair_t> shown;  // what the page was told, in order

    void SetUp() override
    {
        sync_fixture::SetUp();
        shown.clear();
        const model_events_t events{.param_changed = [](uint16_t id, uint16_t value, uint8_t) { shown.push_back({id, value}); }};
        model_events_install(&events);
    }

    // The link is up: a read reply came just now.
    static void link_up()
    {
        app_link_alive = 1;
        app_link_tick = now;
    }

    // The pairs of the write frames and the ids of the read frames sent since the last clear.
    static std::vector<pair_t> writes_sent()
    {
        std::vector<pair_t> out;
        for (const bytes &f : sent_of_type(MSG_PARAM_WRITE))
            for (const pair_t &p : frame_pairs(f))
                out.push_back(p);
        return out;
    }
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

    // Runs until the id is read back (a gap at most after the wait) and answers with value.
    static void answer_check(uint16_t id, uint16_t value)
    {
        sent.clear();
        for (int r = 0; r < 2 * (SYNC_GAP + 1) && reads_sent().empty(); ++r)
            run();
        EXPECT_EQ(reads_sent(), std::vector<uint16_t>{id});
        receive(pairs_frame(MSG_PARAM_READ, {{id, value}}));
    }

    // Writes the value, sends it and has the mixer confirm it.
    static void write_confirmed(uint16_t id, uint16_t value)
    {
        param_set(id, value);
        run();
        receive(pairs_frame(MSG_PARAM_WRITE, {{id, value}}));
        ASSERT_FALSE(sync_write_pending(id));
    }
};

TEST_F(SyncFollowupTest, LateAnswerOfAnOlderValueSendsTheNewestAgain)
{
    param_set(ID, 111);
    run();
    param_set(ID, 222);  // changed again before the first frame arrived
    run();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 222}}));
    EXPECT_FALSE(sync_write_pending(ID));

    // The first frame reached the mixer last: the mixer now holds 111.
    sent.clear();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 111}}));
    EXPECT_EQ(writes_sent(), (std::vector<pair_t>{{ID, 222}}));
    EXPECT_EQ(param_get(ID), 222);
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 222}}));
    EXPECT_FALSE(sync_write_pending(ID));
    // Another copy of the first frame may still come: the value is checked once more.
    answer_check(ID, 222);
    sent.clear();
    for (int r = 0; r < 30; ++r)
        run();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(shown.back(), (pair_t{ID, 222}));
}

TEST_F(SyncFollowupTest, LateAnswerDuringAFullReadSendsTheNewestAgainAndTheReadKeepsIt)
{
    link_up();
    sync_request_all_values();
    param_set(ID, 111);
    run();
    param_set(ID, 222);
    run();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 222}}));
    sent.clear();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 111}}));
    EXPECT_EQ(writes_sent(), (std::vector<pair_t>{{ID, 222}}));
    // The read of the full read answered by the mixer before the newest value came back to it.
    receive(pairs_frame(MSG_PARAM_READ, {{ID, 111}}));
    EXPECT_EQ(param_get(ID), 222);
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 222}}));
    EXPECT_FALSE(sync_write_pending(ID));
    EXPECT_EQ(param_get(ID), 222);
}

TEST_F(SyncFollowupTest, LateAnswersAreFollowedAFewTimesPerEditThenTheMixerIsReadBack)
{
    write_confirmed(ID, 222);
    // A peer that answers every confirmed write once more with another value.
    for (int fix = 1; fix <= SYNC_WRITE_FIXES; ++fix) {
        SCOPED_TRACE(fix);
        sent.clear();
        receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 111}}));
        EXPECT_EQ(writes_sent(), (std::vector<pair_t>{{ID, 222}}));
        EXPECT_TRUE(reads_sent().empty());
        receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 222}}));
    }
    sent.clear();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 111}}));
    EXPECT_TRUE(writes_sent().empty());
    EXPECT_EQ(reads_sent(), (std::vector<uint16_t>{ID}));
    // The mixer's value is taken and shown.
    receive(pairs_frame(MSG_PARAM_READ, {{ID, 111}}));
    EXPECT_EQ(param_get(ID), 111);
    EXPECT_EQ(shown.back(), (pair_t{ID, 111}));
    // Further answers of the peer are left alone until the id is written again.
    sent.clear();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 222}}));
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 333}}));
    EXPECT_TRUE(sent.empty());
    // A new edit has its own follow-ups.
    write_confirmed(ID, 444);
    sent.clear();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 222}}));
    EXPECT_EQ(writes_sent(), (std::vector<pair_t>{{ID, 444}}));
}

TEST_F(SyncFollowupTest, AnswersToWritesTheEngineDidNotRetryAreLeftAlone)
{
    // A single write sent at once (the factory-reset command) and an id never written.
    req_factory_reset();
    sent.clear();
    receive(pairs_frame(MSG_PARAM_WRITE, {{REQ_FACTORY_RESET_PARAM, REQ_FACTORY_RESET_CODE}, {900, 5}}));
    for (int r = 0; r < 30; ++r)
        run();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(sync_write_any, 0);
    EXPECT_EQ(sync_read_any, 0);
}

TEST_F(SyncFollowupTest, MixerThatKeepsItsOwnValueIsWrittenFourTimesThenItsValueIsShown)
{
    // The mixer takes at most 16383 and answers every write and read with that, one run later.
    param_set(ID, 20000);
    std::vector<int> write_runs;
    std::vector<int> read_runs_seen;
    for (int r = 1; r <= 60; ++r) {
        sent.clear();
        run();
        for (const pair_t &p : writes_sent()) {
            write_runs.push_back(r);
            const bytes ack = pairs_frame(MSG_PARAM_WRITE, {{p.id, 16383}});
            incoming.insert(incoming.end(), ack.begin(), ack.end());
        }
        for (uint16_t id : reads_sent()) {
            read_runs_seen.push_back(r);
            const bytes reply = pairs_frame(MSG_PARAM_READ, {{id, 16383}});
            incoming.insert(incoming.end(), reply.begin(), reply.end());
        }
    }
    EXPECT_EQ(write_runs, (std::vector<int>{1, 7, 13, 19}));
    // The answer to the last try shows that the mixer keeps its own value: it is read back.
    EXPECT_EQ(read_runs_seen, (std::vector<int>{20}));
    EXPECT_EQ(param_get(ID), 16383);
    EXPECT_EQ(shown.back(), (pair_t{ID, 16383}));
    EXPECT_EQ(sync_write_any, 0);
    EXPECT_EQ(sync_write_wait_any, 0);
}

TEST_F(SyncFollowupTest, WriteLostAfterItsLastTryIsReadBackOneGapLater)
{
    struct row_t {
        const char *what;
        void (*during_gap)();
        int first_read_run;  // 0: none
    };
    // Run 25 is when a fifth try would go out: the read is marked then and goes out with the
    // reads of the next pass.
    const row_t rows[] = {
        {"no answer", [] {}, 26},
        {"the last try is answered", [] { receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 500}})); }, 0},
        {"written again", [] { param_set(ID, 600); }, 0},
        {"the mixer pushes its value", [] { receive(pairs_frame(MSG_PARAM_PUSH, {{ID, 9}})); }, 0},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        param_set(ID, 500);
        for (int r = 1; r <= 19; ++r)
            run();
        EXPECT_FALSE(sync_write_pending(ID));
        row.during_gap();
        int first_read = 0;
        for (int r = 20; r <= 40 && first_read == 0; ++r) {
            sent.clear();
            run();
            if (!reads_sent().empty())
                first_read = r;
        }
        EXPECT_EQ(first_read, row.first_read_run);
    }
    // The read brings the mixer's value into the store and onto the page.
    sync_cancel_all();
    param_set(ID, 500);
    for (int r = 1; r <= 26; ++r)
        run();
    EXPECT_EQ(reads_sent(), (std::vector<uint16_t>{ID}));
    receive(pairs_frame(MSG_PARAM_READ, {{ID, 7}}));
    EXPECT_EQ(param_get(ID), 7);
    EXPECT_EQ(shown.back(), (pair_t{ID, 7}));
}

TEST_F(SyncFollowupTest, LostEffectTypeChoiceIsReadBackWithTheWordsTheChoiceLoads)
{
    // The effect editor's type choice: the return's select word is written, and the chosen
    // type's slot is stored into the type and parameter words, as the mixer loads them.
    for (uint8_t fx : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(fx));
        sync_cancel_all();
        link_up();
        const uint16_t select = param_id(CHAN_TYPE_FX, fx, FX_CODE_SELECT);
        const std::vector<uint16_t> loaded = {param_id(CHAN_TYPE_FX, fx, FX_CODE_TYPE),
                                              param_id(CHAN_TYPE_FX, fx, FX_CODE_PARAM1),
                                              param_id(CHAN_TYPE_FX, fx, FX_CODE_PARAM2)};
        param_set(select, 3);
        for (size_t w = 0; w < loaded.size(); ++w)
            param_store(loaded[w], static_cast<uint16_t>(40 + w));
        // Every try is lost, and the gap after the last one passes: all four words are asked for.
        for (int r = 1; r <= 25; ++r)
            run();
        sent.clear();
        run();
        std::vector<uint16_t> expected = loaded;
        expected.push_back(select);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(reads_sent(), expected);
        EXPECT_EQ(sync_reads_owed(), 4);
        // The mixer stayed on type 1: the store and the page show its words.
        receive(pairs_frame(MSG_PARAM_READ, {{loaded[0], 1}, {loaded[1], 7}, {loaded[2], 8}, {select, 1}}));
        EXPECT_EQ(sync_reads_owed(), 0);
        EXPECT_EQ(param_get(select), 1);
        for (size_t w = 0; w < loaded.size(); ++w)
            EXPECT_EQ(shown[shown.size() - 4 + w], (pair_t{loaded[w], param_get(loaded[w])}));
        EXPECT_EQ(param_get(loaded[0]), 1);
        EXPECT_EQ(param_get(loaded[1]), 7);
        EXPECT_EQ(param_get(loaded[2]), 8);
    }
}

TEST_F(SyncFollowupTest, EditThatOverlappedAnUnansweredWriteIsCheckedOnceAnswered)
{
    constexpr uint16_t OLDER = 979;
    constexpr uint16_t NEWER = 69;
    struct row_t {
        const char *what;
        bool older_answered;       // the older write was answered before the edit left
        int runs_between;          // runs from the older write's send to the edit's send
        bool answer_twice;         // the newer write's answer comes twice, one run apart
        int check_read_run;        // run after the newer write's answer that reads it back; 0: none
        uint16_t mixer;            // what the check read finds
        std::vector<pair_t> sent_again;
    };
    const row_t rows[] = {
        {"the edit held", false, 1, false, SYNC_GAP + 1, NEWER, {}},
        {"an older frame reached the mixer later and undid it", false, 1, false, SYNC_GAP + 1, OLDER, {{ID, NEWER}}},
        {"the answer came twice", false, 1, true, SYNC_GAP, OLDER, {{ID, NEWER}}},
        // The network may still hold a copy of an answered frame for a while.
        {"the older write was answered but sent less than a gap before", true, SYNC_GAP, false, SYNC_GAP + 1, OLDER,
         {{ID, NEWER}}},
        {"the older write was answered and sent a gap before", true, SYNC_GAP + 1, false, 0, 0, {}},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        link_up();
        param_set(ID, OLDER);
        run();
        if (row.older_answered)
            receive(pairs_frame(MSG_PARAM_WRITE, {{ID, OLDER}}));
        while (now < sync_write_sent_tick[ID] + (row.runs_between - 1) * SYNC_SEND_PERIOD_MS)
            run();
        param_set(ID, NEWER);
        run();
        // The newer write is answered; the older one's answer, if any, is lost.
        receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
        if (row.answer_twice)
            receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
        ASSERT_FALSE(sync_write_pending(ID));
        int check_read_run = 0;
        for (int r = 1; r <= 30 && check_read_run == 0; ++r) {
            sent.clear();
            run();
            if (!reads_sent().empty())
                check_read_run = r;
        }
        EXPECT_EQ(check_read_run, row.check_read_run);
        if (!row.check_read_run)
            continue;
        EXPECT_EQ(reads_sent(), std::vector<uint16_t>{ID});
        sent.clear();
        receive(pairs_frame(MSG_PARAM_READ, {{ID, row.mixer}}));
        EXPECT_EQ(writes_sent(), row.sent_again);
        EXPECT_EQ(param_get(ID), NEWER);
        EXPECT_EQ(shown.back(), (pair_t{ID, NEWER}));
        if (!row.sent_again.empty()) {
            // Written again; once answered, checked once more.
            receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
            answer_check(ID, NEWER);
        }
        sent.clear();
        for (int r = 0; r < 30; ++r)
            run();
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(sync_reads_owed(), 0);
    }
    // A read reply while the check waits that shows the older value settles it at once.
    sync_cancel_all();
    link_up();
    param_set(ID, OLDER);
    run();
    param_set(ID, NEWER);
    run();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
    sent.clear();
    receive(pairs_frame(MSG_PARAM_READ, {{ID, OLDER}}));
    EXPECT_EQ(writes_sent(), (std::vector<pair_t>{{ID, NEWER}}));
    EXPECT_EQ(param_get(ID), NEWER);
}

TEST_F(SyncFollowupTest, ValueThatMustArriveIsAskedForUntilItArrivesWhileTheLinkIsUp)
{
    // Far more runs than any bound on rounds of tries: the read goes out every sixth visit for as
    // long as the link is up, and stops with its answer.
    constexpr int RUNS = 600;
    std::vector<int> every_gap;
    for (int r = 1; r <= RUNS; r += 6)
        every_gap.push_back(r);
    struct row_t {
        const char *what;
        bool alive;
        uint32_t last_reply_ago_ms;
        std::vector<int> runs;
    };
    const row_t rows[] = {
        {"link up", true, 0, every_gap},
        {"link down", false, 0, {1, 7, 13, 19}},
        {"no reply for the watchdog's limit", true, APP_LINK_TIMEOUT_MS, {1, 7, 13, 19}},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        app_link_alive = row.alive ? 1 : 0;
        testing::internal::CaptureStdout();
        sync_read_back(ID);
        std::vector<int> runs;
        for (int r = 1; r <= RUNS; ++r) {
            app_link_tick = now + SYNC_SEND_PERIOD_MS - row.last_reply_ago_ms;  // the link's state stands still
            sent.clear();
            run();
            const std::vector<uint16_t> ids = reads_sent();
            if (std::find(ids.begin(), ids.end(), ID) != ids.end())
                runs.push_back(r);
        }
        EXPECT_EQ(runs, row.runs);
        // Still owed; no full read is under way, so nothing is reported.
        EXPECT_EQ(sync_reads_owed(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    // The answer ends it.
    sync_cancel_all();
    link_up();
    sync_read_back(ID);
    EXPECT_EQ(read_runs(ID, 30), (std::vector<int>{1, 7, 13, 19, 25}));
    receive(pairs_frame(MSG_PARAM_READ, {{ID, 5}}));
    EXPECT_EQ(sync_reads_owed(), 0);
    EXPECT_TRUE(read_runs(ID, 60).empty());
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
    for (int pass = 0; pass < 400 && reply_state().read_done == 0; ++pass) {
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
        if (reply_state().read_done == 1)
            missing_when_finished = sync_reads_owed();
    }
    EXPECT_EQ(reply_state().read_done, 1);
    EXPECT_EQ(late_sends, LATE_SENDS_LOST + 1);
    EXPECT_EQ(missing_when_finished, 0);
    EXPECT_EQ(param_get(LATE_ID), LATE_ID + 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read finished!\n");
}

} // namespace
