// Follow-ups of the sync engine: owed reads, writes read back after their last try, late
// answers of older values and checks of overlapped edits.
#include "app/protocol/sync_followup.h"

#include <bit>

#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/sync_state.h"
#include "app/protocol/link.h"
#include "app/protocol/sync_send.h"
#include "platform/linux/posix/plat.h"

std::array<uint32_t, SYNC_PARAM_WORDS> sync_write_wait_bits{};
uint8_t sync_write_wait_any = 0;
std::array<uint8_t, PARAM_COUNT> sync_write_wait{};
std::array<uint32_t, SYNC_PARAM_WORDS> sync_write_acked_bits{};
std::array<uint32_t, SYNC_PARAM_WORDS> sync_write_out_bits{};
std::array<uint16_t, PARAM_COUNT> sync_write_sent_value{};
std::array<uint32_t, PARAM_COUNT> sync_write_sent_tick{};
std::array<uint32_t, SYNC_PARAM_WORDS> sync_write_overlap_bits{};
std::array<uint32_t, SYNC_PARAM_WORDS> sync_write_check_bits{};
std::array<uint32_t, SYNC_PARAM_WORDS> sync_read_owed_bits{};

namespace {

// The words a return loads itself when its effect-type select word (a word of its own, not
// described as a channel word) chooses a type.
constexpr uint8_t SYNC_FX_RETURNS = 2;
constexpr std::array<uint8_t, 3> SYNC_FX_LOADED_CODES = {FX_CODE_TYPE, FX_CODE_PARAM1, FX_CODE_PARAM2};

bool sync_is_meter(uint16_t id)
{
    return id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST;
}

// The link counts as up while read replies keep coming, as the link watchdog judges it.
bool sync_link_up()
{
    return app_link_alive && plat_tick_ms() - app_link_tick < APP_LINK_TIMEOUT_MS;
}

void sync_write_wait_start(uint16_t id)
{
    sync_bit_set(sync_write_wait_bits, id);
    sync_write_wait_any = 1;
    sync_write_wait[id] = SYNC_GAP + 1;
}

void sync_write_wait_clear(uint16_t id)
{
    sync_bit_clear(sync_write_wait_bits, id);
    sync_bit_clear(sync_write_check_bits, id);
    sync_write_wait[id] = 0;
}

// The mixer's value is taken: no write of the id is on its way any more.
void sync_write_settled(uint16_t id)
{
    sync_bit_clear(sync_write_out_bits, id);
    sync_bit_clear(sync_write_overlap_bits, id);
}

// Marks the stored value of the id for sending again, as a new write does.
void sync_write_again(uint16_t id)
{
    sync_bit_set(sync_write_bits, id);
    sync_write_any = 1;
    sync_write_state[id] = sync_state_marked(sync_write_state[id]);
}

// The newest edit is sent again after an older value undid it, a few times per edit; false
// when they are used up (the mixer's value is then taken). Another copy of the older frame may
// still be on its way, so the edit is checked again once this write is answered.
bool sync_write_fix(uint16_t id)
{
    if (sync_write_fixes[id] >= SYNC_WRITE_FIXES)
        return false;
    ++sync_write_fixes[id];
    sync_write_again(id);
    sync_bit_set(sync_write_overlap_bits, id);
    return true;
}

} // namespace

void sync_read_back(uint16_t id)
{
    if (id > PARAM_ID_LAST)
        return;
    param_request(id);
    if (!sync_is_meter(id) && sync_bit_test(sync_read_bits, id))
        sync_bit_set(sync_read_owed_bits, id);
    for (uint8_t fx = 0; fx < SYNC_FX_RETURNS; ++fx) {
        if (id != param_id(CHAN_TYPE_FX, fx, FX_CODE_SELECT))
            continue;
        for (uint8_t code : SYNC_FX_LOADED_CODES)
            sync_read_back(param_id(CHAN_TYPE_FX, fx, code));
    }
}

int32_t sync_reads_owed()
{
    int32_t n = 0;
    for (uint32_t word : sync_read_owed_bits)
        n += std::popcount(word);
    return n;
}

void sync_read_renew(uint16_t id)
{
    if (!sync_bit_test(sync_read_owed_bits, id) || !sync_link_up())
        return;
    sync_bit_set(sync_read_bits, id);
    sync_read_any = 1;
    sync_read_state[id] = static_cast<sync_state_t>(sync_state_marked(sync_read_state[id]) | SYNC_GAP);
}

void sync_value_arrived(uint16_t id, bool stored)
{
    if (id > PARAM_ID_LAST)
        return;
    sync_bit_clear(sync_read_owed_bits, id);
    // The mixer's value ends the wait of a lost write; a check waits for older frames anyway.
    if (stored && !sync_bit_test(sync_write_check_bits, id))
        sync_write_wait_clear(id);
}

