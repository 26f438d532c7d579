// What the sync engine does when the mixer's answers do not confirm what was sent: each
// parameter's follow-up moves through its phases as the table at the head of the module says; an
// answer or a read of an older value of this program leads to a read-back, and only a read asked
// after the newest's answer that still shows an older value writes the newest again (bounded);
// any other value from the mixer is the mixer's own and is never written over, however late its
// push comes; a write answered with another value or not at all is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/base/app_timer.h"
#include "app/model/model_events.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/sync_followup.h"
#include "app/protocol/sync_pace.h"
#include "app/protocol/sync_send.h"
#include "tests/core/scripted_mixer.h"
#include "tests/core/sync_test_fixture.h"

using namespace sync_test;

namespace {

constexpr uint16_t ID = 100;  // a plain parameter (not a level meter)
constexpr uint16_t OLDER = 111;
constexpr uint16_t NEWER = 222;
constexpr uint16_t PENDING = 555;  // a new edit, marked and not sent yet
constexpr uint16_t OTHER = 777;    // a value this program never sent
// Runs of the 20 ms senders in the late bound.
constexpr int LATE_BOUND_RUNS = SYNC_LATE_BOUND_MS / SYNC_SEND_PERIOD_MS;

struct SyncFollowupTest : sync_fixture {
    static inline std::vector<pair_t> shown;  // what the page was told, in order

    void SetUp() override
    {
        sync_fixture::SetUp();
        answers_probes = true;
        shown.clear();
        const model_events_t events{.param_changed = [](uint16_t id, uint16_t value, uint8_t) { shown.push_back({id, value}); }};
        model_events_install(&events);
    }
    void TearDown() override
    {
        app_timers_clear();
        sync_fixture::TearDown();
    }

    // Starts a row afresh.
    static void restart()
    {
        answers_probes = true;
        sync_cancel_all();
        line_measured();
        sent.clear();
        link_up();
    }

    // The pairs of the write frames sent since the last clear.
    static std::vector<pair_t> writes_sent()
    {
        std::vector<pair_t> out;
        for (const bytes &f : sent_of_type(MSG_PARAM_WRITE))
            for (const pair_t &p : frame_pairs(f))
                out.push_back(p);
        return out;
    }
    // The ids of the read frames sent since the last clear, the keep-alive probe left out unless
    // asked for.
    static std::vector<uint16_t> reads_sent(bool with_probe = false)
    {
        std::vector<uint16_t> out;
        for (const bytes &f : sent_of_type(MSG_PARAM_READ))
            for (uint16_t id : frame_ids(f))
                if (with_probe || id != SYNC_KEEPALIVE_ID)
                    out.push_back(id);
        return out;
    }

    // The runs (1-based, of `runs`) in which a read of the id went out.
    static std::vector<int> read_runs(uint16_t id, int runs)
    {
        std::vector<int> out;
        for (int r = 1; r <= runs; ++r) {
            sent.clear();
            link_up();
            run();
            const std::vector<uint16_t> ids = reads_sent();
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                out.push_back(r);
        }
        return out;
    }

    // Runs until the id is read (a late bound at most) and answers with value.
    static void answer_read(uint16_t id, uint16_t value)
    {
        sent.clear();
        for (int r = 0; r < LATE_BOUND_RUNS + 2 && reads_sent().empty(); ++r) {
            link_up();
            run();
        }
        EXPECT_EQ(reads_sent(), std::vector<uint16_t>{id});
        receive(pairs_frame(MSG_PARAM_READ, {{id, value}}));
    }

    static sync_phase_t phase() { return sync_followups[ID].phase; }

    // Whether the mixer answers the keep-alive read, with which the sync engine probes a line that
    // may have gone quiet: then it leaves the values the tests ask for unanswered by its own
    // choice, and the line's retry time stays the quiet line's. A silent mixer answers nothing.
    static inline bool answers_probes = true;

