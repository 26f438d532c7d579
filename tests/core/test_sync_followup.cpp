// What the sync engine does when the mixer's answers do not confirm what was sent: each
// parameter's follow-up moves through its phases as the table at the head of the module says; a
// late answer of an older value of this program sends the newest again (bounded), while any
// other value from the mixer is the mixer's own and is never written over; a write answered
// with another value or not at all is read back; values that must arrive are asked for until
// they do or are given up, without holding back other reads; replies that come in pieces cause
// no retries.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <string>

#include "app/base/app_timer.h"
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
constexpr uint16_t OLDER = 111;
constexpr uint16_t NEWER = 222;
constexpr uint16_t OTHER = 777;  // a value this program never sent

struct SyncFollowupTest : sync_fixture {
    static inline std::vector<pair_t> shown;  // what the page was told, in order

    void SetUp() override
    {
        sync_fixture::SetUp();
        shown.clear();
        const model_events_t events{.param_changed = [](uint16_t id, uint16_t value, uint8_t) { shown.push_back({id, value}); }};
        model_events_install(&events);
    }
    void TearDown() override
    {
        app_timers_clear();
        sync_fixture::TearDown();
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

    // Runs until the id is read back (a late window at most) and answers with value.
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

    static sync_phase_t phase() { return sync_followups[ID].phase; }
};

// A mixer played by the test: it takes the frames the core sent, applies writes, and answers
// writes and reads a latency later (or loses them), delivering its bytes to the core whole or
// a few at a time. It can change a value on its own and push the change, late or never.
struct scripted_mixer_t {
    struct out_t {
        uint32_t due;
        bytes frame;
    };
    std::array<uint16_t, PARAM_COUNT> values{};
    std::set<uint16_t> ignored;       // reads of these ids are never answered
    uint32_t latency_ms = 0;          // answers leave this long after the request was taken
    int32_t piece = 0;                // bytes handed to the core per pass; 0: whole frames
    int64_t writes_of[PARAM_COUNT]{}; // write pairs taken, per id
    long long read_frames = 0;        // read frames taken
    std::deque<out_t> out;
    bytes stream;                     // bytes on their way when delivered in pieces
    size_t taken = 0;                 // frames of `sent` already taken

