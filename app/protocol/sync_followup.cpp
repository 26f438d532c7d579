// Follow-ups of the sync engine, one record per parameter.
//
// The write table (sync_write_bits) sends each edit up to SYNC_TRIES times until the mixer
// answers it with the stored value; the read table (sync_read_bits) asks for values. What
// follows a write and what must still arrive is the record's phase:
//
// | phase    | event                                            | next phase and what is done                       |
// |----------|--------------------------------------------------|---------------------------------------------------|
// | any      | a try of the id goes out (value v)               | SENDING; v kept with its tick (a new v: fixes 0)  |
// | SENDING  | the last try goes out                            | LOST, for the late window                         |
// | SENDING  | answered with the stored value                   | SETTLING for the late window; to be checked when  |
// |          |                                                  | older tries of other values went out within it    |
// | SENDING  | answered with another value                      | SENDING (the write is simply sent again)          |
// | LOST     | answered with the stored value                   | as SENDING answered with the stored value         |
// | LOST     | answered with an older value of its tries (*)    | fix (below)                                       |
// | LOST     | answered with any other value                    | OWED: the mixer keeps its own value, read it back |
// | LOST     | read with any value                              | LOST; the store keeps its value (the reply may    |
// |          |                                                  | come from before the last try)                    |
// | LOST     | the late window ends                             | OWED (read back)                                  |
// | SETTLING | answered, or read, with an older value (*)       | fix: an older try reached the mixer last          |
// | SETTLING | answered, or read, with any other value          | SETTLING, to be checked; a read value is not      |
// |          |                                                  | stored (it may answer a read sent before the      |
// |          |                                                  | edit reached the mixer)                           |
// | SETTLING | pushed with another value                        | SETTLING, to be checked; the store takes it       |
// | SETTLING | the late window ends                             | CHECKING (read back) when to be checked, else IDLE|
// | LOST,    | the late window ends while a new edit is pending | SENDING: that write has follow-ups of its own     |
// | SETTLING |                                                  |                                                   |
// | CHECKING | read with the stored value                       | IDLE: the edit holds                              |
// | CHECKING | read with an older value (*)                     | fix                                               |
// | CHECKING | read with any other value                        | IDLE; the store takes the mixer's value           |
// | OWED     | read with any value                              | IDLE; the store takes it                          |
// | IDLE     | answered with another value than the stored one, | OWED: a copy of an older answer came late, or a   |
// |          | for an id this program wrote                     | late frame landed: read back, never written over  |
// | OWED,    | the read table's tries ran out                   | asked again by the owed sender, every             |
// | CHECKING |                                                  | SYNC_OWED_PERIOD_MS at most, while the link is up |
// | OWED,    | not answered for SYNC_OWED_GIVE_UP_MS of link-up | IDLE, counted as given up; the store keeps its    |
// | CHECKING | time                                             | value                                             |
// | other    | a value pushed by the mixer                      | IDLE (SENDING stays); the store takes it          |
// | any      | read while a write of the id is pending          | IDLE (SENDING stays); the store keeps the edit    |
// | any      | full read, cancel of everything                  | IDLE                                              |
//
// (*) An older value is one this program itself sent for the id before its newest value, whose
// last try went out less than SYNC_WRITE_LATE_MS before the mixer's answer of the newest (for
// LOST: before the answer at hand): a frame of it may still have been on its way. Any other
// value from the mixer is the mixer's own, and nothing writes over it.
//
// fix: while fewer than SYNC_WRITE_FIXES fixes were made for the edit, the newest value is
// marked for writing again (SENDING; once answered it settles and is checked again); after that,
// OWED: the mixer's value is read back and shown. A record that goes IDLE forgets its fixes.
//
// A value from the mixer is the mixer's own unless it is such an older value; while an answered
// edit settles, a value that differs is only taken (read) or trusted (pushed) once a read sent
// after the late window confirms it: a frame older than the edit may still be on its way.
//
// Every phase ends by itself: SENDING by the write table's last try or an answer, LOST and
// SETTLING after one late window, CHECKING and OWED with a value or after the give-up time of
// link-up time (while the link is down they wait: the full re-read after it comes back starts
// them over).
#include "app/protocol/sync_followup.h"

#include <algorithm>
#include <bit>

#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/sync_state.h"
#include "app/protocol/link.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/util.h"
#include "platform/linux/posix/plat.h"

std::array<sync_followup_t, PARAM_COUNT> sync_followups{};
std::array<uint32_t, SYNC_PARAM_WORDS> sync_timed_bits{};
std::array<uint32_t, SYNC_PARAM_WORDS> sync_owed_bits{};