    // One run of the 20 ms senders against the mixer.
    static void run()
    {
        const size_t before = sent.size();
        sync_fixture::run();
        for (size_t f = before; answers_probes && f < sent.size(); ++f) {
            if (sent[f][2] != MSG_PARAM_READ)
                continue;
            const std::vector<uint16_t> ids = frame_ids(sent[f]);
            if (std::find(ids.begin(), ids.end(), SYNC_KEEPALIVE_ID) != ids.end()) {
                const bytes reply = pairs_frame(MSG_PARAM_READ, {{SYNC_KEEPALIVE_ID, 1}});
                incoming.insert(incoming.end(), reply.begin(), reply.end());
            }
        }
    }
};

// ---------------------------------------------------------------------------------------------
// The table, walked: every phase reached through real events, every event with and without a new
// edit marked, and what each pair does.

enum from_t { FROM_IDLE, FROM_SENDING, FROM_LOST, FROM_SETTLING, FROM_CHECKING, FROM_CHECKING_STALE, FROM_OWED };
enum event_t { E_SENT, E_LAST_TRY, E_ANS_STORED, E_ANS_OLDER, E_ANS_OTHER, E_READ_STORED, E_READ_OLDER, E_READ_OTHER,
               E_PUSH_STORED, E_PUSH_OTHER, E_WINDOW_END, E_GIVE_UP, E_FORGET };
enum does_t {
    NOTHING,    // no write marked or confirmed, no read asked
    WRITES,     // the stored value is marked for writing again
    CONFIRMS,   // the pending write is answered: its mark is cleared
    READS,      // the id is asked for
    GIVES_UP,   // counted as given up
};

void reach(from_t from)
{
    switch (from) {
    case FROM_IDLE:  // a single edit, answered a late bound ago
        param_set(ID, NEWER);
        sync_fixture::run();
        sync_fixture::receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
        for (int r = 0; r <= LATE_BOUND_RUNS; ++r)
            sync_fixture::run();
        break;
    case FROM_SENDING:  // the newest went out one run after an older value
    case FROM_LOST:
    case FROM_SETTLING:
    case FROM_CHECKING:
    case FROM_CHECKING_STALE:
        param_set(ID, OLDER);
        sync_fixture::run();
        param_set(ID, NEWER);
        sync_fixture::run();
        if (from == FROM_SENDING)
            break;
        if (from == FROM_LOST) {
            for (int r = 0; r < (SYNC_TRIES - 1) * (SYNC_GAP + 1); ++r)
                sync_fixture::run();
            break;
        }
        if (from == FROM_CHECKING_STALE)
            param_request(ID);  // a read of the id is on its way when the check starts
        sync_fixture::receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
        if (from == FROM_CHECKING || from == FROM_CHECKING_STALE)
            sync_followup_event(ID, SYNC_EVENT_ANSWERED, OLDER, sync_fixture::now);
        break;
    case FROM_OWED:
        param_store(ID, NEWER);
        sync_read_back(ID);
        break;
    }
}

TEST_F(SyncFollowupTest, EveryPhaseMovesOnEveryEventAsItsTableSays)
{
    struct row_t {
        from_t from;
        event_t event;
        bool new_edit;     // a new edit (PENDING) is marked before the event
        sync_phase_t next;
        bool taken;        // the store takes the value (read and pushed values)
        does_t does;
    };
    constexpr sync_phase_t IDL = SYNC_PHASE_IDLE, SND = SYNC_PHASE_SENDING, LST = SYNC_PHASE_LOST,
                           STL = SYNC_PHASE_SETTLING, CHK = SYNC_PHASE_CHECKING, OWD = SYNC_PHASE_OWED;
    const row_t rows[] = {
        // IDLE
        {FROM_IDLE, E_SENT, false, SND, false, NOTHING},
        {FROM_IDLE, E_LAST_TRY, false, IDL, false, NOTHING},  // impossible
        {FROM_IDLE, E_ANS_STORED, false, IDL, false, NOTHING},  // a copy of an answer that came before
        {FROM_IDLE, E_ANS_OLDER, false, OWD, false, READS},
        {FROM_IDLE, E_ANS_OTHER, false, OWD, false, READS},
        {FROM_IDLE, E_READ_STORED, false, IDL, true, NOTHING},
        {FROM_IDLE, E_READ_OLDER, false, IDL, true, NOTHING},
        {FROM_IDLE, E_READ_OTHER, false, IDL, true, NOTHING},
        {FROM_IDLE, E_PUSH_STORED, false, IDL, true, NOTHING},
        {FROM_IDLE, E_PUSH_OTHER, false, IDL, true, NOTHING},
        {FROM_IDLE, E_WINDOW_END, false, IDL, false, NOTHING},  // impossible
        {FROM_IDLE, E_GIVE_UP, false, IDL, false, NOTHING},     // impossible
        {FROM_IDLE, E_FORGET, false, IDL, false, NOTHING},
        {FROM_IDLE, E_SENT, true, SND, false, NOTHING},
        {FROM_IDLE, E_LAST_TRY, true, IDL, false, NOTHING},
        {FROM_IDLE, E_ANS_STORED, true, STL, false, CONFIRMS},
        {FROM_IDLE, E_ANS_OLDER, true, IDL, false, NOTHING},
        {FROM_IDLE, E_ANS_OTHER, true, IDL, false, NOTHING},
        {FROM_IDLE, E_READ_STORED, true, IDL, false, NOTHING},
        {FROM_IDLE, E_READ_OLDER, true, IDL, false, NOTHING},
        {FROM_IDLE, E_READ_OTHER, true, IDL, false, NOTHING},
        {FROM_IDLE, E_PUSH_STORED, true, IDL, true, NOTHING},
        {FROM_IDLE, E_PUSH_OTHER, true, IDL, true, NOTHING},
        {FROM_IDLE, E_WINDOW_END, true, IDL, false, NOTHING},
        {FROM_IDLE, E_GIVE_UP, true, IDL, false, NOTHING},
        {FROM_IDLE, E_FORGET, true, IDL, false, NOTHING},
        // SENDING: the write table holds the id's tries, with or without a newer edit marked
        {FROM_SENDING, E_SENT, false, SND, false, NOTHING},
        {FROM_SENDING, E_LAST_TRY, false, LST, false, NOTHING},
        {FROM_SENDING, E_ANS_STORED, false, STL, false, CONFIRMS},
        {FROM_SENDING, E_ANS_OLDER, false, SND, false, NOTHING},
        {FROM_SENDING, E_ANS_OTHER, false, SND, false, NOTHING},
        {FROM_SENDING, E_READ_STORED, false, SND, false, NOTHING},
        {FROM_SENDING, E_READ_OLDER, false, SND, false, NOTHING},
        {FROM_SENDING, E_READ_OTHER, false, SND, false, NOTHING},
        {FROM_SENDING, E_PUSH_STORED, false, SND, true, NOTHING},
        {FROM_SENDING, E_PUSH_OTHER, false, SND, true, NOTHING},
        {FROM_SENDING, E_WINDOW_END, false, SND, false, NOTHING},  // impossible
        {FROM_SENDING, E_GIVE_UP, false, SND, false, NOTHING},     // impossible
        {FROM_SENDING, E_FORGET, false, IDL, false, NOTHING},
        {FROM_SENDING, E_SENT, true, SND, false, NOTHING},
        {FROM_SENDING, E_LAST_TRY, true, LST, false, NOTHING},
        {FROM_SENDING, E_ANS_STORED, true, STL, false, CONFIRMS},
        {FROM_SENDING, E_ANS_OLDER, true, SND, false, NOTHING},
        {FROM_SENDING, E_ANS_OTHER, true, SND, false, NOTHING},
        {FROM_SENDING, E_READ_STORED, true, SND, false, NOTHING},
        {FROM_SENDING, E_READ_OLDER, true, SND, false, NOTHING},
        {FROM_SENDING, E_READ_OTHER, true, SND, false, NOTHING},
        {FROM_SENDING, E_PUSH_STORED, true, SND, true, NOTHING},
        {FROM_SENDING, E_PUSH_OTHER, true, SND, true, NOTHING},
        {FROM_SENDING, E_WINDOW_END, true, SND, false, NOTHING},
        {FROM_SENDING, E_GIVE_UP, true, SND, false, NOTHING},
        {FROM_SENDING, E_FORGET, true, IDL, false, NOTHING},
        // LOST
        {FROM_LOST, E_SENT, false, SND, false, NOTHING},
        {FROM_LOST, E_LAST_TRY, false, LST, false, NOTHING},  // impossible
        {FROM_LOST, E_ANS_STORED, false, STL, false, NOTHING},
        {FROM_LOST, E_ANS_OLDER, false, CHK, false, READS},
        {FROM_LOST, E_ANS_OTHER, false, OWD, false, READS},
        {FROM_LOST, E_READ_STORED, false, LST, false, NOTHING},
        {FROM_LOST, E_READ_OLDER, false, LST, false, NOTHING},
        {FROM_LOST, E_READ_OTHER, false, LST, false, NOTHING},
        {FROM_LOST, E_PUSH_STORED, false, OWD, true, READS},
        {FROM_LOST, E_PUSH_OTHER, false, OWD, true, READS},
        {FROM_LOST, E_WINDOW_END, false, OWD, false, READS},
        {FROM_LOST, E_GIVE_UP, false, LST, false, NOTHING},  // impossible
        {FROM_LOST, E_FORGET, false, IDL, false, NOTHING},
        {FROM_LOST, E_SENT, true, SND, false, NOTHING},
        {FROM_LOST, E_LAST_TRY, true, LST, false, NOTHING},
        {FROM_LOST, E_ANS_STORED, true, STL, false, CONFIRMS},
        {FROM_LOST, E_ANS_OLDER, true, LST, false, NOTHING},
        {FROM_LOST, E_ANS_OTHER, true, LST, false, NOTHING},
        {FROM_LOST, E_READ_STORED, true, LST, false, NOTHING},
        {FROM_LOST, E_READ_OLDER, true, LST, false, NOTHING},
        {FROM_LOST, E_READ_OTHER, true, LST, false, NOTHING},
        {FROM_LOST, E_PUSH_STORED, true, LST, true, NOTHING},
        {FROM_LOST, E_PUSH_OTHER, true, LST, true, NOTHING},
        {FROM_LOST, E_WINDOW_END, true, SND, false, NOTHING},
        {FROM_LOST, E_GIVE_UP, true, LST, false, NOTHING},
        {FROM_LOST, E_FORGET, true, IDL, false, NOTHING},
        // SETTLING (an older try went out within the late bound before the answer)
        {FROM_SETTLING, E_SENT, false, SND, false, NOTHING},
        {FROM_SETTLING, E_LAST_TRY, false, STL, false, NOTHING},  // impossible
        {FROM_SETTLING, E_ANS_STORED, false, STL, false, NOTHING},
        {FROM_SETTLING, E_ANS_OLDER, false, CHK, false, READS},
        {FROM_SETTLING, E_ANS_OTHER, false, CHK, false, READS},
        {FROM_SETTLING, E_READ_STORED, false, STL, true, NOTHING},
        {FROM_SETTLING, E_READ_OLDER, false, CHK, false, READS},
        {FROM_SETTLING, E_READ_OTHER, false, CHK, false, READS},
        {FROM_SETTLING, E_PUSH_STORED, false, STL, true, NOTHING},
        {FROM_SETTLING, E_PUSH_OTHER, false, CHK, true, READS},
        {FROM_SETTLING, E_WINDOW_END, false, CHK, false, READS},
        {FROM_SETTLING, E_GIVE_UP, false, STL, false, NOTHING},  // impossible
        {FROM_SETTLING, E_FORGET, false, IDL, false, NOTHING},
        {FROM_SETTLING, E_SENT, true, SND, false, NOTHING},
        {FROM_SETTLING, E_LAST_TRY, true, STL, false, NOTHING},
        {FROM_SETTLING, E_ANS_STORED, true, STL, false, CONFIRMS},
        {FROM_SETTLING, E_ANS_OLDER, true, STL, false, NOTHING},
        {FROM_SETTLING, E_ANS_OTHER, true, STL, false, NOTHING},
        {FROM_SETTLING, E_READ_STORED, true, STL, false, NOTHING},
        {FROM_SETTLING, E_READ_OLDER, true, STL, false, NOTHING},
        {FROM_SETTLING, E_READ_OTHER, true, STL, false, NOTHING},
        {FROM_SETTLING, E_PUSH_STORED, true, STL, true, NOTHING},
        {FROM_SETTLING, E_PUSH_OTHER, true, STL, true, NOTHING},
        {FROM_SETTLING, E_WINDOW_END, true, SND, false, NOTHING},
        {FROM_SETTLING, E_GIVE_UP, true, STL, false, NOTHING},
        {FROM_SETTLING, E_FORGET, true, IDL, false, NOTHING},
        // CHECKING (no earlier read of the id on its way: the next read decides)
        {FROM_CHECKING, E_SENT, false, SND, false, NOTHING},
        {FROM_CHECKING, E_LAST_TRY, false, CHK, false, NOTHING},  // impossible
        {FROM_CHECKING, E_ANS_STORED, false, CHK, false, NOTHING},
        {FROM_CHECKING, E_ANS_OLDER, false, CHK, false, NOTHING},
        {FROM_CHECKING, E_ANS_OTHER, false, CHK, false, NOTHING},
        {FROM_CHECKING, E_READ_STORED, false, STL, true, NOTHING},
        {FROM_CHECKING, E_READ_OLDER, false, SND, false, WRITES},
        {FROM_CHECKING, E_READ_OTHER, false, STL, true, NOTHING},
        {FROM_CHECKING, E_PUSH_STORED, false, CHK, true, NOTHING},
        {FROM_CHECKING, E_PUSH_OTHER, false, CHK, true, NOTHING},
        {FROM_CHECKING, E_WINDOW_END, false, CHK, false, NOTHING},  // impossible
        {FROM_CHECKING, E_GIVE_UP, false, IDL, false, GIVES_UP},
        {FROM_CHECKING, E_FORGET, false, IDL, false, NOTHING},
        {FROM_CHECKING, E_SENT, true, SND, false, NOTHING},
        {FROM_CHECKING, E_LAST_TRY, true, CHK, false, NOTHING},
        {FROM_CHECKING, E_ANS_STORED, true, STL, false, CONFIRMS},
        {FROM_CHECKING, E_ANS_OLDER, true, CHK, false, NOTHING},
        {FROM_CHECKING, E_ANS_OTHER, true, CHK, false, NOTHING},
        {FROM_CHECKING, E_READ_STORED, true, IDL, false, NOTHING},
        {FROM_CHECKING, E_READ_OLDER, true, IDL, false, NOTHING},
        {FROM_CHECKING, E_READ_OTHER, true, IDL, false, NOTHING},
        {FROM_CHECKING, E_PUSH_STORED, true, CHK, true, NOTHING},
        {FROM_CHECKING, E_PUSH_OTHER, true, CHK, true, NOTHING},
        {FROM_CHECKING, E_WINDOW_END, true, CHK, false, NOTHING},
        {FROM_CHECKING, E_GIVE_UP, true, IDL, false, GIVES_UP},
        {FROM_CHECKING, E_FORGET, true, IDL, false, NOTHING},
        // CHECKING while a read asked before the check is on its way: its reply does not decide
        {FROM_CHECKING_STALE, E_READ_OLDER, false, CHK, false, NOTHING},
        {FROM_CHECKING_STALE, E_READ_OTHER, false, CHK, false, NOTHING},
        // OWED
        {FROM_OWED, E_SENT, false, SND, false, NOTHING},
        {FROM_OWED, E_LAST_TRY, false, OWD, false, NOTHING},  // impossible
        {FROM_OWED, E_ANS_STORED, false, OWD, false, NOTHING},
        {FROM_OWED, E_ANS_OLDER, false, OWD, false, NOTHING},
        {FROM_OWED, E_ANS_OTHER, false, OWD, false, NOTHING},
        {FROM_OWED, E_READ_STORED, false, IDL, true, NOTHING},
        {FROM_OWED, E_READ_OLDER, false, IDL, true, NOTHING},
        {FROM_OWED, E_READ_OTHER, false, IDL, true, NOTHING},
        {FROM_OWED, E_PUSH_STORED, false, IDL, true, NOTHING},
        {FROM_OWED, E_PUSH_OTHER, false, IDL, true, NOTHING},
        {FROM_OWED, E_WINDOW_END, false, OWD, false, NOTHING},  // impossible
        {FROM_OWED, E_GIVE_UP, false, IDL, false, GIVES_UP},
        {FROM_OWED, E_FORGET, false, IDL, false, NOTHING},
        {FROM_OWED, E_SENT, true, SND, false, NOTHING},
        {FROM_OWED, E_LAST_TRY, true, OWD, false, NOTHING},
        {FROM_OWED, E_ANS_STORED, true, STL, false, CONFIRMS},
        {FROM_OWED, E_ANS_OLDER, true, OWD, false, NOTHING},
        {FROM_OWED, E_ANS_OTHER, true, OWD, false, NOTHING},
        {FROM_OWED, E_READ_STORED, true, IDL, false, NOTHING},
        {FROM_OWED, E_READ_OLDER, true, IDL, false, NOTHING},
        {FROM_OWED, E_READ_OTHER, true, IDL, false, NOTHING},
        {FROM_OWED, E_PUSH_STORED, true, IDL, true, NOTHING},
        {FROM_OWED, E_PUSH_OTHER, true, IDL, true, NOTHING},
        {FROM_OWED, E_WINDOW_END, true, OWD, false, NOTHING},
        {FROM_OWED, E_GIVE_UP, true, IDL, false, GIVES_UP},
        {FROM_OWED, E_FORGET, true, IDL, false, NOTHING},
    };
    constexpr sync_phase_t FROM_PHASE[] = {SYNC_PHASE_IDLE, SYNC_PHASE_SENDING, SYNC_PHASE_LOST, SYNC_PHASE_SETTLING,
                                           SYNC_PHASE_CHECKING, SYNC_PHASE_CHECKING, SYNC_PHASE_OWED};
    // Every phase meets every event with and without a new edit.
    for (from_t from : {FROM_IDLE, FROM_SENDING, FROM_LOST, FROM_SETTLING, FROM_CHECKING, FROM_OWED})
        for (int e = E_SENT; e <= E_FORGET; ++e)
            for (bool edit : {false, true})
                EXPECT_EQ(std::count_if(std::begin(rows), std::end(rows), [&](const row_t &r) {
                              return r.from == from && r.event == e && r.new_edit == edit;
                          }), 1) << "phase " << from << " event " << e << " edit " << edit;

    for (const row_t &row : rows) {
        SCOPED_TRACE(testing::Message() << "phase " << row.from << " event " << row.event << " new edit " << row.new_edit);
        restart();
        param_store(ID, 0);
        reach(row.from);
        ASSERT_EQ(phase(), FROM_PHASE[row.from]);
        if (row.new_edit)
            param_store_pending(ID, PENDING);
        sync_bit_clear(sync_read_bits, ID);
        sync_read_state[ID] = 0;
        const bool pending_before = sync_write_pending(ID);
        const uint16_t stored = param_values[ID];
        uint16_t value = 0;
        sync_event_t event = SYNC_EVENT_SENT;
        switch (row.event) {
        case E_SENT: event = SYNC_EVENT_SENT; value = stored; break;
        case E_LAST_TRY: event = SYNC_EVENT_LAST_TRY; break;
        case E_ANS_STORED: event = SYNC_EVENT_ANSWERED; value = stored; break;
        case E_ANS_OLDER: event = SYNC_EVENT_ANSWERED; value = OLDER; break;
        case E_ANS_OTHER: event = SYNC_EVENT_ANSWERED; value = OTHER; break;
        case E_READ_STORED: event = SYNC_EVENT_READ; value = stored; break;
        case E_READ_OLDER: event = SYNC_EVENT_READ; value = OLDER; break;
        case E_READ_OTHER: event = SYNC_EVENT_READ; value = OTHER; break;
        case E_PUSH_STORED: event = SYNC_EVENT_PUSHED; value = stored; break;
        case E_PUSH_OTHER: event = SYNC_EVENT_PUSHED; value = OTHER; break;
        case E_WINDOW_END: event = SYNC_EVENT_WINDOW_END; break;
        case E_GIVE_UP: event = SYNC_EVENT_GIVE_UP; break;
        case E_FORGET: event = SYNC_EVENT_FORGET; break;
        }
        const bool taken = sync_followup_event(ID, event, value, now);
        EXPECT_EQ(phase(), row.next);
        EXPECT_EQ(taken, row.taken);
        const bool pending_after = sync_write_pending(ID);
        EXPECT_EQ(!pending_before && pending_after, row.does == WRITES);
        EXPECT_EQ(pending_before && !pending_after, row.does == CONFIRMS);
        EXPECT_EQ(sync_bit_test(sync_read_bits, ID), row.does == READS);
        EXPECT_EQ(sync_owed_report().given_up, row.does == GIVES_UP ? 1 : 0);
        // The index bits match the phase.
        EXPECT_EQ(sync_bit_test(sync_owed_bits, ID), row.next == SYNC_PHASE_OWED || row.next == SYNC_PHASE_CHECKING);
        EXPECT_EQ(sync_bit_test(sync_timed_bits, ID), row.next == SYNC_PHASE_LOST || row.next == SYNC_PHASE_SETTLING);
    }
}

TEST_F(SyncFollowupTest, NoPhaseOutlastsItsBound)
{
    // Whatever phase a record is in, with the mixer silent it is IDLE again within the write's
    // tries, a retry time, the late bound and the owed asks (all at the quiet line's retry time).
    uint32_t owed_ms = 0;
    for (uint8_t k = 1; k <= SYNC_OWED_TRIES; ++k)
        owed_ms += std::min<uint32_t>(SYNC_RTO_MIN_MS << k, SYNC_RTO_MAX_MS);
    const uint32_t bound = SYNC_TRIES * SYNC_WRITE_GAP_MS + SYNC_LATE_BOUND_MS + SYNC_TRIES * SYNC_RTO_MIN_MS +
                           owed_ms + SYNC_RTO_MIN_MS + 2 * SYNC_SEND_PERIOD_MS;
    for (from_t from : {FROM_SENDING, FROM_LOST, FROM_SETTLING, FROM_CHECKING, FROM_OWED}) {
        SCOPED_TRACE(static_cast<int>(from));
        restart();
        reach(from);
        testing::internal::CaptureStdout();
        uint32_t t = 0;
        for (; t < bound && (sync_followup_busy() || sync_write_any); t += SYNC_SEND_PERIOD_MS) {
            link_up();
            run();
        }
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(sync_followup_busy()) << "still busy after " << t << " ms";
        EXPECT_EQ(phase(), SYNC_PHASE_IDLE);
        EXPECT_FALSE(sync_write_pending(ID));
    }
}

// ---------------------------------------------------------------------------------------------
// A change made on the mixer is never written over, and the store ends with what the mixer holds.

TEST_F(SyncFollowupTest, ChangeMadeOnTheMixerIsNeverWrittenOver)
{
    constexpr uint16_t FIRST = 300;
    constexpr uint16_t SECOND = 400;
    constexpr uint16_t MIXER = 777;
    struct row_t {
        const char *what;
        bool overlap;               // the program sent FIRST, then SECOND
        uint32_t second_after_ms;   // ... this much later
        uint32_t first_answer_late; // the answer of FIRST comes this much later than it would
        int32_t change_at_ms;       // the mixer's own change, this long after SECOND was answered
                                    // (negative: before the edit was made)
        bool push_lost;
        uint32_t push_delay_ms;
        uint32_t stale_answer_ms;   // a copy of the answer of FIRST arrives this long after the
                                    // answer of SECOND (0: none)
        bool mixer_changes = true;  // the mixer changes the value itself (else it ends with the edit)
        uint32_t first_held_ms = 0; // the write of FIRST is held this long on its way (lands late)
        uint32_t second_answer_late = 0;  // the answer of SECOND comes this much later
        int32_t read_backs_lost = 0;      // replies to the program's reads of the id that are lost
    };
    const row_t rows[] = {
        {"push lost", true, 20, 0, 0, true, 0, 0},
        {"push 300 ms late", true, 20, 0, 0, false, 300, 0},
        {"mixer change 100 ms after the answer, push lost", true, 20, 0, 100, true, 0, 0},
        {"stale copy of an older answer 2 s later", true, 20, 0, 40, false, 0, 2000},
        {"prompt push (control)", true, 20, 0, 0, false, 0, 0},
        {"single edit, no overlap (control)", false, 0, 0, 0, false, 0, 0},
        // The older value's answer overtaken by the newest's; the mixer's change comes before the
        // late answer (its push late) or after it.
        {"answers reordered by 50 ms, change before, push 300 ms late", true, 25, 50, 20, false, 300, 0},
        {"answers reordered by 150 ms, change before, push 300 ms late", true, 25, 150, 60, false, 300, 0},
        {"answers reordered by 300 ms, change before, push 300 ms late", true, 25, 300, 100, false, 300, 0},
        {"answers reordered by 50 ms, change after", true, 25, 50, 100, false, 0, 0},
        {"answers reordered by 150 ms, change after", true, 25, 150, 200, false, 0, 0},
        {"answers reordered by 300 ms, change after", true, 25, 300, 350, false, 0, 0},
        {"change made before the edit, push 60 ms late", false, 0, 0, -10, false, 60, 0},
        {"change made before the edit, push 300 ms late", false, 0, 0, -10, false, 300, 0},
        {"change made before the edit, push 1000 ms late", false, 0, 0, -10, false, 1000, 0},
        {"change made before an overlapped edit, push 300 ms late", true, 25, 0, -10, false, 300, 0},
        // The older write lands after the newest and undoes it: the newest stands again within a
        // few retry times, its answer before or after the older one's, a read-back lost or not.
        {"older write lands after the newest, answers in that order", true, 25, 0, 0, false, 0, 0, false, 60},
        {"older write lands after the newest, answers in that order, read-back lost", true, 25, 0, 0, false, 0, 0,
         false, 60, 0, 1},
        {"older write lands after the newest, its answer first", true, 25, 0, 0, false, 0, 0, false, 60, 80},
        {"older write lands after the newest, its answer first, read-back lost", true, 25, 0, 0, false, 0, 0, false,
         60, 80, 1},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        restart();
        scripted_mixer_t mixer;
        mixer.latency_ms = 1;
        mixer.answer_delay = [&row](uint16_t, uint16_t value) {
            return value == FIRST ? row.first_answer_late : value == SECOND ? row.second_answer_late : 0u;
        };
        // Only the first landing of FIRST is held: a copy of the edit it undid is the fix.
        mixer.land_delay = [&row, held = false](uint16_t, uint16_t value) mutable {
            const bool hold = value == FIRST && !held;
            held = held || hold;
            return hold ? row.first_held_ms : 0u;
        };
        if (row.read_backs_lost > 0)
            mixer.lose_reads[ID] = row.read_backs_lost;
        // The mixer's change made before the edit: it holds MIXER, its push is still on its way.
        if (row.change_at_ms < 0)
            mixer.change(ID, MIXER, now, row.push_lost, row.push_delay_ms);
        mixer.pass(static_cast<uint32_t>(-std::min(row.change_at_ms, 0)));
        if (row.overlap) {
            param_set(ID, FIRST);
            mixer.pass(SYNC_SEND_PERIOD_MS);
            for (uint32_t t = 0; t < row.second_after_ms; ++t)
                mixer.pass(1);
        }
        param_set(ID, SECOND);
        for (int t = 0; t < 40 && (writes_sent().empty() || writes_sent().back().value != SECOND); ++t)
            mixer.pass(1);
        for (int t = 0; t < 400 && sync_write_pending(ID); ++t)
            mixer.pass(1);
        ASSERT_FALSE(sync_write_pending(ID));
        const uint32_t answered = now;
        const uint32_t retry = sync_pace_retry_ms();
        int64_t writes_before = mixer.writes_of[ID];
        if (row.mixer_changes && row.change_at_ms >= 0) {
            while (now - answered < static_cast<uint32_t>(row.change_at_ms)) {
                link_up();
                mixer.pass(1);
            }
            writes_before = mixer.writes_of[ID];
            mixer.change(ID, MIXER, now, row.push_lost, row.push_delay_ms);
        }
        // When the mixer last came to hold what it ends with.
        uint32_t holds_since = 0;
        for (uint32_t t = 0; t < 4000; ++t) {
            if (row.stale_answer_ms && now - answered == row.stale_answer_ms)
                incoming = pairs_frame(MSG_PARAM_WRITE, {{ID, FIRST}});
            const uint16_t before = mixer.values[ID];
            link_up();
            mixer.pass(1);
            if (mixer.values[ID] != before)
                holds_since = now;
        }
        if (row.mixer_changes && row.change_at_ms >= 0) {
            EXPECT_EQ(mixer.writes_of[ID], writes_before) << "the program wrote over the mixer's change";
        }
        // A change made before the edit is overwritten by the edit itself, as the user meant.
        const uint16_t holds = row.mixer_changes && row.change_at_ms >= 0 ? MIXER : SECOND;
        EXPECT_EQ(mixer.values[ID], holds);
        if (row.first_held_ms > 0) {
            EXPECT_LE(holds_since - answered, 3 * retry) << "the newest stood again only " << holds_since - answered
                                                          << " ms after its answer";
        }
        EXPECT_EQ(param_get(ID), mixer.values[ID]) << "the store ends unlike the mixer";
        EXPECT_FALSE(sync_followup_busy());
    }
}

TEST_F(SyncFollowupTest, OnlyAFreshReadThatShowsAnOlderValueWritesTheNewestAgain)
{
    struct row_t {
        const char *what;
        uint16_t fresh_read;               // what the read asked after the late answer finds
        std::vector<pair_t> written_again;
        uint16_t stored;
    };
    const row_t rows[] = {
        {"the older frame reached the mixer last", OLDER, {{ID, NEWER}}, NEWER},
        {"only its answer was late: the mixer holds the newest", NEWER, {}, NEWER},
        {"the mixer changed the value meanwhile", OTHER, {}, OTHER},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        restart();
        param_set(ID, OLDER);
        run();
        param_set(ID, NEWER);
        run();
        receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
        EXPECT_FALSE(sync_write_pending(ID));
        // The older value's answer comes after the newest's: nothing is written by itself, the
        // value is read back.
        sent.clear();
        receive(pairs_frame(MSG_PARAM_WRITE, {{ID, OLDER}}));
        EXPECT_TRUE(writes_sent().empty());
        EXPECT_EQ(reads_sent(), std::vector<uint16_t>{ID});
        sent.clear();
        receive(pairs_frame(MSG_PARAM_READ, {{ID, row.fresh_read}}));
        run();
        EXPECT_EQ(writes_sent(), row.written_again);
        EXPECT_EQ(param_get(ID), row.stored);
        EXPECT_EQ(shown.back(), (pair_t{ID, row.stored}));
        if (!row.written_again.empty())
            receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
        EXPECT_FALSE(sync_write_pending(ID));
    }
    // A read reply that may answer a read asked before the newest's answer decides nothing.
    restart();
    param_set(ID, OLDER);
    run();
    param_set(ID, NEWER);
    param_request(ID);  // a read of the id goes out with the newest
    run();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
    sent.clear();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, OLDER}}));
    receive(pairs_frame(MSG_PARAM_READ, {{ID, OLDER}}));  // the earlier read's reply
    EXPECT_TRUE(writes_sent().empty());
    EXPECT_EQ(param_get(ID), NEWER);
    answer_read(ID, OLDER);  // the fresh read decides
    run();
    EXPECT_EQ(writes_sent(), (std::vector<pair_t>{{ID, NEWER}}));
}

