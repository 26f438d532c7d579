// Follow-ups of the sync engine, one record per parameter, moved only by sync_followup_event.
//
// The write table (sync_write_bits) sends each edit up to SYNC_TRIES times, a retry time apart,
// until the mixer answers it with the stored value; the read table (sync_read_bits) asks for
// values. What follows a write, and what must still arrive, is the record's phase. "pending" is
// the guard: a write of the id is marked in the write table (a new edit not yet answered).
//
// Every phase alike:
// | event       | pending | next phase and what is done                                           |
// |-------------|---------|-----------------------------------------------------------------------|
// | SENT v      | any     | SENDING; v kept with its tick (a value other than the newest is a new |
// |             |         | edit: its fixes start at 0)                                           |
// | FORGET      | any     | IDLE; nothing is kept (sync_followup_clear applies it to every record |
// |             |         | at once: a full read or a cancel of everything)                       |
// | READ_BACK   | any     | OWED: asked for until it arrives (a record already owed or checked    |
// |             |         | keeps its asks); an effect return's type choice also owes the words   |
// |             |         | the choice loads                                                      |
// | READ, PUSHED| any     | (first) an id given up is no longer counted as never answered         |
//
// Per phase ("stored": the value equals the store's; "older": a value this program sent for the
// id before its newest, within SYNC_LATE_BOUND_MS before the newest's answer, or before now where
// there was none; "other": any other value, the mixer's own):
// | phase    | event        | pending | next phase and what is done                             |
// |----------|--------------|---------|---------------------------------------------------------|
// | IDLE     | ANSWERED     | yes     | stored: the write is confirmed, SETTLING; else nothing  |
// |          |              | no      | stored: nothing (a copy of an answer that came before); |
// |          |              |         | else, for an id this program wrote: OWED, read back     |
// |          | READ         | yes/no  | not taken / taken                                       |
// |          | PUSHED       | any     | taken                                                   |
// |          | LAST_TRY, WINDOW_END, GIVE_UP | | impossible: ignored                               |
// | SENDING  | ANSWERED     | any     | stored: confirmed, SETTLING; else nothing (sent again)  |
// |          | READ         | any     | not taken: the edit is on its way                       |
// |          | PUSHED       | any     | taken (the next try sends the mixer's value back to it) |
// |          | LAST_TRY     | any     | LOST until a retry time has passed                      |
// |          | WINDOW_END, GIVE_UP |  | impossible                                              |
// | LOST     | ANSWERED     | yes     | stored: confirmed, SETTLING; else nothing               |
// |          |              | no      | stored: SETTLING; older: CHECKING; other: OWED (the     |
// |          |              |         | mixer keeps its own value)                              |
// |          | READ         | any     | not taken (it may answer a read from before the try)    |
// |          | PUSHED       | yes/no  | taken / taken, and OWED: did the last try land after it?|
// |          | WINDOW_END   | yes/no  | SENDING (that write has follow-ups of its own) / OWED   |
// |          | LAST_TRY, GIVE_UP |    | impossible                                              |
// | SETTLING | ANSWERED     | yes     | stored: confirmed, SETTLING again; else nothing         |
// |          |              | no      | stored: nothing; else CHECKING                          |
// |          | READ         | yes     | not taken                                               |
// |          |              | no      | stored: taken; else not taken, CHECKING (it may answer  |
// |          |              |         | a read sent before the edit reached the mixer)          |
// |          | PUSHED       | yes     | taken                                                   |
// |          |              | no      | taken; when it differs, CHECKING (the push may have     |
// |          |              |         | left the mixer before the edit reached it)              |
// |          | WINDOW_END   | yes     | SENDING                                                 |
// |          |              | no      | CHECKING while checks are left (older tries of other    |
// |          |              |         | values went out within the late bound before the        |
// |          |              |         | answer: a retry time after it, and at the late bound's  |
// |          |              |         | end), else IDLE                                         |
// |          | LAST_TRY, GIVE_UP |    | impossible                                              |
// | CHECKING | ANSWERED     | yes/no  | stored: confirmed, SETTLING / nothing: the read decides |
// |          | READ         | yes     | not taken; IDLE: the new edit has its own follow-ups    |
// |          |              | no      | a reply to a read asked before the check: not taken.    |
// |          |              |         | Else stored: settled (*); older: fix (**); other: taken,|
// |          |              |         | settled (*)                                             |
// |          | PUSHED       | any     | taken; the check's read decides                         |
// |          | GIVE_UP      | any     | IDLE, given up; the store keeps its value               |
// |          | LAST_TRY, WINDOW_END |  | impossible                                             |
// | OWED     | ANSWERED     | yes/no  | stored: confirmed, SETTLING / nothing                   |
// |          | READ         | yes/no  | IDLE, not taken / IDLE, taken                           |
// |          | PUSHED       | any     | IDLE, taken                                             |
// |          | GIVE_UP      | any     | IDLE, given up; the store keeps its value               |
// |          | LAST_TRY, WINDOW_END |  | impossible                                             |
//
// (*) settled: SETTLING again until the late bound after the newest's answer has passed (a push
// that differs within it is read back once more, and a check left is made at its end), else IDLE.
// (**) fix: only a read asked after the newest's answer that still shows an older value of this
// program makes it write again. While fewer than SYNC_WRITE_FIXES fixes were made for the edit,
// the stored value is marked for writing again (SENDING); after that the mixer's value is taken.
//
// An answer or a read of an older value never writes by itself: it leads to a read-back, and a
// value from the mixer that is not one of this program's is the mixer's own and is never written
// over.
//
// Every phase ends by itself: SENDING by the write table's last try or an answer, LOST after a
// retry time, SETTLING after the late bound, CHECKING and OWED with a value or after the read
// table's tries and SYNC_OWED_TRIES asks of the owed sender (asked only while the link is up: while
// it is down they wait, and the full re-read after it comes back starts them over).
#include "app/protocol/sync_followup.h"