    // Takes what the core sent since the last call.
    void take(uint32_t now)
    {
        for (; taken < sync_fixture::sent.size(); ++taken) {
            const bytes &f = sync_fixture::sent[taken];
            if (f.size() < 5)
                continue;
            if (f[2] == MSG_PARAM_WRITE) {
                std::vector<pair_t> pairs = frame_pairs(f);
                for (pair_t &p : pairs) {
                    values[p.id] = p.value;
                    ++writes_of[p.id];
                }
                out.push_back({now + latency_ms, pairs_frame(MSG_PARAM_WRITE, pairs)});
            } else if (f[2] == MSG_PARAM_READ) {
                ++read_frames;
                std::vector<pair_t> reply;
                for (uint16_t id : frame_ids(f))
                    if (id <= PARAM_ID_LAST && !ignored.count(id))
                        reply.push_back({id, values[id]});
                if (!reply.empty())
                    out.push_back({now + latency_ms, pairs_frame(MSG_PARAM_READ, reply)});
            }
        }
    }
    // The mixer's own change; its push reaches the core after delay_ms, or never.
    void change(uint16_t id, uint16_t value, uint32_t now, bool push_lost, uint32_t delay_ms = 0)
    {
        values[id] = value;
        if (!push_lost)
            out.push_back({now + delay_ms, pairs_frame(MSG_PARAM_PUSH, {{id, value}})});
    }
    // Hands what is due to the core.
    void deliver(uint32_t now)
    {
        std::stable_sort(out.begin(), out.end(), [](const out_t &a, const out_t &b) { return a.due < b.due; });
        while (!out.empty() && static_cast<int32_t>(now - out.front().due) >= 0) {
            stream.insert(stream.end(), out.front().frame.begin(), out.front().frame.end());
            out.pop_front();
        }
        const size_t n = piece > 0 ? std::min(stream.size(), static_cast<size_t>(piece)) : stream.size();
        sync_fixture::incoming.insert(sync_fixture::incoming.end(), stream.begin(), stream.begin() + static_cast<long>(n));
        stream.erase(stream.begin(), stream.begin() + static_cast<long>(n));
    }
    // One main-loop pass ms after the previous one: the mixer's bytes, the core, then the mixer
    // takes what was sent.
    void pass(uint32_t ms)
    {
        sync_fixture::now += ms;
        deliver(sync_fixture::now);
        sync_step();
        app_timers_run(sync_fixture::now);
        take(sync_fixture::now);
    }
};

// ---------------------------------------------------------------------------------------------
// The state table, walked: each phase reached through real events, then one event.

enum setup_t { FROM_IDLE_WRITTEN, FROM_IDLE_NEVER_WRITTEN, FROM_SENDING, FROM_SENDING_SINGLE, FROM_LOST,
               FROM_SETTLING, FROM_SETTLING_ALONE, FROM_SETTLING_PUSHED, FROM_SETTLING_READ, FROM_CHECKING, FROM_OWED };
enum event_t { ANSWER_NEWER, ANSWER_OLDER, ANSWER_OTHER, READ_NEWER, READ_OLDER, READ_OTHER, PUSH_OTHER,
               LATE_WINDOW, LAST_TRY, GIVE_UP_TIME };

void phase_setup(setup_t setup)
{
    switch (setup) {
    case FROM_IDLE_NEVER_WRITTEN:
        break;
    case FROM_IDLE_WRITTEN:
        param_set(ID, NEWER);
        sync_fixture::run();
        sync_fixture::receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
        for (int r = 0; r <= SYNC_GAP; ++r)
            sync_fixture::run();
        break;
    case FROM_SETTLING_ALONE:  // a single edit, answered
    case FROM_SETTLING_PUSHED:
    case FROM_SETTLING_READ:
        param_set(ID, NEWER);
        sync_fixture::run();
        sync_fixture::receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
        if (setup == FROM_SETTLING_PUSHED)
            sync_fixture::receive(pairs_frame(MSG_PARAM_PUSH, {{ID, OTHER}}));
        if (setup == FROM_SETTLING_READ)
            sync_fixture::receive(pairs_frame(MSG_PARAM_READ, {{ID, OTHER}}));
        break;
    case FROM_SENDING_SINGLE:
        param_set(ID, NEWER);
        sync_fixture::run();
        break;
    case FROM_SENDING:  // the newest was sent one run after an older value
    case FROM_SETTLING:
    case FROM_CHECKING:
        param_set(ID, OLDER);
        sync_fixture::run();
        param_set(ID, NEWER);
        sync_fixture::run();
        if (setup == FROM_SENDING)
            break;
        sync_fixture::receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
        if (setup == FROM_CHECKING)
            for (int r = 0; r <= SYNC_GAP; ++r)
                sync_fixture::run();
        break;
    case FROM_LOST:
        param_set(ID, NEWER);
        for (int r = 0; r < SYNC_TRIES * (SYNC_GAP + 1) - SYNC_GAP; ++r)
            sync_fixture::run();
        break;
    case FROM_OWED:
        sync_read_back(ID);
        sync_fixture::run();
        break;
    }
}

void phase_event(event_t event)
{
    switch (event) {
    case ANSWER_NEWER: sync_fixture::receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}})); break;
    case ANSWER_OLDER: sync_fixture::receive(pairs_frame(MSG_PARAM_WRITE, {{ID, OLDER}})); break;
    case ANSWER_OTHER: sync_fixture::receive(pairs_frame(MSG_PARAM_WRITE, {{ID, OTHER}})); break;
    case READ_NEWER: sync_fixture::receive(pairs_frame(MSG_PARAM_READ, {{ID, NEWER}})); break;
    case READ_OLDER: sync_fixture::receive(pairs_frame(MSG_PARAM_READ, {{ID, OLDER}})); break;
    case READ_OTHER: sync_fixture::receive(pairs_frame(MSG_PARAM_READ, {{ID, OTHER}})); break;
    case PUSH_OTHER: sync_fixture::receive(pairs_frame(MSG_PARAM_PUSH, {{ID, OTHER}})); break;
    case LATE_WINDOW:
        for (int r = 0; r <= SYNC_GAP; ++r)
            sync_fixture::run();
        break;
    case LAST_TRY:
        for (int r = 0; r < (SYNC_TRIES - 1) * (SYNC_GAP + 1); ++r)
            sync_fixture::run();
        break;
    case GIVE_UP_TIME:
        testing::internal::CaptureStdout();
        for (uint32_t t = 0; t <= SYNC_OWED_GIVE_UP_MS; t += SYNC_SEND_PERIOD_MS) {
            app_link_tick = sync_fixture::now;
            sync_fixture::run();
        }
        testing::internal::GetCapturedStdout();
        break;
    }
}