TEST_F(SyncFollowupTest, NewestIsWrittenAgainAFewTimesPerEditThenTheMixerIsShown)
{
    // Copies of the older frame keep landing on the mixer after each newest try is answered, and
    // every fresh read shows it.
    restart();
    param_set(ID, OLDER);
    run();
    param_set(ID, NEWER);
    run();
    for (int fix = 1; fix <= SYNC_WRITE_FIXES; ++fix) {
        SCOPED_TRACE(fix);
        receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
        receive(pairs_frame(MSG_PARAM_WRITE, {{ID, OLDER}}));
        sent.clear();
        receive(pairs_frame(MSG_PARAM_READ, {{ID, OLDER}}));
        run();
        EXPECT_EQ(writes_sent(), (std::vector<pair_t>{{ID, NEWER}}));
    }
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, OLDER}}));
    sent.clear();
    receive(pairs_frame(MSG_PARAM_READ, {{ID, OLDER}}));
    run();
    EXPECT_TRUE(writes_sent().empty());
    // The mixer's value is taken and shown.
    EXPECT_EQ(param_get(ID), OLDER);
    EXPECT_EQ(shown.back(), (pair_t{ID, OLDER}));
    // A new edit has its own follow-ups: its count of fixes starts again.
    param_set(ID, 444);
    run();
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 444}}));
    receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEWER}}));
    sent.clear();
    receive(pairs_frame(MSG_PARAM_READ, {{ID, NEWER}}));
    run();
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