#include <algorithm>
#include <bit>

#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/sync_state.h"
#include "app/protocol/link.h"
#include "app/protocol/sync_pace.h"

std::array<sync_followup_t, PARAM_COUNT> sync_followups{};
std::array<uint32_t, SYNC_PARAM_WORDS> sync_timed_bits{};
std::array<uint32_t, SYNC_PARAM_WORDS> sync_owed_bits{};

namespace {

// The words a return loads itself when its effect-type select word (a word of its own, not
// described as a channel word) chooses a type.
constexpr uint8_t SYNC_FX_RETURNS = 2;
constexpr std::array<uint8_t, 3> SYNC_FX_LOADED_CODES = {FX_CODE_TYPE, FX_CODE_PARAM1, FX_CODE_PARAM2};

// Ids given up and not answered since.
std::array<uint32_t, SYNC_PARAM_WORDS> sync_given_up_bits{};
// Records in the timed and owed phases, and ids given up: kept as the bits change.
int32_t sync_timed_count = 0;
int32_t sync_owed_count = 0;
int32_t sync_given_up_count = 0;
// Where the owed sender's next scan starts: each owed value gets its turn.
uint16_t sync_owed_cursor = 0;

bool sync_is_meter(uint16_t id)
{
    return id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST;
}

bool sync_phase_timed(sync_phase_t phase)
{
    return phase == SYNC_PHASE_LOST || phase == SYNC_PHASE_SETTLING;
}

bool sync_phase_owed(sync_phase_t phase)
{
    return phase == SYNC_PHASE_OWED || phase == SYNC_PHASE_CHECKING;
}

bool sync_due(uint32_t now, uint32_t at)
{
    return static_cast<int32_t>(now - at) >= 0;
}

// Sets or clears the id's bit, keeping the count of bits set.
void sync_bit_put(std::array<uint32_t, SYNC_PARAM_WORDS> &bits, int32_t &count, uint16_t id, bool on)
{
    if (sync_bit_test(bits, id) == on)
        return;
    if (on)
        sync_bit_set(bits, id);
    else
        sync_bit_clear(bits, id);
    count += on ? 1 : -1;
}

// Every change of phase goes through here, so the index bits always match the records.
void sync_phase_set(uint16_t id, sync_phase_t phase)
{
    sync_followup_t &f = sync_followups[id];
    f.phase = phase;
    sync_bit_put(sync_timed_bits, sync_timed_count, id, sync_phase_timed(phase));
    sync_bit_put(sync_owed_bits, sync_owed_count, id, sync_phase_owed(phase));
    if (phase == SYNC_PHASE_IDLE)
        f.fixes = 0;
}

// Whether value is an older value of the id's tries (not its newest) whose last try went out less
// than the late bound before the tick ref.
bool sync_older_value(const sync_followup_t &f, uint16_t value, uint32_t ref)
{
    if (f.sent_count == 0 || value == f.sent_value[0])
        return false;
    for (int32_t k = 1; k < f.sent_count; ++k)
        if (f.sent_value[static_cast<size_t>(k)] == value && ref - f.sent_tick[static_cast<size_t>(k)] < SYNC_LATE_BOUND_MS)
            return true;
    return false;
}

// Whether an older try of another value went out within the late bound before the tick ref.
bool sync_overlapped(const sync_followup_t &f, uint32_t ref)
{
    for (int32_t k = 1; k < f.sent_count; ++k)
        if (f.sent_value[static_cast<size_t>(k)] != f.sent_value[0] &&
            ref - f.sent_tick[static_cast<size_t>(k)] < SYNC_LATE_BOUND_MS)
            return true;
    return false;
}

// The tick an older value is judged against: the newest's answer, or now where it has none.
uint32_t sync_older_ref(const sync_followup_t &f, uint32_t now)
{
    return f.answered ? f.answered_at : now;
}

// The mixer's value is asked for until it arrives or is given up. Reading back an effect
// return's effect-type select word also reads back the words that choosing a type loads on the
// mixer. A check does not believe the replies still due to reads asked before it.
void sync_owe(uint16_t id, sync_phase_t phase, uint32_t now)
{
    param_request(id);
    if (sync_is_meter(id))
        return;
    sync_followup_t &f = sync_followups[id];
    if (!sync_phase_owed(f.phase)) {
        f.owed_asks = 0;
        f.tick = now;
    }
    f.stale = phase == SYNC_PHASE_CHECKING ? sync_pace_asks_out(id, now) : 0;
    f.stale_until = sync_pace_sent_at(id) + SYNC_LATE_BOUND_MS;
    sync_phase_set(id, phase);
    for (uint8_t fx = 0; fx < SYNC_FX_RETURNS; ++fx) {
        if (id != param_id(CHAN_TYPE_FX, fx, FX_CODE_SELECT))
            continue;
        for (uint8_t code : SYNC_FX_LOADED_CODES)
            sync_followup_event(param_id(CHAN_TYPE_FX, fx, code), SYNC_EVENT_READ_BACK, 0, now);
    }
}

// The stored value is marked for writing again.
void sync_write_again(uint16_t id)
{
    sync_bit_set(sync_write_bits, id);
    sync_write_any = 1;
    sync_write_state[id] = sync_state_marked(sync_write_state[id]);
    sync_phase_set(id, SYNC_PHASE_SENDING);
}

// The mixer answered the newest value at tick now: frames older than the edit may still land
// until the late bound has passed.
void sync_settle(uint16_t id, uint32_t now)
{
    sync_followup_t &f = sync_followups[id];
    f.checks = sync_overlapped(f, now) ? 2 : 0;
    f.answered = 1;
    f.answered_at = now;
    f.tick = now + (f.checks > 0 ? sync_pace_retry_ms() : SYNC_LATE_BOUND_MS);
    sync_phase_set(id, SYNC_PHASE_SETTLING);
}

// A pending write is answered with its value: its mark is cleared, and the pacing hears of the
// answer (after the only try, a round trip of the line).
void sync_write_confirmed(uint16_t id, uint32_t now)
{
    if (sync_write_pending(id)) {
        const sync_followup_t &f = sync_followups[id];
        if (f.sent_count > 0 && f.sent_value[0] == param_values[id])
            sync_pace_write_answered(f.sent_tick[0], now, sync_state_tries(sync_write_state[id]) == SYNC_TRIES - 1);
        sync_bit_clear(sync_write_bits, id);
        sync_write_state[id] = sync_state_cleared(sync_write_state[id]);
    }
    sync_settle(id, now);
}

// A check ended: SETTLING again while the late bound after the newest's answer lasts (a check left
// is made at its end), else IDLE.
void sync_settled(uint16_t id, uint32_t now)
{
    sync_followup_t &f = sync_followups[id];
    if (f.answered && now - f.answered_at < SYNC_LATE_BOUND_MS) {
        f.checks = std::min<uint8_t>(f.checks, 1);
        f.tick = f.answered_at + SYNC_LATE_BOUND_MS;
        sync_phase_set(id, SYNC_PHASE_SETTLING);
    } else {
        sync_phase_set(id, SYNC_PHASE_IDLE);
    }
}

void sync_give_up(uint16_t id)
{
    sync_bit_put(sync_given_up_bits, sync_given_up_count, id, true);
    sync_phase_set(id, SYNC_PHASE_IDLE);
}

// A try carrying value went out at the tick now: kept, newest first; older values that can no
// longer be on their way are forgotten.
void sync_sent(sync_followup_t &f, uint16_t value, uint32_t now)
{
    if (f.sent_count > 0 && f.sent_value[0] == value) {
        f.sent_tick[0] = now;
        return;
    }
    f.fixes = 0;  // a new edit
    f.answered = 0;
    int32_t kept = 0;
    for (int32_t k = 0; k < f.sent_count && kept < SYNC_SENT_KEPT - 1; ++k) {
        if (now - f.sent_tick[static_cast<size_t>(k)] >= SYNC_LATE_BOUND_MS)
            continue;
        f.sent_value[static_cast<size_t>(kept)] = f.sent_value[static_cast<size_t>(k)];
        f.sent_tick[static_cast<size_t>(kept)] = f.sent_tick[static_cast<size_t>(k)];
        ++kept;
    }
    std::move_backward(f.sent_value.begin(), f.sent_value.begin() + kept, f.sent_value.begin() + kept + 1);
    std::move_backward(f.sent_tick.begin(), f.sent_tick.begin() + kept, f.sent_tick.begin() + kept + 1);
    f.sent_value[0] = value;
    f.sent_tick[0] = now;
    f.sent_count = static_cast<uint8_t>(kept + 1);
}

// An event that cannot reach the phase (see the table): nothing changes.
bool sync_impossible()
{
    return false;
}

bool sync_in_idle(uint16_t id, sync_event_t event, uint16_t value, bool pending, uint32_t now)
{
    const sync_followup_t &f = sync_followups[id];
    switch (event) {
    case SYNC_EVENT_ANSWERED:
        if (value == param_values[id]) {
            if (pending)
                sync_write_confirmed(id, now);
        } else if (!pending && f.sent_count > 0) {
            // A copy of an older answer, or a late frame landed: read back, never written over.
            sync_owe(id, SYNC_PHASE_OWED, now);
        }
        return false;
    case SYNC_EVENT_READ:
        return !pending;
    case SYNC_EVENT_PUSHED:
        return true;
    case SYNC_EVENT_SENT:
    case SYNC_EVENT_FORGET:
    case SYNC_EVENT_READ_BACK:
        return false;  // moved alike in every phase
    case SYNC_EVENT_LAST_TRY:
    case SYNC_EVENT_WINDOW_END:
    case SYNC_EVENT_GIVE_UP:
    case SYNC_EVENT_COUNT:
        return sync_impossible();
    }
    return false;
}

bool sync_in_sending(uint16_t id, sync_event_t event, uint16_t value, uint32_t now)
{
    switch (event) {
    case SYNC_EVENT_ANSWERED:
        if (value == param_values[id])
            sync_write_confirmed(id, now);
        return false;
    case SYNC_EVENT_READ:
        return false;
    case SYNC_EVENT_PUSHED:
        return true;
    case SYNC_EVENT_LAST_TRY:
        sync_followups[id].tick = now + sync_pace_retry_ms();
        sync_phase_set(id, SYNC_PHASE_LOST);
        return false;
    case SYNC_EVENT_SENT:
    case SYNC_EVENT_FORGET:
    case SYNC_EVENT_READ_BACK:
        return false;
    case SYNC_EVENT_WINDOW_END:
    case SYNC_EVENT_GIVE_UP:
    case SYNC_EVENT_COUNT:
        return sync_impossible();
    }
    return false;
}

bool sync_in_lost(uint16_t id, sync_event_t event, uint16_t value, bool pending, uint32_t now)
{
    const sync_followup_t &f = sync_followups[id];
    switch (event) {
    case SYNC_EVENT_ANSWERED:
        if (value == param_values[id])
            sync_write_confirmed(id, now);
        else if (!pending)
            sync_owe(id, sync_older_value(f, value, now) ? SYNC_PHASE_CHECKING : SYNC_PHASE_OWED, now);
        return false;
    case SYNC_EVENT_READ:
        return false;
    case SYNC_EVENT_PUSHED:
        if (!pending)
            sync_owe(id, SYNC_PHASE_OWED, now);
        return true;
    case SYNC_EVENT_WINDOW_END:
        if (pending)
            sync_phase_set(id, SYNC_PHASE_SENDING);
        else
            sync_owe(id, SYNC_PHASE_OWED, now);
        return false;
    case SYNC_EVENT_SENT:
    case SYNC_EVENT_FORGET:
    case SYNC_EVENT_READ_BACK:
        return false;
    case SYNC_EVENT_LAST_TRY:
    case SYNC_EVENT_GIVE_UP:
    case SYNC_EVENT_COUNT:
        return sync_impossible();
    }
    return false;
}

bool sync_in_settling(uint16_t id, sync_event_t event, uint16_t value, bool pending, uint32_t now)
{
    sync_followup_t &f = sync_followups[id];
    const bool stored = value == param_values[id];
    switch (event) {
    case SYNC_EVENT_ANSWERED:
        if (stored && pending)
            sync_write_confirmed(id, now);
        else if (!stored && !pending)
            sync_owe(id, SYNC_PHASE_CHECKING, now);
        return false;
    case SYNC_EVENT_READ:
        if (pending)
            return false;
        if (stored)
            return true;
        sync_owe(id, SYNC_PHASE_CHECKING, now);
        return false;
    case SYNC_EVENT_PUSHED:
        if (!stored && !pending)
            sync_owe(id, SYNC_PHASE_CHECKING, now);
        return true;
    case SYNC_EVENT_WINDOW_END:
        if (pending) {
            sync_phase_set(id, SYNC_PHASE_SENDING);
        } else if (f.checks > 0) {
            // An older frame may have landed after the newest: the mixer's value is checked
            // against the edit, a retry time after the answer and once more when any older frame
            // had time to land.
            --f.checks;
            sync_owe(id, SYNC_PHASE_CHECKING, now);
        } else {
            sync_phase_set(id, SYNC_PHASE_IDLE);
        }
        return false;
    case SYNC_EVENT_SENT:
    case SYNC_EVENT_FORGET:
    case SYNC_EVENT_READ_BACK:
        return false;
    case SYNC_EVENT_LAST_TRY:
    case SYNC_EVENT_GIVE_UP:
    case SYNC_EVENT_COUNT:
        return sync_impossible();
    }
    return false;
}

// A read reply while the id is checked: replies to reads asked before the check do not decide;
// the first that does is what the mixer holds since the newest's answer.
bool sync_check_read(uint16_t id, uint16_t value, uint32_t now)
{
    sync_followup_t &f = sync_followups[id];
    if (f.stale > 0 && !sync_due(now, f.stale_until)) {
        --f.stale;
        return false;
    }
    f.stale = 0;
    if (value != param_values[id] && sync_older_value(f, value, sync_older_ref(f, now)) &&
        f.fixes < SYNC_WRITE_FIXES) {
        // An older try of this program reached the mixer after the newest: written again.
        ++f.fixes;
        sync_write_again(id);
        return false;
    }
    sync_settled(id, now);
    return true;
}

bool sync_in_checking(uint16_t id, sync_event_t event, uint16_t value, bool pending, uint32_t now)
{
    switch (event) {
    case SYNC_EVENT_ANSWERED:
        if (value == param_values[id] && pending)
            sync_write_confirmed(id, now);
        return false;
    case SYNC_EVENT_READ:
        if (pending) {
            sync_phase_set(id, SYNC_PHASE_IDLE);
            return false;
        }
        return sync_check_read(id, value, now);
    case SYNC_EVENT_PUSHED:
        return true;
    case SYNC_EVENT_GIVE_UP:
        sync_give_up(id);
        return false;
    case SYNC_EVENT_SENT:
    case SYNC_EVENT_FORGET:
    case SYNC_EVENT_READ_BACK:
        return false;
    case SYNC_EVENT_LAST_TRY:
    case SYNC_EVENT_WINDOW_END:
    case SYNC_EVENT_COUNT:
        return sync_impossible();
    }
    return false;
}

bool sync_in_owed(uint16_t id, sync_event_t event, uint16_t value, bool pending, uint32_t now)
{
    switch (event) {
    case SYNC_EVENT_ANSWERED:
        if (value == param_values[id] && pending)
            sync_write_confirmed(id, now);
        return false;
    case SYNC_EVENT_READ:
        sync_phase_set(id, SYNC_PHASE_IDLE);
        return !pending;
    case SYNC_EVENT_PUSHED:
        sync_phase_set(id, SYNC_PHASE_IDLE);
        return true;
    case SYNC_EVENT_GIVE_UP:
        sync_give_up(id);
        return false;
    case SYNC_EVENT_SENT:
    case SYNC_EVENT_FORGET:
    case SYNC_EVENT_READ_BACK:
        return false;
    case SYNC_EVENT_LAST_TRY:
    case SYNC_EVENT_WINDOW_END:
    case SYNC_EVENT_COUNT:
        return sync_impossible();
    }
    return false;
}

// Calls fn(id) for each owed id in [from, to) that the owed sender may ask for now, or give up:
// neither the read table nor an ask on its way waits for it. A word at a time, so a full read,
// which owes every value while the read table holds them, costs a few words a call.
template <typename Fn>
void sync_each_owed_free(int32_t from, int32_t to, Fn fn)
{
    const std::array<uint32_t, SYNC_PARAM_WORDS> &awaited = sync_pace_awaited_bits();
    for (int32_t w = from / 32; w * 32 < to; ++w) {
        const auto i = static_cast<size_t>(w);
        uint32_t word = sync_owed_bits[i] & ~sync_read_bits[i] & ~awaited[i];
        while (word != 0) {
            const int32_t id = w * 32 + std::countr_zero(word);
            word &= word - 1;
            if (id >= from && id < to && !fn(static_cast<uint16_t>(id)))
                return;
        }
    }
}

// The owed sender's interval after its k-th ask at the retry time rto: two retry times, doubling,
// at most the longest.
uint32_t sync_owed_interval(uint8_t asks, uint32_t rto)
{
    const uint64_t interval = uint64_t{rto} << std::min<uint8_t>(asks, 8);
    return static_cast<uint32_t>(std::min<uint64_t>(interval, SYNC_RTO_MAX_MS));
}

} // namespace