namespace {

constexpr int32_t PAYLOAD_AT = 3;

// The words a return loads itself when its effect-type select word (a word of its own, not
// described as a channel word) chooses a type.
constexpr uint8_t SYNC_FX_RETURNS = 2;
constexpr std::array<uint8_t, 3> SYNC_FX_LOADED_CODES = {FX_CODE_TYPE, FX_CODE_PARAM1, FX_CODE_PARAM2};

// The longest stretch one run adds to the link-up clock: a process that was stopped a while
// does not give up its owed values at once when it goes on.
constexpr uint32_t SYNC_UP_STEP_MAX_MS = 100;

// Link-up clock, and the tick of the run that last advanced it.
uint32_t sync_up_ms = 0;
uint32_t sync_up_last_run = 0;
bool sync_up_started = false;
// The owed sender: tick of its last frame and the id its next scan starts at.
uint32_t sync_owed_last_frame = 0;
bool sync_owed_sent_once = false;
uint16_t sync_owed_cursor = 0;
// Values given up since the last clear.
int32_t sync_given_up = 0;
std::array<uint16_t, SYNC_GIVEN_UP_NAMED> sync_given_up_first{};

bool sync_is_meter(uint16_t id)
{
    return id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST;
}

// The link counts as up while read replies keep coming, as the link watchdog judges it.
bool sync_link_up(uint32_t now)
{
    return app_link_alive && now - app_link_tick < APP_LINK_TIMEOUT_MS;
}

bool sync_phase_timed(sync_phase_t phase)
{
    return phase == SYNC_PHASE_LOST || phase == SYNC_PHASE_SETTLING;
}

bool sync_phase_owed(sync_phase_t phase)
{
    return phase == SYNC_PHASE_OWED || phase == SYNC_PHASE_CHECKING;
}

// Every change of phase goes through here, so the index bits always match the records.
void sync_phase_set(uint16_t id, sync_phase_t phase)
{
    sync_followup_t &f = sync_followups[id];
    f.phase = phase;
    if (sync_phase_timed(phase))
        sync_bit_set(sync_timed_bits, id);
    else
        sync_bit_clear(sync_timed_bits, id);
    if (sync_phase_owed(phase))
        sync_bit_set(sync_owed_bits, id);
    else
        sync_bit_clear(sync_owed_bits, id);
    if (phase == SYNC_PHASE_IDLE)
        f.fixes = 0;
}

// Whether value is an older value of the id's tries whose last try went out less than the late
// window before the tick ref.
bool sync_older_value(const sync_followup_t &f, uint16_t value, uint32_t ref)
{
    if (f.sent_count == 0 || value == f.sent_value[0])
        return false;
    for (int32_t k = 1; k < f.sent_count; ++k)
        if (f.sent_value[static_cast<size_t>(k)] == value && ref - f.sent_tick[static_cast<size_t>(k)] < SYNC_WRITE_LATE_MS)
            return true;
    return false;
}

// Whether an older try of another value went out within the late window before the tick ref.
bool sync_overlapped(const sync_followup_t &f, uint32_t ref)
{
    for (int32_t k = 1; k < f.sent_count; ++k)
        if (f.sent_value[static_cast<size_t>(k)] != f.sent_value[0] &&
            ref - f.sent_tick[static_cast<size_t>(k)] < SYNC_WRITE_LATE_MS)
            return true;
    return false;
}

// The mixer's value is asked for until it arrives or is given up. Reading back an effect
// return's effect-type select word also reads back the words that choosing a type loads on the
// mixer.
void sync_owe(uint16_t id, sync_phase_t phase)
{
    if (sync_is_meter(id)) {
        param_request(id);
        return;
    }
    param_request(id);
    sync_followup_t &f = sync_followups[id];
    if (!sync_phase_owed(f.phase))
        f.owed_at = sync_up_ms;
    sync_phase_set(id, phase);
    for (uint8_t fx = 0; fx < SYNC_FX_RETURNS; ++fx) {
        if (id != param_id(CHAN_TYPE_FX, fx, FX_CODE_SELECT))
            continue;
        for (uint8_t code : SYNC_FX_LOADED_CODES)
            sync_owe(param_id(CHAN_TYPE_FX, fx, code), SYNC_PHASE_OWED);
    }
}

// The newest edit is sent again after an older value undid it, a few times per edit; after
// that the mixer's value is read back and shown.
void sync_fix(uint16_t id)
{
    sync_followup_t &f = sync_followups[id];
    if (f.fixes >= SYNC_WRITE_FIXES) {
        sync_owe(id, SYNC_PHASE_OWED);
        return;
    }
    ++f.fixes;
    sync_bit_set(sync_write_bits, id);
    sync_write_any = 1;
    sync_write_state[id] = sync_state_marked(sync_write_state[id]);
    sync_phase_set(id, SYNC_PHASE_SENDING);
}

// The mixer answered the newest value at tick now: frames older than the edit may still arrive
// for a late window.
void sync_settle(uint16_t id, uint32_t now)
{
    sync_followup_t &f = sync_followups[id];
    f.to_check = sync_overlapped(f, now) ? 1 : 0;
    f.answered_at = now;
    f.tick = now + SYNC_WRITE_LATE_MS;
    sync_phase_set(id, SYNC_PHASE_SETTLING);
}

void sync_give_up(uint16_t id)
{
    if (sync_given_up < SYNC_GIVEN_UP_NAMED)
        sync_given_up_first[static_cast<size_t>(sync_given_up)] = id;
    ++sync_given_up;
    sync_phase_set(id, SYNC_PHASE_IDLE);
}

// Calls fn(id) for each id whose bit is set; fn may clear the bit.
template <typename Fn>
void sync_each_bit(const std::array<uint32_t, SYNC_PARAM_WORDS> &bits, Fn fn)
{
    for (int32_t w = 0; w < SYNC_PARAM_WORDS; ++w) {
        uint32_t word = bits[static_cast<size_t>(w)];
        while (word != 0) {
            const int32_t b = std::countr_zero(word);
            word &= word - 1;
            fn(static_cast<uint16_t>(w * 32 + b));
        }
    }
}

void sync_visit_timed(uint32_t now)
{
    sync_each_bit(sync_timed_bits, [now](uint16_t id) {
        sync_followup_t &f = sync_followups[id];
        if (static_cast<int32_t>(now - f.tick) < 0)
            return;
        if (sync_write_pending(id)) {
            // Written again meanwhile: that write has follow-ups of its own.
            sync_phase_set(id, SYNC_PHASE_SENDING);
        } else if (f.phase == SYNC_PHASE_LOST) {
            sync_owe(id, SYNC_PHASE_OWED);
        } else if (f.to_check) {
            // Any older frame had time to arrive: the mixer's value is checked against the edit.
            f.to_check = 0;
            sync_owe(id, SYNC_PHASE_CHECKING);
        } else {
            sync_phase_set(id, SYNC_PHASE_IDLE);
        }
    });
}

// Gives up what was owed too long, and sends one frame of the owed values due again.
void sync_visit_owed(uint32_t now)
{
    sync_each_bit(sync_owed_bits, [](uint16_t id) {
        if (sync_up_ms - sync_followups[id].owed_at >= SYNC_OWED_GIVE_UP_MS)
            sync_give_up(id);
    });
    if (sync_owed_sent_once && now - sync_owed_last_frame < SYNC_OWED_PERIOD_MS)
        return;
    uint8_t *out = frame_buf + PAYLOAD_AT;
    int32_t collected = 0;
    int32_t id = sync_owed_cursor;
    for (int32_t seen = 0; seen < PARAM_COUNT && collected < SYNC_OWED_SHARE; ++seen, id = (id + 1) % PARAM_COUNT) {
        const auto pid = static_cast<uint16_t>(id);
        if (!sync_bit_test(sync_owed_bits, pid) || sync_bit_test(sync_read_bits, pid))
            continue;
        sync_followup_t &f = sync_followups[pid];
        if (now - f.tick < SYNC_OWED_PERIOD_MS)
            continue;
        f.tick = now;
        util_store16_be(out + 2 * collected, pid);
        ++collected;
    }
    sync_owed_cursor = static_cast<uint16_t>(id);
    if (collected == 0)
        return;
    sync_owed_last_frame = now;
    sync_owed_sent_once = true;
    sync_send_frame(MSG_PARAM_READ, 2 * collected);
}

bool sync_any(const std::array<uint32_t, SYNC_PARAM_WORDS> &bits)
{
    return std::any_of(bits.begin(), bits.end(), [](uint32_t w) { return w != 0; });
}

} // namespace