TEST_F(SyncFollowupTest, WriteLostAfterItsLastTryIsReadBackOneRetryTimeLater)
{
    struct row_t {
        const char *what;
        void (*during_gap)();  // at run 20
        bool passes;           // ... in a pass of its own
        int first_read_run;    // 0: none
    };
    // Run 25 is when a fifth try would go out: the retry time after the last try has passed.
    const row_t rows[] = {
        {"no answer", [] {}, false, 25},
        {"the last try is answered", [] { receive(pairs_frame(MSG_PARAM_WRITE, {{ID, 500}})); }, true, 0},
        {"written again", [] { param_set(ID, 600); }, false, 0},
        // Did the last try land after the push? Asked at once.
        {"the mixer pushes its value", [] { receive(pairs_frame(MSG_PARAM_PUSH, {{ID, 9}})); }, true, 20},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        restart();
        param_set(ID, 500);
        for (int r = 1; r <= 19; ++r)
            run();
        EXPECT_FALSE(sync_write_pending(ID));
        sent.clear();
        row.during_gap();
        int first_read = reads_sent().empty() ? 0 : 20;
        for (int r = row.passes ? 21 : 20; r <= 40 && first_read == 0; ++r) {
            sent.clear();
            run();
            if (!reads_sent().empty())
                first_read = r;
        }
        EXPECT_EQ(first_read, row.first_read_run);
    }
    // The read brings the mixer's value into the store and onto the page.
    restart();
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
        restart();
        const uint16_t select = param_id(CHAN_TYPE_FX, fx, FX_CODE_SELECT);
        const std::vector<uint16_t> loaded = {param_id(CHAN_TYPE_FX, fx, FX_CODE_TYPE),
                                              param_id(CHAN_TYPE_FX, fx, FX_CODE_PARAM1),
                                              param_id(CHAN_TYPE_FX, fx, FX_CODE_PARAM2)};
        param_set(select, 3);
        for (size_t w = 0; w < loaded.size(); ++w)
            param_store(loaded[w], static_cast<uint16_t>(40 + w));
        // Every try is lost, and the retry time after the last one passes: all four words are
        // asked for.
        for (int r = 1; r <= 24; ++r)
            run();
        sent.clear();
        run();
        std::vector<uint16_t> expected = loaded;
        expected.push_back(select);
        std::sort(expected.begin(), expected.end());
        std::vector<uint16_t> asked = reads_sent();
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, expected);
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