bool sync_link_up(uint32_t now)
{
    return (app_link_alive && now - app_link_tick < APP_LINK_TIMEOUT_MS) ||
           sync_pace_heard_within(now, APP_LINK_TIMEOUT_MS);
}

bool sync_followup_event(uint16_t id, sync_event_t event, uint16_t value, uint32_t now)
{
    if (id > PARAM_ID_LAST)
        return false;
    sync_followup_t &f = sync_followups[id];
    switch (event) {
    case SYNC_EVENT_SENT:
        sync_sent(f, value, now);
        sync_phase_set(id, SYNC_PHASE_SENDING);
        return false;
    case SYNC_EVENT_FORGET:
        f = sync_followup_t{};
        sync_phase_set(id, SYNC_PHASE_IDLE);
        sync_bit_put(sync_given_up_bits, sync_given_up_count, id, false);
        return false;
    case SYNC_EVENT_READ_BACK:
        sync_owe(id, SYNC_PHASE_OWED, now);
        return false;
    case SYNC_EVENT_READ:
    case SYNC_EVENT_PUSHED:
        sync_bit_put(sync_given_up_bits, sync_given_up_count, id, false);  // the value came after all
        break;
    case SYNC_EVENT_LAST_TRY:
    case SYNC_EVENT_ANSWERED:
    case SYNC_EVENT_WINDOW_END:
    case SYNC_EVENT_GIVE_UP:
    case SYNC_EVENT_COUNT:
        break;
    }
    const bool pending = sync_write_pending(id);
    switch (f.phase) {
    case SYNC_PHASE_IDLE:
        return sync_in_idle(id, event, value, pending, now);
    case SYNC_PHASE_SENDING:
        return sync_in_sending(id, event, value, now);
    case SYNC_PHASE_LOST:
        return sync_in_lost(id, event, value, pending, now);
    case SYNC_PHASE_SETTLING:
        return sync_in_settling(id, event, value, pending, now);
    case SYNC_PHASE_CHECKING:
        return sync_in_checking(id, event, value, pending, now);
    case SYNC_PHASE_OWED:
        return sync_in_owed(id, event, value, pending, now);
    case SYNC_PHASE_COUNT:
        break;
    }
    return sync_impossible();
}