TEST_F(SyncFollowupTest, EveryPhaseMovesOnAsItsTableSays)
{
    enum sends_t { NOTHING, WRITE_NEWER, READ_ID };
    struct row_t {
        const char *what;
        setup_t from;
        sync_phase_t from_phase;
        event_t event;
        sync_phase_t next;
        sends_t sends;     // what the event's passes send
        uint16_t stored;   // the store afterwards
    };
    const row_t rows[] = {
        {"idle, a copy of an answer of another value", FROM_IDLE_WRITTEN, SYNC_PHASE_IDLE, ANSWER_OLDER, SYNC_PHASE_OWED, READ_ID, NEWER},
        {"idle, an answer for an id never written", FROM_IDLE_NEVER_WRITTEN, SYNC_PHASE_IDLE, ANSWER_OTHER, SYNC_PHASE_IDLE, NOTHING, 0},
        {"idle, the mixer's value read", FROM_IDLE_WRITTEN, SYNC_PHASE_IDLE, READ_OTHER, SYNC_PHASE_IDLE, NOTHING, OTHER},
        {"sending, answered, older try within the window", FROM_SENDING, SYNC_PHASE_SENDING, ANSWER_NEWER, SYNC_PHASE_SETTLING, NOTHING, NEWER},
        {"sending, answered, no older try", FROM_SENDING_SINGLE, SYNC_PHASE_SENDING, ANSWER_NEWER, SYNC_PHASE_SETTLING, NOTHING, NEWER},
        {"sending, answered with another value", FROM_SENDING, SYNC_PHASE_SENDING, ANSWER_OTHER, SYNC_PHASE_SENDING, NOTHING, NEWER},
        {"sending, read", FROM_SENDING, SYNC_PHASE_SENDING, READ_OTHER, SYNC_PHASE_SENDING, NOTHING, NEWER},
        {"sending, pushed", FROM_SENDING, SYNC_PHASE_SENDING, PUSH_OTHER, SYNC_PHASE_SENDING, NOTHING, OTHER},
        {"sending, the last try", FROM_SENDING_SINGLE, SYNC_PHASE_SENDING, LAST_TRY, SYNC_PHASE_LOST, WRITE_NEWER, NEWER},
        {"lost, answered", FROM_LOST, SYNC_PHASE_LOST, ANSWER_NEWER, SYNC_PHASE_SETTLING, NOTHING, NEWER},
        {"lost, answered with the mixer's own value", FROM_LOST, SYNC_PHASE_LOST, ANSWER_OTHER, SYNC_PHASE_OWED, READ_ID, NEWER},
        {"lost, the window ends", FROM_LOST, SYNC_PHASE_LOST, LATE_WINDOW, SYNC_PHASE_OWED, READ_ID, NEWER},
        {"lost, read (perhaps from before the last try)", FROM_LOST, SYNC_PHASE_LOST, READ_OTHER, SYNC_PHASE_LOST, NOTHING, NEWER},
        {"settling, an older try answered", FROM_SETTLING, SYNC_PHASE_SETTLING, ANSWER_OLDER, SYNC_PHASE_SENDING, WRITE_NEWER, NEWER},
        {"settling, another value answered", FROM_SETTLING, SYNC_PHASE_SETTLING, ANSWER_OTHER, SYNC_PHASE_SETTLING, NOTHING, NEWER},
        {"settling, a copy of the answer", FROM_SETTLING, SYNC_PHASE_SETTLING, ANSWER_NEWER, SYNC_PHASE_SETTLING, NOTHING, NEWER},
        {"settling, an older value read", FROM_SETTLING, SYNC_PHASE_SETTLING, READ_OLDER, SYNC_PHASE_SENDING, WRITE_NEWER, NEWER},
        {"settling, another value read (perhaps from before the edit)", FROM_SETTLING, SYNC_PHASE_SETTLING, READ_OTHER, SYNC_PHASE_SETTLING, NOTHING, NEWER},
        {"settling, pushed", FROM_SETTLING, SYNC_PHASE_SETTLING, PUSH_OTHER, SYNC_PHASE_SETTLING, NOTHING, OTHER},
        {"settling, the window ends", FROM_SETTLING, SYNC_PHASE_SETTLING, LATE_WINDOW, SYNC_PHASE_CHECKING, READ_ID, NEWER},
        {"settling alone, the window ends", FROM_SETTLING_ALONE, SYNC_PHASE_SETTLING, LATE_WINDOW, SYNC_PHASE_IDLE, NOTHING, NEWER},
        {"settling alone, pushed, the window ends", FROM_SETTLING_PUSHED, SYNC_PHASE_SETTLING, LATE_WINDOW, SYNC_PHASE_CHECKING, READ_ID, OTHER},
        {"settling alone, a value read, the window ends", FROM_SETTLING_READ, SYNC_PHASE_SETTLING, LATE_WINDOW, SYNC_PHASE_CHECKING, READ_ID, NEWER},
        {"checking, the edit holds", FROM_CHECKING, SYNC_PHASE_CHECKING, READ_NEWER, SYNC_PHASE_IDLE, NOTHING, NEWER},
        {"checking, an older try undid it", FROM_CHECKING, SYNC_PHASE_CHECKING, READ_OLDER, SYNC_PHASE_SENDING, WRITE_NEWER, NEWER},
        {"checking, the mixer's own value", FROM_CHECKING, SYNC_PHASE_CHECKING, READ_OTHER, SYNC_PHASE_IDLE, NOTHING, OTHER},
        {"checking, an older answer after the window", FROM_CHECKING, SYNC_PHASE_CHECKING, ANSWER_OLDER, SYNC_PHASE_CHECKING, NOTHING, NEWER},
        {"checking, pushed", FROM_CHECKING, SYNC_PHASE_CHECKING, PUSH_OTHER, SYNC_PHASE_IDLE, NOTHING, OTHER},
        {"owed, read", FROM_OWED, SYNC_PHASE_OWED, READ_OTHER, SYNC_PHASE_IDLE, NOTHING, OTHER},
        {"owed, pushed", FROM_OWED, SYNC_PHASE_OWED, PUSH_OTHER, SYNC_PHASE_IDLE, NOTHING, OTHER},
        {"owed, never answered", FROM_OWED, SYNC_PHASE_OWED, GIVE_UP_TIME, SYNC_PHASE_IDLE, READ_ID, 0},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        param_store(ID, 0);
        link_up();
        phase_setup(row.from);
        ASSERT_EQ(phase(), row.from_phase);
        sent.clear();
        link_up();
        phase_event(row.event);
        EXPECT_EQ(phase(), row.next);
        const std::vector<pair_t> writes = writes_sent();
        const std::vector<uint16_t> reads = reads_sent();
        EXPECT_EQ(!writes.empty(), row.sends == WRITE_NEWER);
        EXPECT_EQ(!reads.empty(), row.sends == READ_ID);
        for (const pair_t &w : writes)
            EXPECT_EQ(w, (pair_t{ID, NEWER}));
        for (uint16_t r : reads)
            EXPECT_EQ(r, ID);
        EXPECT_EQ(param_get(ID), row.stored);
        // The index bits match the phase.
        EXPECT_EQ(sync_bit_test(sync_owed_bits, ID), row.next == SYNC_PHASE_OWED || row.next == SYNC_PHASE_CHECKING);
        EXPECT_EQ(sync_bit_test(sync_timed_bits, ID), row.next == SYNC_PHASE_LOST || row.next == SYNC_PHASE_SETTLING);
    }
}

