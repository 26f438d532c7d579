// Sync engine: start-up, the operations that mark everything at once, the senders with
// their retry rule, and the pending scene call and save.
#include "app/protocol/sync.h"
#include "app/protocol/sync_followup.h"

#include <cstdio>
#include <cstring>

#include "app/base/idnames.h"
#include "app/base/options.h"
#include "app/model/names.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/protocol/media.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/surface_in.h"
#include "app/protocol/surface_out.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/util.h"
#include "platform/linux/posix/plat.h"

ringbuf_ptr sync_rx_ring;
uint32_t sync_last_send_tick = 0;
uint32_t sync_last_send_sub_us = 0;

uint32_t scene_call_num = 0;
uint8_t scene_call_tries = 0;
uint8_t scene_call_countdown = 0;
uint8_t scene_call_ok = 0;
uint32_t scene_save_num = 0;
uint8_t scene_save_tries = 0;
uint8_t scene_save_countdown = 0;
uint8_t scene_save_ok = 0;

namespace {

bool sync_scene_call_pending()
{
    return scene_call_num != 0;
}

} // namespace

constinit const param_store_watch_t sync_store_watch{
    .stored = surface_param_changed,
    .motor_fader_of = surface_fader_of_param,
    .scene_call_pending = sync_scene_call_pending,
};

namespace {

constexpr int32_t PAYLOAD_AT = 3;

// Installed before main, not by sync_init: every program, tool and test that links the sync
// engine keeps the front panel in step with the store, whether or not it starts the engine.
[[maybe_unused]] const bool sync_store_watched = (param_store_watch(&sync_store_watch), true);

enum visit_result_t { VISIT_NOT_PENDING, VISIT_WAIT, VISIT_DUE };

// One visit of a pending item. A due item uses up one try; after its last try its state is
// cleared (bits 6 and 7 kept) and the caller clears its bit (last is set). A waiting item counts
// down only on a visit that advances the retry clock (a run of the 20 ms senders), so a retry
// leaves when its time has passed, however often the loop turns meanwhile.
visit_result_t sync_visit(sync_state_t &state, bool &last, bool advance)
{
    last = false;
    const uint8_t tries = sync_state_tries(state);
    if (tries == 0)
        return VISIT_NOT_PENDING;
    const uint8_t countdown = sync_state_countdown(state);
    if (countdown > 0) {
        if (advance)
            state = static_cast<sync_state_t>((state & ~SYNC_STATE_COUNTDOWN_MASK) | (countdown - 1));
        return VISIT_WAIT;
    }
    const uint8_t left = static_cast<uint8_t>(tries - 1);
    if (left > 0) {
        state = static_cast<sync_state_t>((state & SYNC_STATE_KEEP_MASK) | (left << SYNC_STATE_TRIES_SHIFT) | SYNC_GAP);
    } else {
        state = sync_state_cleared(state);
        last = true;
    }
    return VISIT_DUE;
}

// Visits the item of a bit array; returns whether it is due. An item whose bit is set but
// which has no tries left is not pending: its bit is dropped so the table can run empty.
template <size_t W, size_t N>
visit_result_t visit_item(std::array<uint32_t, W> &bits, std::array<sync_state_t, N> &states, int32_t item,
                          bool advance = true)
{
    bool last = false;
    const visit_result_t r = sync_visit(states[static_cast<size_t>(item)], last, advance);
    if (r == VISIT_NOT_PENDING || last)
        sync_bit_clear(bits, item);
    return r;
}

// Scans a table of parameter ids in ascending order, visiting each pending item, until
// SYNC_BATCH items were visited or SYNC_BATCH entries are in the frame. emit(id) is called
// for each due id; last(id) for each id that just used its last try. Returns whether the scan
// went through every word and found every one of them empty.
template <typename Emit, typename Last>
bool scan_params(std::array<uint32_t, SYNC_PARAM_WORDS> &bits, std::array<sync_state_t, PARAM_COUNT> &states,
                 bool advance, int32_t &visited, int32_t &collected, Emit emit, Last last)
{
    bool all_empty = true;
    for (int32_t w = 0; w < SYNC_PARAM_WORDS; ++w) {
        uint32_t word = bits[static_cast<size_t>(w)];
        if (word == 0)
            continue;
        all_empty = false;
        for (int32_t b = 0; b < 32 && word != 0; ++b, word >>= 1) {
            if (!(word & 1u))
                continue;
            const int32_t id = w * 32 + b;
            const visit_result_t r = visit_item(bits, states, id, advance);
            if (r == VISIT_NOT_PENDING)
                continue;
            ++visited;
            if (r == VISIT_DUE) {
                emit(static_cast<uint16_t>(id));
                ++collected;
                if (!sync_bit_test(bits, id))
                    last(static_cast<uint16_t>(id));
            }
            if (visited >= SYNC_BATCH || collected >= SYNC_BATCH)
                return false;
        }
    }
    return all_empty;
}

// The four name senders: visit in index order, send the first due item, at most one frame.
template <size_t W, size_t N>
int32_t first_due_name(std::array<uint32_t, W> &bits, uint8_t &any, std::array<sync_state_t, N> &states)
{
    bool empty = true;
    for (uint32_t word : bits)
        empty = empty && word == 0;
    if (empty) {
        any = 0;
        return -1;
    }
    for (int32_t i = 0; i < static_cast<int32_t>(N); ++i) {
        if (!sync_bit_test(bits, i))
            continue;
        if (visit_item(bits, states, i) == VISIT_DUE)
            return i;
    }
    return -1;
}

// [number, name bytes without terminator] in a zeroed frame_buf.
void send_name(uint8_t type, uint8_t number, const char *name)
{
    std::memset(frame_buf, 0, sizeof frame_buf);
    const int32_t n = static_cast<int32_t>(strnlen(name, NAMES_MAX_LEN));
    frame_buf[PAYLOAD_AT] = number;
    std::memcpy(frame_buf + PAYLOAD_AT + 1, name, static_cast<size_t>(n));
    sync_send_frame(type, 1 + n);
}

// Scene call and save share one schedule: sent now, then again after 100 more runs.
void send_scene_cmd(uint8_t type, uint32_t &num, uint8_t &tries, uint8_t &countdown)
{
    if (num == 0 || tries == 0)
        return;
    if (countdown != 0) {
        --countdown;
        return;
    }
    const uint32_t scene = num;
    countdown = SCENE_CMD_COUNTDOWN;
    if (--tries == 0) {
        num = 0;
        countdown = 0;
    }
    frame_buf[PAYLOAD_AT] = static_cast<uint8_t>(scene);
    sync_send_frame(type, 1);
}

} // namespace