void sync_read_back(uint16_t id)
{
    if (id <= PARAM_ID_LAST)
        sync_owe(id, SYNC_PHASE_OWED);
}

sync_owed_report_t sync_owed_report()
{
    sync_owed_report_t r{};
    r.owed = 0;
    for (uint32_t word : sync_owed_bits)
        r.owed += std::popcount(word);
    r.given_up = sync_given_up;
    r.first = sync_given_up_first;
    return r;
}

void sync_given_up_forget()
{
    sync_given_up = 0;
    sync_given_up_first.fill(0);
}

void sync_read_renew(uint16_t id, uint32_t now)
{
    if (id <= PARAM_ID_LAST && sync_phase_owed(sync_followups[id].phase))
        sync_followups[id].tick = now;
}

bool sync_value_arrived(uint16_t id, uint16_t value, bool pushed)
{
    if (id > PARAM_ID_LAST)
        return false;
    sync_followup_t &f = sync_followups[id];
    if (pushed) {
        // The mixer's own change: taken, and nothing writes over it. A pending write sends the
        // value stored when its next try goes out. While an edit settles, the push may have left
        // the mixer before the edit reached it: what the mixer holds is read once the window ends.
        if (f.phase == SYNC_PHASE_SETTLING) {
            if (value != param_values[id])
                f.to_check = 1;
        } else if (f.phase != SYNC_PHASE_SENDING) {
            sync_phase_set(id, SYNC_PHASE_IDLE);
        }
        return true;
    }
    if (sync_write_pending(id)) {
        if (f.phase != SYNC_PHASE_SENDING)
            sync_phase_set(id, SYNC_PHASE_IDLE);
        return false;
    }
    switch (f.phase) {
    case SYNC_PHASE_LOST:
        return false;  // the read back after the late window tells
    case SYNC_PHASE_SETTLING:
        if (value == param_values[id])
            return true;
        if (sync_older_value(f, value, f.answered_at))
            sync_fix(id);
        else
            f.to_check = 1;  // checked once the late window is over
        return false;
    case SYNC_PHASE_CHECKING:
        if (sync_older_value(f, value, f.answered_at)) {
            sync_fix(id);
            return false;
        }
        break;
    default:
        break;
    }
    sync_phase_set(id, SYNC_PHASE_IDLE);
    return true;
}