TEST_F(SyncFollowupTest, NoPhaseOutlastsItsBound)
{
    // Whatever phase a record is in, with the mixer silent it is IDLE again within the write's
    // tries, a late window, and the give-up time of link-up time.
    for (setup_t from : {FROM_SENDING, FROM_LOST, FROM_SETTLING, FROM_CHECKING, FROM_OWED}) {
        SCOPED_TRACE(static_cast<int>(from));
        sync_cancel_all();
        link_up();
        phase_setup(from);
        const uint32_t bound = SYNC_TRIES * (SYNC_GAP + 1) * SYNC_SEND_PERIOD_MS + 2 * SYNC_WRITE_LATE_MS +
                               SYNC_OWED_GIVE_UP_MS + SYNC_SEND_PERIOD_MS;
        testing::internal::CaptureStdout();
        for (uint32_t t = 0; t < bound && (sync_followup_busy() || sync_write_any); t += SYNC_SEND_PERIOD_MS) {
            app_link_tick = now;
            run();
        }
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(sync_followup_busy());
        EXPECT_EQ(phase(), SYNC_PHASE_IDLE);
        EXPECT_FALSE(sync_write_pending(ID));
    }
}

// ---------------------------------------------------------------------------------------------
// A change made on the mixer is never written over.

TEST_F(SyncFollowupTest, ChangeMadeOnTheMixerIsNeverWrittenOver)
{
    struct row_t {
        const char *what;
        bool overlap;             // the program sent 300, then 400 one run later
        uint32_t change_after_ms; // the mixer's own change, after it answered 400
        bool push_lost;
        uint32_t push_delay_ms;
        uint32_t stale_answer_ms; // a copy of the answer to 300 arrives this long after the answer (0: none)
    };
    const row_t rows[] = {
        {"push lost", true, 0, true, 0, 0},
        {"push 300 ms late", true, 0, false, 300, 0},
        {"mixer change 100 ms after the answer, push lost", true, 100, true, 0, 0},
        {"stale copy of an older answer 2 s later", true, 40, false, 0, 2000},
        {"prompt push (control)", true, 0, false, 0, 0},
        {"single edit, no overlap (control)", false, 0, false, 0, 0},
    };
    constexpr uint16_t FIRST = 300;
    constexpr uint16_t SECOND = 400;
    constexpr uint16_t MIXER = 777;
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        sent.clear();
        scripted_mixer_t mixer;
        mixer.latency_ms = 1;
        link_up();
        if (row.overlap) {
            param_set(ID, FIRST);
            mixer.pass(SYNC_SEND_PERIOD_MS);
        }
        param_set(ID, SECOND);
        mixer.pass(SYNC_SEND_PERIOD_MS);
        // The mixer answers 400 on the next pass.
        mixer.pass(1);
        ASSERT_FALSE(sync_write_pending(ID));
        ASSERT_EQ(mixer.values[ID], SECOND);
        const uint32_t answered = now;
        while (now - answered < row.change_after_ms)
            mixer.pass(1);
        const int64_t writes_before = mixer.writes_of[ID];
        mixer.change(ID, MIXER, now, row.push_lost, row.push_delay_ms);
        for (uint32_t t = 0; t < 3000; ++t) {
            if (row.stale_answer_ms && now - answered == row.stale_answer_ms)
                incoming = pairs_frame(MSG_PARAM_WRITE, {{ID, FIRST}});
            link_up();
            mixer.pass(1);
        }
        EXPECT_EQ(mixer.writes_of[ID], writes_before) << "the program wrote over the mixer's change";
        EXPECT_EQ(mixer.values[ID], MIXER);
        EXPECT_EQ(param_get(ID), mixer.values[ID]);
        EXPECT_FALSE(sync_followup_busy());
    }
}

