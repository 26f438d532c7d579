// Sync engine: start-up, the operations that mark everything at once, the senders with
// their retry rule, and the pending scene call and save.
#include "app/protocol/sync.h"
#include "app/protocol/sync_followup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/base/idnames.h"
#include "app/base/options.h"
#include "app/model/names.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/protocol/media.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/notices.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/surface_in.h"
#include "app/protocol/surface_out.h"
#include "app/protocol/sync_pace.h"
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

// One visit of a pending motor fader or name. A due item uses up one try; after its last try its
// state is cleared (bits 6 and 7 kept) and the caller clears its bit (last is set). A waiting item
// counts down one visit (the visits come on the runs of the 20 ms senders).
visit_result_t sync_visit(sync_state_t &state, bool &last)
{
    last = false;
    const uint8_t tries = sync_state_tries(state);
    if (tries == 0)
        return VISIT_NOT_PENDING;
    const uint8_t countdown = sync_state_countdown(state);
    if (countdown > 0) {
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
visit_result_t visit_item(std::array<uint32_t, W> &bits, std::array<sync_state_t, N> &states, int32_t item)
{
    bool last = false;
    const visit_result_t r = sync_visit(states[static_cast<size_t>(item)], last);
    if (r == VISIT_NOT_PENDING || last)
        sync_bit_clear(bits, item);
    return r;
}

// A parameter's try uses one of its tries; the last clears its state (bits 6 and 7 kept) and its
// bit. Returns whether it was the last. The countdown bits only say that a try went out.
bool sync_use_try(std::array<uint32_t, SYNC_PARAM_WORDS> &bits, sync_state_t &state, uint16_t id)
{
    const uint8_t left = static_cast<uint8_t>(sync_state_tries(state) - 1);
    if (left > 0) {
        state = static_cast<sync_state_t>((state & SYNC_STATE_KEEP_MASK) | (left << SYNC_STATE_TRIES_SHIFT) | 1);
        return false;
    }
    state = sync_state_cleared(state);
    sync_bit_clear(bits, id);
    return true;
}

// Each write's last try, to the microsecond: the next leaves a retry time later, never a fraction
// of a millisecond early.
std::array<plat_tick_fine_t, PARAM_COUNT> sync_write_sent_at{};

// Microseconds from the time from to the time to.
int64_t sync_elapsed_us(plat_tick_fine_t from, plat_tick_fine_t to)
{
    return int64_t{static_cast<int32_t>(to.ms - from.ms)} * 1000 + int64_t{to.sub_us} - int64_t{from.sub_us};
}

// The link watchdog's keep-alive and status reads: they go whatever the window holds.
bool sync_read_reserved(uint16_t id)
{
    return id == SYNC_KEEPALIVE_ID || (id >= SYNC_STATUS_FIRST && id <= SYNC_STATUS_LAST);
}

// A read of the read table that may go out now: it has tries left and no ask of it is awaited.
bool sync_read_due(uint16_t id)
{
    return sync_state_tries(sync_read_state[id]) > 0 && !sync_pace_awaited(id);
}

// The reply bytes the reads of the read table that are due would bring, up to a whole frame:
// the keep-alive and status reads, which always go, and ids that cost nothing left out.
int32_t sync_read_want()
{
    int32_t due = 0;
    sync_each_bit(sync_read_bits, [&due](int32_t item) {
        const auto id = static_cast<uint16_t>(item);
        due += sync_read_due(id) && !sync_read_reserved(id) && !sync_pace_skipped(id);
        return due < SYNC_BATCH;
    });
    return due > 0 ? SYNC_PACE_HEADER_BYTES + SYNC_PACE_VALUE_BYTES * due : 0;
}

// Puts the read into the frame when it is due and the window takes it; it then uses a try.
void sync_read_take(sync_pace_batch_t &batch, uint16_t id)
{
    if (sync_read_due(id) && sync_pace_batch_take(batch, id, sync_read_reserved(id)))
        sync_use_try(sync_read_bits, sync_read_state[id], id);
}

// The answer of a read is overdue: it is due again while it has tries; after its last try an owed
// value is asked again later by the owed sender.
void sync_read_overdue(uint16_t id, uint32_t now)
{
    if (!sync_bit_test(sync_read_bits, id))
        sync_read_renew(id, now);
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

// Scene call and save share one schedule: sent now, then again after 100 more runs. Once the
// mixer is known to be locked (it said so, or the panel's lock key locked it) neither goes out:
// the one still pending is dropped, and the user and the console hear of it.
void send_scene_cmd(uint8_t type, uint32_t &num, uint8_t &tries, uint8_t &countdown)
{
    if (num == 0 || tries == 0)
        return;
    if (reply_locked || panel_ui().screen().locked) {
        const bool save = type == MSG_SCENE_SAVE;
        std::printf("%s scene %u stopped: the mixer is locked!\n", save ? "save" : "call", num);
        num = 0;
        tries = 0;
        countdown = 0;
        app_notices().notice(save ? APP_NOTICE_SCENE_SAVE_LOCKED : APP_NOTICE_SCENE_CALL_LOCKED);
        return;
    }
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
    sync_pace_reset();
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

namespace {

// The read sender at the tick now; judge: asks whose answer is overdue are found first.
void sync_send_reads_at(uint32_t now, bool judge)
{
    if (judge)
        sync_pace_expire(now, sync_read_overdue);
    sync_pace_batch_t batch;
    sync_pace_batch_start(batch, now, sync_read_any ? sync_read_want() : 0);
    // A line that may have gone quiet while reads are outstanding is asked whether it still
    // answers: the next frame carries the keep-alive read, which every mixer answers.
    const bool reads_out = sync_read_any || (sync_owed_any() && sync_link_up(now));
    if (batch.probe && reads_out && !sync_pace_awaited(SYNC_KEEPALIVE_ID)) {
        sync_read_take(batch, SYNC_LOCK_STATE_ID);
        sync_pace_batch_take(batch, SYNC_KEEPALIVE_ID, true);
    }
    if (sync_read_any) {
        // The table runs empty on the first pass that finds every word empty.
        sync_read_any = std::any_of(sync_read_bits.begin(), sync_read_bits.end(), [](uint32_t w) { return w != 0; }) ? 1 : 0;
        // The lock state goes first, then the keep-alive and status reads, each whenever it is
        // due; then the scan goes up the ids while the window has room, and on past a full
        // window for the ids that cost nothing in it when there are such.
        sync_read_take(batch, SYNC_LOCK_STATE_ID);
        sync_read_take(batch, SYNC_KEEPALIVE_ID);
        for (uint16_t id = SYNC_STATUS_FIRST; id <= SYNC_STATUS_LAST; ++id)
            sync_read_take(batch, id);
        // The scan stops where the window takes no more and no id would cost nothing in it.
        const bool skipped = sync_pace_any_skipped();
        sync_each_bit(sync_read_bits, [&](int32_t id) {
            sync_read_take(batch, static_cast<uint16_t>(id));
            return skipped || sync_pace_batch_fits(batch) > 0;
        });
    }
    // Owed values due again, in a frame of their own in what room is left (the reads just taken
    // are awaited by then).
    sync_pace_batch_flush(batch);
    std::array<uint16_t, SYNC_BATCH> owed{};
    const int32_t n = sync_owed_collect(now, owed.data(), sync_pace_batch_fits(batch));
    for (int32_t i = 0; i < n; ++i)
        sync_pace_batch_take(batch, owed[static_cast<size_t>(i)], false);
    sync_pace_batch_flush(batch);
}

} // namespace

void sync_send_reads()
{
    // Answers that the line brought but the ring has not taken yet are not overdue: a pass that
    // takes only part of a backlog judges nothing.
    sync_send_reads_at(plat_tick_ms(), !(sync_link_pending && sync_link_pending()));
}

void sync_send_reads_answered()
{
    if (sync_read_any && sync_pace_open(SYNC_PACE_FRAME_BYTES))
        sync_send_reads_at(plat_tick_ms(), false);
}

bool sync_reads_ready()
{
    if (!sync_read_any)
        return false;
    // The walks stop at the first read that would go.
    if (sync_pace_open(sync_read_want()))
        return !sync_each_bit(sync_read_bits, [](int32_t item) { return !sync_read_due(static_cast<uint16_t>(item)); });
    // A closed window still takes the keep-alive and status reads, and ids that cost nothing.
    for (uint16_t id : {SYNC_KEEPALIVE_ID, SYNC_LOCK_STATE_ID})
        if (sync_bit_test(sync_read_bits, id) && sync_read_due(id))
            return true;
    for (uint16_t id = SYNC_STATUS_FIRST; id <= SYNC_STATUS_LAST; ++id)
        if (sync_bit_test(sync_read_bits, id) && sync_read_due(id))
            return true;
    return sync_pace_any_skipped() && !sync_each_bit(sync_read_bits, [](int32_t item) {
        const auto id = static_cast<uint16_t>(item);
        return !(sync_read_due(id) && sync_pace_skipped(id));
    });
}

void sync_send_writes()
{
    if (!sync_write_any)
        return;
    int32_t visited = 0;
    int32_t collected = 0;
    uint8_t *out = frame_buf + PAYLOAD_AT;
    const plat_tick_fine_t run{sync_last_send_tick, sync_last_send_sub_us};
    const int64_t gap_us = int64_t{sync_pace_retry_ms()} * 1000;
    const bool backlog = sync_link_pending && sync_link_pending();
    bool all_empty = true;
    sync_each_bit(sync_write_bits, [&](int32_t item) {
        all_empty = false;
        const auto id = static_cast<uint16_t>(item);
        sync_state_t &state = sync_write_state[id];
        if (sync_state_tries(state) == 0) {
            sync_bit_clear(sync_write_bits, id);
            return true;
        }
        ++visited;
        if (sync_state_countdown(state) == 0 || (!backlog && sync_elapsed_us(sync_write_sent_at[id], run) >= gap_us)) {
            const bool last = sync_use_try(sync_write_bits, state, id);
            sync_write_sent_at[id] = run;
            const uint16_t value = param_values[id];
            util_store16_be(out + 4 * collected, id);
            util_store16_be(out + 4 * collected + 2, value);
            if (app_opt_print_writes) {
                if (collected == 0)
                    std::printf("##\n");
                std::printf("  %s(%u) --> hex: %04X    dec: %u\n", idnames_get(id), static_cast<unsigned>(id),
                            static_cast<unsigned>(value), static_cast<unsigned>(value));
            }
            ++collected;
            sync_followup_event(id, SYNC_EVENT_SENT, value, run.ms);
            if (last)
                sync_followup_event(id, SYNC_EVENT_LAST_TRY, 0, run.ms);
        }
        return visited < SYNC_BATCH && collected < SYNC_BATCH;
    });
    if (all_empty)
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