void sync_read_back(uint16_t id)
{
    sync_followup_event(id, SYNC_EVENT_READ_BACK, 0, plat_tick_ms());
}

sync_owed_report_t sync_owed_report()
{
    sync_owed_report_t r{};
    r.owed = sync_owed_count;
    r.given_up = sync_given_up_count;
    int32_t named = 0;
    sync_each_bit(sync_given_up_bits, [&](uint16_t id) {
        r.first[static_cast<size_t>(named++)] = id;
        return named < SYNC_GIVEN_UP_NAMED;
    });
    return r;
}

bool sync_owed_any()
{
    return sync_owed_count > 0;
}

void sync_given_up_forget()
{
    sync_given_up_bits.fill(0);
    sync_given_up_count = 0;
}

void sync_read_renew(uint16_t id, uint32_t now)
{
    // Once the owed sender asks, its own intervals hold.
    if (id <= PARAM_ID_LAST && sync_phase_owed(sync_followups[id].phase) && sync_followups[id].owed_asks == 0)
        sync_followups[id].tick = now + sync_pace_rto_measured();
}

uint32_t sync_owed_span_ms(uint32_t rto)
{
    // The read table's tries, one retry time before the owed sender's first ask, its intervals,
    // and the last ask's retry time.
    uint32_t span = SYNC_TRIES * rto + rto;
    for (uint8_t k = 1; k < SYNC_OWED_TRIES; ++k)
        span += sync_owed_interval(k, rto);
    return span + rto;
}