TEST_F(SyncFollowupTest, LateAnswerOfAnOlderValueSendsTheNewestAgain)
{
    param_set(ID, OLDER);
    run();
    param_set(ID, NEWER);  // changed again before the first frame arrived
    run();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
    EXPECT_FALSE(sync_write_pending(ID));

    // The first frame reached the mixer last: the mixer now holds the older value.
    sent.clear();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, OLDER}}));
    EXPECT_EQ(writes_sent(), (std::vector<pair_t>{{ID, NEWER}}));
    EXPECT_EQ(param_get(ID), NEWER);
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
    EXPECT_FALSE(sync_write_pending(ID));
    // Another copy of the first frame may still come within the late window: checked once more.
    answer_check(ID, NEWER);
    sent.clear();
    for (int r = 0; r < 30; ++r)
        run();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(shown.back(), (pair_t{ID, NEWER}));
}

TEST_F(SyncFollowupTest, LateAnswerDuringAFullReadSendsTheNewestAgainAndTheReadKeepsIt)
{
    link_up();
    sync_request_all_values();
    param_set(ID, OLDER);
    run();
    param_set(ID, NEWER);
    run();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
    sent.clear();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, OLDER}}));
    EXPECT_EQ(writes_sent(), (std::vector<pair_t>{{ID, NEWER}}));
    // The read of the full read answered by the mixer before the newest value came back to it.
    receive(pairs_frame(MSG_PARAM_READ, {{ID, OLDER}}));
    EXPECT_EQ(param_get(ID), NEWER);
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
    EXPECT_FALSE(sync_write_pending(ID));
    EXPECT_EQ(param_get(ID), NEWER);
}