TEST_F(SyncFollowupTest, EditThatOverlappedAnOlderWriteIsCheckedARetryTimeAfterItsAnswerAndAtTheLateBound)
{
    constexpr uint16_t OLD = 979;
    constexpr uint16_t NEW = 69;
    struct row_t {
        const char *what;
        bool older_answered;        // the older write was answered before the edit left
        uint32_t older_sent_before; // the older write's last try, this long before the edit's
        bool checked;               // the edit is read back
        uint16_t mixer;             // what the first check finds
        std::vector<pair_t> sent_again;
    };
    const row_t rows[] = {
        {"the edit held", false, SYNC_SEND_PERIOD_MS, true, NEW, {}},
        {"an older frame reached the mixer later and undid it", false, SYNC_SEND_PERIOD_MS, true, OLD, {{ID, NEW}}},
        {"the mixer changed the value meanwhile", false, SYNC_SEND_PERIOD_MS, true, 5, {}},
        // The network may still hold a copy of an answered frame for a while.
        {"the older write was answered, its try 1 s before", true, 1000, true, OLD, {{ID, NEW}}},
        {"the older write was answered, its try a late bound before", true, SYNC_LATE_BOUND_MS, false, 0, {}},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        restart();
        param_set(ID, OLD);
        run();
        if (row.older_answered)
            receive(pairs_frame(MSG_PARAM_WRITE, {{ID, OLD}}));
        const uint32_t older_sent = sync_followups[ID].sent_tick[0];
        while (now + SYNC_SEND_PERIOD_MS < older_sent + row.older_sent_before)
            run();
        param_set(ID, NEW);
        run();
        receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEW}}));
        ASSERT_FALSE(sync_write_pending(ID));
        const uint32_t answered = now;
        const uint32_t retry = sync_pace_retry_ms();
        // The first check: a retry time after the answer, when an older frame that landed after
        // the newest would have been answered.
        uint32_t read_at = 0;
        for (int r = 0; r <= LATE_BOUND_RUNS + 2 && read_at == 0; ++r) {
            sent.clear();
            link_up();
            run();
            if (!reads_sent().empty())
                read_at = now;
        }
        EXPECT_EQ(read_at != 0, row.checked);
        if (!row.checked)
            continue;
        EXPECT_GE(read_at - answered, retry);
        EXPECT_LE(read_at - answered, retry + SYNC_SEND_PERIOD_MS);
        EXPECT_EQ(reads_sent(), std::vector<uint16_t>{ID});
        sent.clear();
        receive(pairs_frame(MSG_PARAM_READ, {{ID, row.mixer}}));
        run();
        EXPECT_EQ(writes_sent(), row.sent_again);
        const uint16_t expected = row.mixer == OLD ? NEW : row.mixer;
        EXPECT_EQ(param_get(ID), expected);
        EXPECT_EQ(shown.back(), (pair_t{ID, expected}));
        if (!row.sent_again.empty())
            receive(pairs_frame(MSG_PARAM_WRITE, {{ID, NEW}}));
        // Checked again once any older frame had time to land, and every follow-up ends; the
        // mixer now holds what the store shows, and nothing more is written.
        sent.clear();
        uint32_t last_read_at = 0;
        for (int r = 0; r < 3 * LATE_BOUND_RUNS && sync_followup_busy(); ++r) {
            const size_t before = sent.size();
            link_up();
            run();
            for (size_t f = before; f < sent.size(); ++f) {
                if (sent[f][2] != MSG_PARAM_READ)
                    continue;
                const std::vector<uint16_t> ids = frame_ids(sent[f]);
                if (std::find(ids.begin(), ids.end(), ID) != ids.end()) {
                    last_read_at = now;
                    const bytes reply = pairs_frame(MSG_PARAM_READ, {{ID, expected}});
                    incoming.insert(incoming.end(), reply.begin(), reply.end());
                }
            }
        }
        EXPECT_FALSE(sync_followup_busy());
        EXPECT_GE(last_read_at - answered, SYNC_LATE_BOUND_MS);
        EXPECT_TRUE(writes_sent().empty());
        EXPECT_EQ(param_get(ID), expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Values that must arrive.

TEST_F(SyncFollowupTest, ValueThatMustArriveIsAskedForUntilItArrivesOrIsGivenUp)
{
    // The read table's four tries a retry time apart, then the owed sender's asks at growing
    // intervals while the link is up, then given up.
    std::vector<int> owed_runs = {1, 7, 13, 19};
    int at = 19 + 2 * (SYNC_RTO_MIN_MS / SYNC_SEND_PERIOD_MS);
    for (uint8_t k = 1; k <= SYNC_OWED_TRIES; ++k) {
        owed_runs.push_back(at);
        at += static_cast<int>(std::min<uint32_t>(SYNC_RTO_MIN_MS << k, SYNC_RTO_MAX_MS) / SYNC_SEND_PERIOD_MS);
    }
    const int runs = owed_runs.back() + 40;
    struct row_t {
        const char *what;
        bool alive;
        uint32_t last_reply_ago_ms;
        std::vector<int> runs;
        int owed_after;
        const char *said;
    };
    const row_t rows[] = {
        {"link up", true, 0, owed_runs, 0, "1 values given up (no answer received): 100\n"},
        // A mixer that is not there answers no probe either: the retry time backs off once the
        // probe after the first try's timeout goes unanswered too.
        {"link down", false, 0, {1, 7, 13, 25}, 1, ""},
        {"no reply for the watchdog's limit", true, APP_LINK_TIMEOUT_MS, {1, 7, 13, 25}, 1, ""},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        restart();
        answers_probes = row.last_reply_ago_ms == 0 && row.alive;
        app_link_alive = row.alive ? 1 : 0;
        testing::internal::CaptureStdout();
        sync_read_back(ID);
        std::vector<int> seen;
        for (int r = 1; r <= runs; ++r) {
            app_link_tick = now + SYNC_SEND_PERIOD_MS - row.last_reply_ago_ms;  // the link's state stands still
            sent.clear();
            run();
            const std::vector<uint16_t> ids = reads_sent();
            if (std::find(ids.begin(), ids.end(), ID) != ids.end())
                seen.push_back(r);
        }
        EXPECT_EQ(seen, row.runs);
        EXPECT_EQ(sync_owed_report().owed, row.owed_after);
        // No full read is under way: only a give-up is told.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.said);
    }
    // The answer ends it.
    restart();
    sync_read_back(ID);
    EXPECT_EQ(read_runs(ID, 31), (std::vector<int>{1, 7, 13, 19, 31}));
    receive(pairs_frame(MSG_PARAM_READ, {{ID, 5}}));
    EXPECT_EQ(sync_owed_report().owed, 0);
    EXPECT_TRUE(read_runs(ID, 60).empty());
    // A plain request keeps its four tries.
    restart();
    param_request(ID);
    EXPECT_EQ(read_runs(ID, 40), (std::vector<int>{1, 7, 13, 19}));
}

// The main loop sleeps until the sync engine has work: an owed value is asked for, and its
// asks counted towards giving it up, only while the link is up, so while the link is down it keeps
// no pass going (offline, a value owed since start woke the loop on every run of the 20 ms
// senders). A phase that ends by time wakes the loop at its end whatever the link.
TEST_F(SyncFollowupTest, OwedValuesKeepTheSendersRunningOnlyWhileTheLinkIsUp)
{
    enum waiting_t { OWED, LOST };
    struct row_t {
        const char *what;
        waiting_t waiting;
        bool alive;
        uint32_t last_reply_ago_ms;
        bool due;   // whether the loop has anything due (when the next ask or the phase's end comes)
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
        line_measured();
        const auto link_as_in_row = [&row] {
            app_link_alive = row.alive ? 1 : 0;
            app_link_tick = now - row.last_reply_ago_ms;
        };
        link_as_in_row();
        for (int r = 0; r < 2; ++r)
            run();  // the edges of what earlier rows left
        ASSERT_EQ(sync_step_due_in(now), UINT32_MAX) << "nothing is due before";
        if (row.waiting == OWED) {
            // A mixer that is not there answers no probe either.
            answers_probes = row.alive && row.last_reply_ago_ms == 0;
            sync_read_back(ID);
            // The read table's tries (backing off where the mixer is not there), until only the
            // owed value is left and nothing is awaited.
            for (int r = 0; r < 3 * SYNC_TRIES * (SYNC_GAP + 1); ++r) {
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
        if (row.due)
            EXPECT_LE(due_in, SYNC_RTO_MAX_MS);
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
    for (int pass = 0; pass < 40000 && reply_state().read_done == 0; ++pass) {
        now += 1;
        link_up();
        sent.clear();
        sync_step();
        // The mixer answers every read at once, but the replies for one id are lost a while
        // and the meters are never answered (they are live levels, not owed).
        std::vector<pair_t> reply;
        for (uint16_t id : reads_sent(true)) {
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

} // namespace