int32_t sync_owed_collect(uint32_t now, uint16_t *out, int32_t max)
{
    if (max <= 0 || sync_owed_count == 0 || !sync_link_up(now))
        return 0;
    int32_t collected = 0;
    int32_t next = sync_owed_cursor;
    auto take = [&](uint16_t id) {
        sync_followup_t &f = sync_followups[id];
        if (f.owed_asks < SYNC_OWED_TRIES && sync_due(now, f.tick)) {
            ++f.owed_asks;
            f.tick = now + sync_owed_interval(f.owed_asks, sync_pace_rto_measured());
            out[collected++] = id;
            next = id + 1;
        }
        return collected < max;
    };
    // From where the last scan stopped round to it again: each owed value gets its turn.
    const int32_t cursor = sync_owed_cursor;
    sync_each_owed_free(cursor, PARAM_COUNT, take);
    if (collected < max)
        sync_each_owed_free(0, cursor, take);
    sync_owed_cursor = static_cast<uint16_t>(next % PARAM_COUNT);
    return collected;
}

void sync_followup_run(uint32_t now)
{
    sync_each_bit(sync_timed_bits, [now](uint16_t id) {
        if (sync_due(now, sync_followups[id].tick))
            sync_followup_event(id, SYNC_EVENT_WINDOW_END, 0, now);
    });
    sync_each_owed_free(0, PARAM_COUNT, [now](uint16_t id) {
        if (sync_followups[id].owed_asks >= SYNC_OWED_TRIES)
            sync_followup_event(id, SYNC_EVENT_GIVE_UP, 0, now);
        return true;
    });
}