TEST_F(SyncFollowupTest, NewestIsSentAgainAFewTimesPerEditThenTheMixerIsReadBack)
{
    // Copies of the older frame keep landing on the mixer after each newest try is answered,
    // all within the late window: passes between the sender runs bring the answers.
    auto pass = [](const bytes &b) {
        now += 1;
        incoming.insert(incoming.end(), b.begin(), b.end());
        sync_step();
    };
    link_up();
    param_set(ID, OLDER);
    run();
    param_set(ID, NEWER);
    run();
    for (int fix = 1; fix <= SYNC_WRITE_FIXES; ++fix) {
        SCOPED_TRACE(fix);
        pass(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
        pass(pairs_frame(MSG_PARAM_WRITE, {{ID, OLDER}}));
        sent.clear();
        run();
        EXPECT_EQ(writes_sent(), (std::vector<pair_t>{{ID, NEWER}}));
        EXPECT_TRUE(reads_sent().empty());
    }
    pass(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
    sent.clear();
    pass(pairs_frame(MSG_PARAM_WRITE, {{ID, OLDER}}));
    run();
    EXPECT_TRUE(writes_sent().empty());
    EXPECT_EQ(reads_sent(), (std::vector<uint16_t>{ID}));
    // The mixer's value is taken and shown.
    receive(pairs_frame(MSG_PARAM_READ, {{ID, OLDER}}));
    EXPECT_EQ(param_get(ID), OLDER);
    EXPECT_EQ(shown.back(), (pair_t{ID, OLDER}));
    // A new edit has its own follow-ups: its count of fixes starts again.
    write_confirmed(ID, 444);
    sent.clear();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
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
    EXPECT_FALSE(sync_followup_busy());
}

TEST_F(SyncFollowupTest, WriteLostAfterItsLastTryIsReadBackOneLateWindowLater)
{
    struct row_t {
        const char *what;
        void (*during_gap)();
        int first_read_run;  // 0: none
    };
    // Run 25 is when a fifth try would go out: the late window after the last try has passed.
    const row_t rows[] = {
        {"no answer", [] {}, 25},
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
    for (int r = 1; r <= 25; ++r)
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
        // Every try is lost, and the late window after the last one passes: all four words are
        // asked for.
        for (int r = 1; r <= 24; ++r)
            run();
        sent.clear();
        run();
        std::vector<uint16_t> expected = loaded;
        expected.push_back(select);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(reads_sent(), expected);
        EXPECT_EQ(sync_owed_report().owed, 4);
        // The mixer stayed on type 1: the store and the page show its words.
        receive(pairs_frame(MSG_PARAM_READ, {{loaded[0], 1}, {loaded[1], 7}, {loaded[2], 8}, {select, 1}}));
        EXPECT_EQ(sync_owed_report().owed, 0);
        EXPECT_EQ(param_get(select), 1);
        for (size_t w = 0; w < loaded.size(); ++w)
            EXPECT_EQ(shown[shown.size() - 4 + w], (pair_t{loaded[w], param_get(loaded[w])}));
        EXPECT_EQ(param_get(loaded[0]), 1);
        EXPECT_EQ(param_get(loaded[1]), 7);
        EXPECT_EQ(param_get(loaded[2]), 8);
    }
}

TEST_F(SyncFollowupTest, EditThatOverlappedAnOlderWriteIsCheckedOnceAnswered)
{
    constexpr uint16_t OLD = 979;
    constexpr uint16_t NEW = 69;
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
        {"the edit held", false, 1, false, SYNC_GAP + 1, NEW, {}},
        {"an older frame reached the mixer later and undid it", false, 1, false, SYNC_GAP + 1, OLD, {{ID, NEW}}},
        {"the answer came twice", false, 1, true, SYNC_GAP, OLD, {{ID, NEW}}},
        {"the mixer changed the value meanwhile", false, 1, false, SYNC_GAP + 1, 5, {}},
        // The network may still hold a copy of an answered frame for a while: the older try went
        // out 100 ms before the answer of the newer one.
        {"the older write was answered, its try less than a late window before", true, SYNC_GAP - 1, false,
         SYNC_GAP + 1, OLD, {{ID, NEW}}},
        {"the older write was answered, its try a late window before", true, SYNC_GAP, false, 0, 0, {}},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        link_up();
        param_set(ID, OLD);
        run();
        if (row.older_answered)
            receive(pairs_frame(MSG_PARAM_WRITE, {{ID, OLD}}));
        const uint32_t older_sent = sync_followups[ID].sent_tick[0];
        while (now < older_sent + (row.runs_between - 1) * SYNC_SEND_PERIOD_MS)
            run();
        param_set(ID, NEW);
        run();
        // The newer write is answered; the older one's answer, if any, is lost.
        receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEW}}));
        if (row.answer_twice)
            receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEW}}));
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
        const uint16_t expected = row.mixer == OLD ? NEW : row.mixer;
        EXPECT_EQ(param_get(ID), expected);
        EXPECT_EQ(shown.back(), (pair_t{ID, expected}));
        if (!row.sent_again.empty())
            receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEW}}));
        // Every follow-up has ended: the older try is older than the late window now.
        sent.clear();
        for (int r = 0; r < 30; ++r)
            run();
        EXPECT_TRUE(sent.empty());
        EXPECT_FALSE(sync_followup_busy());
    }
    // A read reply while the edit settles that shows the older value is fixed at once.
    sync_cancel_all();
    link_up();
    param_set(ID, OLD);
    run();
    param_set(ID, NEW);
    run();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEW}}));
    sent.clear();
    receive(pairs_frame(MSG_PARAM_READ, {{ID, OLD}}));
    EXPECT_EQ(writes_sent(), (std::vector<pair_t>{{ID, NEW}}));
    EXPECT_EQ(param_get(ID), NEW);
}