void sync_init()
{
    preset_build_defaults(param_values.data(), PARAM_COUNT);
    names_init();
    sync_rx_ring = ringbuf_create(SYNC_RX_RING_SIZE, 0);
    media_init();
}

void sync_request_all_values()
{
    sync_last_id_seen = 0;
    reply_read_done_reset();
    sync_followup_clear();
    for (int32_t id = 0; id <= PARAM_ID_LAST; ++id) {
        sync_bit_clear(sync_write_bits, id);
        sync_read_back(static_cast<uint16_t>(id));
    }
}

void sync_request_scene_names()
{
    for (int32_t scene = 1; scene <= NAMES_SCENE_COUNT; ++scene)
        names_scene_request(scene);
}

void sync_request_chan_names()
{
    for (int32_t index = 0; index < NAMES_CHAN_COUNT; ++index)
        names_chan_request(index);
}

void sync_request_all()
{
    sync_request_all_values();
    sync_request_scene_names();
    sync_request_chan_names();
}

void sync_cancel_all()
{
    sync_read_bits.fill(0);
    sync_read_any = 0;
    sync_write_bits.fill(0);
    sync_write_any = 0;
    names_scene_read_bits.fill(0);
    names_scene_read_any = 0;
    names_scene_write_bits.fill(0);
    names_scene_write_any = 0;
    names_chan_read_bits.fill(0);
    names_chan_read_any = 0;
    names_chan_write_bits.fill(0);
    names_chan_write_any = 0;
    sync_followup_clear();
}

void sync_send_reads(bool advance)
{
    if (!sync_read_any)
        return;
    int32_t visited = 0;
    int32_t collected = 0;
    uint8_t *out = frame_buf + PAYLOAD_AT;
    auto emit = [&](uint16_t id) { util_store16_be(out + 2 * collected, id); };
    const uint32_t now = plat_tick_ms();
    auto last = [now](uint16_t id) { sync_read_renew(id, now); };

    // The lock state goes first; the scan visits it again when it gets there.
    if (sync_bit_test(sync_read_bits, SYNC_LOCK_STATE_ID)) {
        const visit_result_t r = visit_item(sync_read_bits, sync_read_state, SYNC_LOCK_STATE_ID, advance);
        if (r != VISIT_NOT_PENDING)
            ++visited;
        if (r == VISIT_DUE) {
            emit(SYNC_LOCK_STATE_ID);
            ++collected;
            if (!sync_bit_test(sync_read_bits, SYNC_LOCK_STATE_ID))
                last(SYNC_LOCK_STATE_ID);
        }
    }
    if (scan_params(sync_read_bits, sync_read_state, advance, visited, collected, emit, last))
        sync_read_any = 0;
    if (collected > 0)
        sync_send_frame(MSG_PARAM_READ, 2 * collected);
}