uint32_t sync_followup_due_in(uint32_t now)
{
    uint32_t due_in = UINT32_MAX;
    auto at = [&](uint32_t tick) {
        const int32_t left = static_cast<int32_t>(tick - now);
        due_in = std::min(due_in, left > 0 ? static_cast<uint32_t>(left) : 0u);
    };
    sync_each_bit(sync_timed_bits, [&](uint16_t id) { at(sync_followups[id].tick); });
    if (sync_owed_count == 0)
        return due_in;
    const bool up = sync_link_up(now);
    sync_each_owed_free(0, PARAM_COUNT, [&](uint16_t id) {
        const sync_followup_t &f = sync_followups[id];
        if (f.owed_asks >= SYNC_OWED_TRIES)
            at(now);
        else if (up)
            at(f.tick);
        return true;
    });
    return due_in;
}

bool sync_followup_busy()
{
    return sync_timed_count > 0 || sync_owed_count > 0;
}

void sync_followup_clear()
{
    // FORGET for every record at once, as its row leaves each: a full read starts with it, and
    // the screen waits for nothing 3413 calls would add.
    sync_followups.fill(sync_followup_t{});
    sync_timed_bits.fill(0);
    sync_owed_bits.fill(0);
    sync_timed_count = 0;
    sync_owed_count = 0;
    sync_given_up_forget();
    sync_owed_cursor = 0;
}