// ---------------------------------------------------------------------------------------------
// Values that must arrive.

TEST_F(SyncFollowupTest, ValueThatMustArriveIsAskedForUntilItArrivesOrIsGivenUp)
{
    // The read table's four tries, then one ask a late window apart while the link is up, until
    // the give-up time of link-up time has passed.
    constexpr int RUNS = 600;
    constexpr int GIVE_UP_RUN = SYNC_OWED_GIVE_UP_MS / SYNC_SEND_PERIOD_MS + 1;
    std::vector<int> every_gap;
    for (int r = 1; r < GIVE_UP_RUN; r += SYNC_GAP + 1)
        every_gap.push_back(r);
    struct row_t {
        const char *what;
        bool alive;
        uint32_t last_reply_ago_ms;
        std::vector<int> runs;
        int owed_after;
        const char *said;
    };
    const row_t rows[] = {
        {"link up", true, 0, every_gap, 0, "1 values given up (not answered by the mixer): 100\n"},
        {"link down", false, 0, {1, 7, 13, 19}, 1, ""},
        {"no reply for the watchdog's limit", true, APP_LINK_TIMEOUT_MS, {1, 7, 13, 19}, 1, ""},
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
        EXPECT_EQ(sync_owed_report().owed, row.owed_after);
        // No full read is under way: only a give-up is told.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.said);
    }
    // The answer ends it.
    sync_cancel_all();
    link_up();
    sync_read_back(ID);
    EXPECT_EQ(read_runs(ID, 30), (std::vector<int>{1, 7, 13, 19, 25}));
    receive(pairs_frame(MSG_PARAM_READ, {{ID, 5}}));
    EXPECT_EQ(sync_owed_report().owed, 0);
    EXPECT_TRUE(read_runs(ID, 60).empty());
    // A plain request keeps its four tries.
    sync_cancel_all();
    link_up();
    param_request(ID);
    EXPECT_EQ(read_runs(ID, 40), (std::vector<int>{1, 7, 13, 19}));
}