void sync_send_writes()
{
    if (!sync_write_any)
        return;
    int32_t visited = 0;
    int32_t collected = 0;
    uint8_t *out = frame_buf + PAYLOAD_AT;
    const uint32_t now = sync_last_send_tick;
    auto emit = [&](uint16_t id) {
        const uint16_t value = param_values[id];
        util_store16_be(out + 4 * collected, id);
        util_store16_be(out + 4 * collected + 2, value);
        sync_write_sent(id, value, now);
        if (app_opt_print_writes) {
            if (collected == 0)
                std::printf("##\n");
            std::printf("  %s(%u) --> hex: %04X    dec: %u\n", idnames_get(id), static_cast<unsigned>(id),
                        static_cast<unsigned>(value), static_cast<unsigned>(value));
        }
    };
    auto last = [now](uint16_t id) { sync_write_last_sent(id, now); };
    if (scan_params(sync_write_bits, sync_write_state, true, visited, collected, emit, last))
        sync_write_any = 0;
    if (collected > 0)
        sync_send_frame(MSG_PARAM_WRITE, 4 * collected);
}

void sync_send_faders()
{
    if (!sync_fader_any)
        return;
    if (sync_fader_bits == 0) {
        sync_fader_any = 0;
        return;
    }
    std::array<uint32_t, 1> bits = {sync_fader_bits};
    int32_t visited = 0;
    int32_t collected = 0;
    uint8_t *out = frame_buf + PAYLOAD_AT;
    for (int32_t f = 0; f < SYNC_FADER_COUNT; ++f) {
        if (!sync_bit_test(bits, f))
            continue;
        const visit_result_t r = visit_item(bits, sync_fader_state, f);
        if (r == VISIT_NOT_PENDING)
            continue;
        ++visited;
        if (r == VISIT_DUE) {
            util_store16_be(out + 4 * collected, static_cast<uint16_t>(SYNC_FADER_ID_FIRST + f));
            util_store16_be(out + 4 * collected + 2, sync_fader_pos[static_cast<size_t>(f)]);
            ++collected;
        }
        if (visited >= SYNC_BATCH || collected >= SYNC_BATCH)
            break;
    }
    sync_fader_bits = bits[0];
    if (collected > 0)
        sync_send_frame(MSG_SURFACE_UPDATE, 4 * collected);
}

void sync_send_scene_call()
{
    send_scene_cmd(MSG_SCENE_CALL, scene_call_num, scene_call_tries, scene_call_countdown);
}

void sync_send_scene_save()
{
    send_scene_cmd(MSG_SCENE_SAVE, scene_save_num, scene_save_tries, scene_save_countdown);
}

void sync_send_scene_name_reads()
{
    if (!names_scene_read_any)
        return;
    const int32_t slot = first_due_name(names_scene_read_bits, names_scene_read_any, names_scene_read_state);
    if (slot < 0)
        return;
    frame_buf[PAYLOAD_AT] = static_cast<uint8_t>(slot + 1);
    sync_send_frame(MSG_SCENE_NAME_READ, 1);
}

void sync_send_scene_name_writes()
{
    if (!names_scene_write_any)
        return;
    const int32_t slot = first_due_name(names_scene_write_bits, names_scene_write_any, names_scene_write_state);
    if (slot < 0)
        return;
    send_name(MSG_SCENE_NAME_WRITE, static_cast<uint8_t>(slot + 1), names_scene_get(slot + 1));
}

void sync_send_chan_name_reads()
{
    if (!names_chan_read_any)
        return;
    const int32_t index = first_due_name(names_chan_read_bits, names_chan_read_any, names_chan_read_state);
    if (index < 0)
        return;
    frame_buf[PAYLOAD_AT] = static_cast<uint8_t>(index);
    sync_send_frame(MSG_CHAN_NAME_READ, 1);
}

void sync_send_chan_name_writes()
{
    if (!names_chan_write_any)
        return;
    const int32_t index = first_due_name(names_chan_write_bits, names_chan_write_any, names_chan_write_state);
    if (index < 0)
        return;
    send_name(MSG_CHAN_NAME_WRITE, static_cast<uint8_t>(index), names_chan_get(index));
}

void scene_call(uint32_t scene)
{
    scene_call_ok = 0;
    scene_call_num = scene;
    scene_call_tries = SCENE_CMD_TRIES;
    scene_call_countdown = 0;
}

void scene_save(uint32_t scene)
{
    if (scene_save_num != 0)
        return;
    scene_save_ok = 0;
    scene_save_num = scene;
    scene_save_tries = SCENE_CMD_TRIES;
    scene_save_countdown = 0;
}

uint32_t scene_call_pending()
{
    return scene_call_num;
}

uint32_t scene_save_pending()
{
    return scene_save_num;
}