void sync_write_sent(uint16_t id, uint16_t value, uint32_t now)
{
    if (id > PARAM_ID_LAST)
        return;
    sync_followup_t &f = sync_followups[id];
    if (f.sent_count > 0 && f.sent_value[0] == value) {
        f.sent_tick[0] = now;
    } else {
        if (f.sent_count > 0)
            f.fixes = 0;  // a new edit
        // Older values that can no longer be on their way are forgotten.
        int32_t kept = 0;
        for (int32_t k = 0; k < f.sent_count && kept < SYNC_SENT_KEPT - 1; ++k) {
            if (k > 0 && now - f.sent_tick[static_cast<size_t>(k)] >= SYNC_WRITE_LATE_MS)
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
    sync_phase_set(id, SYNC_PHASE_SENDING);
}

void sync_write_last_sent(uint16_t id, uint32_t now)
{
    if (id > PARAM_ID_LAST)
        return;
    sync_followups[id].tick = now + SYNC_WRITE_LATE_MS;
    sync_phase_set(id, SYNC_PHASE_LOST);
}

void sync_write_answered(uint16_t id, uint16_t value, uint32_t now)
{
    if (id > PARAM_ID_LAST)
        return;
    sync_followup_t &f = sync_followups[id];
    const bool pending = sync_write_pending(id);
    if (value == param_values[id]) {
        if (!pending && f.phase != SYNC_PHASE_LOST)
            return;  // a copy of an answer that came before
        sync_bit_clear(sync_write_bits, id);
        sync_write_state[id] = sync_state_cleared(sync_write_state[id]);
        sync_settle(id, now);
        return;
    }
    // Another value while the write is pending: it is simply sent again.
    if (pending)
        return;
    switch (f.phase) {
    case SYNC_PHASE_LOST:
        if (sync_older_value(f, value, now))
            sync_fix(id);
        else
            sync_owe(id, SYNC_PHASE_OWED);  // the mixer keeps its own value
        break;
    case SYNC_PHASE_SETTLING:
        if (sync_older_value(f, value, f.answered_at))
            sync_fix(id);
        else
            f.to_check = 1;  // checked once the late window is over
        break;
    case SYNC_PHASE_IDLE:
        // A copy of an older answer that came after the late window: what the mixer holds is read
        // back, never written over. Ids this program did not write through the engine (a
        // single write sent without retries) have nothing to follow.
        if (f.sent_count > 0)
            sync_owe(id, SYNC_PHASE_OWED);
        break;
    default:
        break;  // already asking for the mixer's value
    }
}

void sync_followup_run(uint32_t now)
{
    if (!sync_up_started) {
        sync_up_started = true;
        sync_up_last_run = now;
    }
    const bool up = sync_link_up(now);
    if (up)
        sync_up_ms += std::min(now - sync_up_last_run, SYNC_UP_STEP_MAX_MS);
    sync_up_last_run = now;
    sync_visit_timed(now);
    if (up)
        sync_visit_owed(now);
}

bool sync_followup_busy()
{
    return sync_any(sync_timed_bits) || sync_any(sync_owed_bits);
}

bool sync_followup_due(uint32_t now)
{
    return sync_any(sync_timed_bits) || (sync_any(sync_owed_bits) && sync_link_up(now));
}

void sync_followup_clear()
{
    sync_followups.fill(sync_followup_t{});
    sync_timed_bits.fill(0);
    sync_owed_bits.fill(0);
    sync_given_up_forget();
    sync_up_ms = 0;
    sync_up_started = false;
    sync_owed_sent_once = false;
    sync_owed_cursor = 0;
}