bool sync_read_keeps_edit(uint16_t id, uint16_t value)
{
    if (id > PARAM_ID_LAST || !sync_bit_test(sync_write_check_bits, id))
        return false;
    if (value == param_values[id]) {
        // The edit holds; while older frames may still arrive, the check goes on.
        if (!sync_bit_test(sync_write_wait_bits, id))
            sync_bit_clear(sync_write_check_bits, id);
        return false;
    }
    sync_write_wait_clear(id);
    // A write of the id marked since is on its way with the newest value anyway.
    return sync_write_pending(id) || sync_write_fix(id);
}

void sync_write_sent(uint16_t id, uint16_t value, uint32_t now)
{
    const bool on_its_way =
        sync_bit_test(sync_write_out_bits, id) || now - sync_write_sent_tick[id] < SYNC_WRITE_LATE_MS;
    if (on_its_way && sync_write_sent_value[id] != value)
        sync_bit_set(sync_write_overlap_bits, id);
    sync_bit_set(sync_write_out_bits, id);
    sync_write_sent_value[id] = value;
    sync_write_sent_tick[id] = now;
}

void sync_write_last_sent(uint16_t id)
{
    sync_write_wait_start(id);
}

void sync_visit_write_waits()
{
    bool any = false;
    for (int32_t w = 0; w < SYNC_PARAM_WORDS; ++w) {
        uint32_t word = sync_write_wait_bits[static_cast<size_t>(w)];
        for (int32_t b = 0; b < 32 && word != 0; ++b, word >>= 1) {
            if (!(word & 1u))
                continue;
            const auto id = static_cast<uint16_t>(w * 32 + b);
            if (sync_write_wait[id] > 1) {
                --sync_write_wait[id];
                any = true;
                continue;
            }
            const bool check = sync_bit_test(sync_write_check_bits, id);
            sync_write_wait_clear(id);
            // Written again meanwhile: that write has follow-ups of its own.
            if (sync_write_pending(id))
                continue;
            if (check) {
                // An overlapped edit was answered and any older frame had time to arrive: the
                // mixer's value is checked against the edit.
                sync_bit_set(sync_write_check_bits, id);
            } else {
                // The write is lost, or the mixer keeps its own value: the store and the page
                // show what the mixer holds.
                sync_write_settled(id);
            }
            sync_read_back(id);
        }
    }
    sync_write_wait_any = any ? 1 : 0;
}

void sync_write_answered(uint16_t id, uint16_t value)
{
    if (id > PARAM_ID_LAST)
        return;
    const bool waiting = sync_bit_test(sync_write_wait_bits, id) && !sync_bit_test(sync_write_check_bits, id);
    if (value == param_values[id]) {
        if (sync_write_pending(id) || waiting)
            sync_bit_set(sync_write_acked_bits, id);
        sync_bit_clear(sync_write_bits, id);
        sync_write_state[id] = sync_state_cleared(sync_write_state[id]);
        // A copy of an answer that came before leaves a check under way alone.
        if (!sync_bit_test(sync_write_check_bits, id))
            sync_write_wait_clear(id);
        sync_bit_clear(sync_write_out_bits, id);
        if (sync_bit_test(sync_write_overlap_bits, id)) {
            // An earlier write of another value may still reach the mixer after this one.
            sync_bit_clear(sync_write_overlap_bits, id);
            sync_write_wait_start(id);
            sync_bit_set(sync_write_check_bits, id);
        }
        return;
    }
    // Another value while the write is pending: it is simply sent again.
    if (sync_write_pending(id))
        return;
    if (waiting) {
        // The last try was answered with another value: the mixer keeps its own.
        sync_write_wait_clear(id);
        sync_write_settled(id);
        sync_read_back(id);
        return;
    }
    // Not an answer to a write of the sync engine (a single write sent without retries).
    if (!sync_bit_test(sync_write_acked_bits, id))
        return;
    // The write was answered with the stored value before: this answers an older frame that
    // reached the mixer late, and the mixer now holds the older value. Send the newest again,
    // a few times per edit; after that the mixer's value is read back and shown.
    if (!sync_write_fix(id)) {
        sync_bit_clear(sync_write_acked_bits, id);
        sync_write_wait_clear(id);
        sync_read_back(id);
    }
}

void sync_followup_clear()
{
    sync_write_wait_bits.fill(0);
    sync_write_wait_any = 0;
    sync_write_wait.fill(0);
    sync_write_acked_bits.fill(0);
    sync_write_out_bits.fill(0);
    sync_write_sent_tick.fill(0);
    sync_write_overlap_bits.fill(0);
    sync_write_check_bits.fill(0);
    sync_read_owed_bits.fill(0);
}