// The main loop sleeps until the sync engine has work: an owed value is asked for, and its
// give-up clock runs, only while the link is up, so while the link is down it keeps no pass going
// (offline, a value owed since start woke the loop on every run of the 20 ms senders). A phase
// that ends by time keeps the runs going whatever the link.
TEST_F(SyncFollowupTest, OwedValuesKeepTheSendersRunningOnlyWhileTheLinkIsUp)
{
    enum waiting_t { OWED, LOST };
    struct row_t {
        const char *what;
        waiting_t waiting;
        bool alive;
        uint32_t last_reply_ago_ms;
        bool runs;  // whether the loop is due at the next run of the senders
    };
    const row_t rows[] = {
        {"owed, link up", OWED, true, 0, true},
        {"owed, link down", OWED, false, 0, false},
        {"owed, no reply for the watchdog's limit", OWED, true, APP_LINK_TIMEOUT_MS, false},
        {"last try lost, link down", LOST, false, 0, true},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        const auto link_as_in_row = [&row] {
            app_link_alive = row.alive ? 1 : 0;
            app_link_tick = now - row.last_reply_ago_ms;
        };
        link_as_in_row();
        for (int r = 0; r < 2; ++r)
            run();  // the edges of what earlier rows left
        ASSERT_EQ(sync_step_due_in(now), UINT32_MAX) << "nothing is due before";
        if (row.waiting == OWED) {
            sync_read_back(ID);
            // The read table's tries, until only the owed value is left.
            for (int r = 0; r < SYNC_TRIES * (SYNC_GAP + 1) + 2; ++r) {
                link_as_in_row();
                run();
            }
            ASSERT_EQ(sync_owed_report().owed, 1);
        } else {
            param_set(ID, NEWER);
            // The last try, and the passes until the write table lets it go.
            for (int r = 0; r < SYNC_TRIES * (SYNC_GAP + 1) - SYNC_GAP; ++r)
                run();
            for (int r = 0; r < SYNC_GAP && sync_write_any; ++r)
                run();
            ASSERT_EQ(phase(), SYNC_PHASE_LOST);
        }
        link_as_in_row();
        ASSERT_EQ(sync_read_any, 0);
        ASSERT_EQ(sync_write_any, 0);
        const uint32_t due_in = sync_step_due_in(now);
        if (row.runs)
            EXPECT_LE(due_in, SYNC_SEND_PERIOD_MS);
        else
            EXPECT_EQ(due_in, UINT32_MAX);
    }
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
    for (int pass = 0; pass < 4000 && reply_state().read_done == 0; ++pass) {
        now += 1;
        link_up();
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
            missing_when_finished = sync_owed_report().owed;
    }
    EXPECT_EQ(reply_state().read_done, 1);
    EXPECT_EQ(late_sends, LATE_SENDS_LOST + 1);
    EXPECT_EQ(missing_when_finished, 0);
    EXPECT_EQ(param_get(LATE_ID), LATE_ID + 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read finished!\n");
}

// A full read against a mixer that never answers some ids: the read ends within the give-up
// time, with its end-of-read work; every other id is read within a few seconds; the link
// watchdog's status reads go out every second throughout; read frames stay bounded.
TEST_F(SyncFollowupTest, ValuesTheMixerNeverAnswersStallNothing)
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
    };
    constexpr uint32_t OTHERS_READ_WITHIN_MS = 3000;
    constexpr uint32_t LIMIT_MS = SYNC_OWED_GIVE_UP_MS + 3000;
    constexpr uint16_t STATUS_ID = 3073;  // the first of the watchdog's status reads
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        sync_cancel_all();
        app_timers_clear();
        sent.clear();
        scripted_mixer_t mixer;
        for (uint16_t id = row.first; id < row.first + row.count; ++id)
            mixer.ignored.insert(id);
        for (uint16_t id = PARAM_METER_FIRST; id <= PARAM_METER_LAST; ++id)
            mixer.ignored.insert(id);  // live levels, not owed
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
        param_values.fill(0xDEAD);
        uint32_t others_read_at = 0;
        uint32_t ended_at = 0;
        std::vector<uint32_t> status_reads;
        const long long frames_before = mixer.read_frames;
        for (uint32_t t = 0; t < LIMIT_MS && !ended_at; ++t) {
            const size_t before = sent.size();
            link_up();
            mixer.pass(1);
            for (size_t f = before; f < sent.size(); ++f)
                if (sent[f][2] == MSG_PARAM_READ)
                    for (uint16_t id : frame_ids(sent[f]))
                        if (id == STATUS_ID && now - start > 1500)  // after the full read's own
                            status_reads.push_back(now);
            if (!others_read_at) {
                int32_t unread = 0;
                for (int32_t id = 0; id <= PARAM_ID_LAST; ++id)
                    unread += param_values[static_cast<size_t>(id)] == 0xDEAD && !mixer.ignored.count(static_cast<uint16_t>(id));
                if (unread == 0)
                    others_read_at = now;
            }
            if (reply_state().read_done)
                ended_at = now;
        }
        const std::string said = testing::internal::GetCapturedStdout();
        ASSERT_NE(ended_at, 0u) << "the full read never ended";
        EXPECT_LE(ended_at - start, SYNC_OWED_GIVE_UP_MS + 1000);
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
        // Read frames: the full read's, the owed re-asks (at most one frame a late window), the
        // status and keep-alive reads.
        const double seconds = (ended_at - start) / 1000.0;
        EXPECT_LE((mixer.read_frames - frames_before) / seconds, 1000.0 / SYNC_OWED_PERIOD_MS + 60);
        app_timers_clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Replies that come in pieces.

TEST_F(SyncFollowupTest, RepliesInPiecesBringNoRetries)
{
    // The mixer's bytes reach the core a few at a time, one piece per main-loop pass, as a
    // USB-serial adapter or a slow stream delivers them; passes come as fast as the bytes do.
    for (int32_t piece : {1, 4, 64}) {
        SCOPED_TRACE(piece);
        sync_cancel_all();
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
        // One read frame per 60 ids, the lock id first: nothing was asked twice.
        EXPECT_LE(mixer.read_frames, (PARAM_COUNT + SYNC_BATCH - 1) / SYNC_BATCH + 1);
    }
}

} // namespace
