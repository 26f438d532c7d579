// Receive dispatcher: sync_step and the handling of every message type the mixer sends.
#include "app/protocol/dispatch.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "app/base/options.h"
#include "app/base/wake.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_store.h"
#include "app/model/sync_state.h"
#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "app/protocol/media.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/reply.h"
#include "app/protocol/request.h"
#include "app/protocol/surface_in.h"
#include "app/protocol/surface_out.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_followup.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/util.h"
#include "platform/linux/posix/plat.h"

namespace {

// sync_read_any and sync_write_any as they were at the previous pass's edge check.
uint8_t sync_prev_read_any = 0;
uint8_t sync_prev_write_any = 0;

constexpr int32_t PAYLOAD_AT = 3;
constexpr int32_t PAIRS_MIN_LEN = 9;  // a frame carries at least one (id, value) pair
constexpr int32_t HEARTBEAT_LEN = static_cast<int32_t>(LINK_HEARTBEAT.size());

// Panel events (type 96): ids of keys, faders and encoders.
constexpr uint16_t SURFACE_FADER_ID_LAST = SYNC_FADER_ID_FIRST + SYNC_FADER_COUNT - 1;  // 97

uint16_t pair_id(int32_t pair)
{
    return util_load16_be(frame_buf + PAYLOAD_AT + 4 * pair);
}

uint16_t pair_value(int32_t pair)
{
    return util_load16_be(frame_buf + PAYLOAD_AT + 4 * pair + 2);
}

int32_t pair_count(int32_t frame_len)
{
    return frame_len < PAIRS_MIN_LEN ? 0 : (frame_len - 5) / 4;
}

// Values of types 6 and 37 are stored before any handler or page hears of them. A read reply
// does not overwrite a value whose write is still pending (the user's edit would be lost), nor
// an edit that an older frame undid on the mixer (it is written again).
void store_values(uint8_t type, int32_t frame_len)
{
    const int32_t pairs = pair_count(frame_len);
    for (int32_t p = 0; p < pairs; ++p) {
        const uint16_t id = pair_id(p);
        if (id > PARAM_ID_LAST)
            continue;
        const bool stored = !(type == MSG_PARAM_READ &&
                              (sync_write_pending(id) || sync_read_keeps_edit(id, pair_value(p))));
        if (stored)
            param_store(id, pair_value(p));
        sync_bit_clear(sync_read_bits, id);
        sync_read_state[id] = sync_state_cleared(sync_read_state[id]);
        sync_value_arrived(id, stored);
    }
}

// Copies a received name of length bytes (may be negative: none) into a terminated slot of
// size bytes, cut to at most 31 bytes on a UTF-8 character boundary.
void copy_name(char *slot, int32_t size, const uint8_t *bytes, int32_t length)
{
    const int32_t n = std::min(names_cut(reinterpret_cast<const char *>(bytes), std::max(length, 0)), size - 1);
    std::memset(slot, 0, static_cast<size_t>(size));
    if (n > 0)
        std::memcpy(slot, bytes, static_cast<size_t>(n));
}

void on_scene_call(int32_t frame_len)
{
    if (frame_len < 6)
        return;
    const uint8_t scene = frame_buf[PAYLOAD_AT];
    if (scene == 0 || scene != scene_call_num)
        return;
    scene_call_num = 0;
    scene_call_tries = 0;
    scene_call_countdown = 0;
    sync_request_all_values();
    scene_call_ok = 1;
    reply_scene_acked();
    std::printf("call scene %d success!\n", scene);
}

// The mixer's acknowledgement: an equal value clears the write; another value is followed up
// by the sync engine (sent again, or read back).
void on_write_ack(int32_t frame_len)
{
    const int32_t pairs = pair_count(frame_len);
    for (int32_t p = 0; p < pairs; ++p)
        sync_write_answered(pair_id(p), pair_value(p));
}

void on_scene_name(int32_t frame_len)
{
    if (frame_len < 6)
        return;
    const uint8_t scene = frame_buf[PAYLOAD_AT];
    if (scene < 1 || scene > NAMES_SCENE_COUNT)
        return;
    names_scene_read_clear(scene);
    names_scene_store(scene, reinterpret_cast<const char *>(frame_buf + PAYLOAD_AT + 1), frame_len - 6);
    model_events().scene_name_changed(scene, names_scene_get(scene));
}

void on_chan_name(int32_t frame_len)
{
    if (frame_len < 6)
        return;
    const uint8_t index = frame_buf[PAYLOAD_AT];
    if (index >= NAMES_CHAN_COUNT)
        return;
    names_chan_read_clear(index);
    names_chan_store(index, reinterpret_cast<const char *>(frame_buf + PAYLOAD_AT + 1), frame_len - 6);
    model_events().chan_name_changed(index, names_chan_get(index));
}

void on_param_read(int32_t frame_len, uint32_t now)
{
    app_link_tick = now;
    app_link_alive = 1;
    if (link_mode == LINK_MODE_SERIAL && frame_len == HEARTBEAT_LEN) {
        // The engine polls this side: answer with id 0, value 0, and do nothing else.
        if (std::equal(LINK_HEARTBEAT.begin(), LINK_HEARTBEAT.end(), frame_buf) && sync_link_send)
            sync_link_send(MSG_HEARTBEAT_REPLY.data(), static_cast<int32_t>(MSG_HEARTBEAT_REPLY.size()));
        return;
    }
    reply_param_values(frame_len, 0);
    if (!sync_write_any && scene_call_num == 0 && scene_save_num == 0)
        app_wake();
}

void echo(int32_t frame_len)
{
    if (sync_link_send)
        sync_link_send(frame_buf, frame_len);
}

void on_param_push(int32_t frame_len)
{
    echo(frame_len);
    // The panel's motor faders follow levels changed elsewhere. Marked before the page hears
    // of the values: a page may send, and so build over the frame in frame_buf.
    if (app_opt_take_over_panel) {
        const int32_t pairs = pair_count(frame_len);
        for (int32_t p = 0; p < pairs; ++p)
            sync_fader_mark(surface_fader_of_param(pair_id(p)), pair_value(p));
    }
    reply_param_values(frame_len, 1);
}

// Panel events, after the echo: keys, faders moved by hand and encoders, in frame order.
// A handler may send (and so build in frame_buf), so the pairs are copied first.
void on_surface_event(int32_t frame_len)
{
    echo(frame_len);
    struct surface_pair_t {
        uint16_t id;
        uint16_t value;
    };
    const int32_t pairs = pair_count(frame_len);
    std::array<surface_pair_t, SYNC_FRAME_BUF_SIZE / 4> events{};
    for (int32_t p = 0; p < pairs; ++p)
        events[static_cast<size_t>(p)] = {pair_id(p), pair_value(p)};
    for (int32_t p = 0; p < pairs; ++p) {
        const auto [id, value] = events[static_cast<size_t>(p)];
        if (id == SURFACE_ID_KEY)
            surface_on_key(value);
        else if (id >= SURFACE_ID_FADER_FIRST && id < SURFACE_ID_FADER_FIRST + SURFACE_FADER_COUNT)
            surface_on_fader(id - SURFACE_ID_FADER_FIRST, value);
        else if (id >= SURFACE_ID_ENCODER_FIRST && id < SURFACE_ID_ENCODER_FIRST + SURFACE_ENCODER_COUNT)
            surface_on_encoder(id - SURFACE_ID_ENCODER_FIRST, static_cast<int16_t>(value));
    }
}

void on_scene_save_ack()
{
    scene_save_num = 0;
    scene_save_tries = 0;
    scene_save_countdown = 0;
    scene_save_ok = 1;
    reply_scene_acked();
    std::printf("save scene success!\n");
}

void on_wifi_list(int32_t frame_len)
{
    if (frame_len < 6)
        return;
    const int32_t count = frame_buf[PAYLOAD_AT];
    frame_buf[frame_len - 2] = 0;  // the names end where the checksum began
    reply_wifi_list(reinterpret_cast<const char *>(frame_buf + PAYLOAD_AT + 1), frame_len - 6, count);
}

char *kv_text(int32_t frame_len)
{
    frame_buf[frame_len - 2] = 0;
    return reinterpret_cast<char *>(frame_buf + PAYLOAD_AT);
}

bool xfer_scene_matches(int32_t frame_len, int32_t min_len)
{
    return frame_len >= min_len && frame_buf[PAYLOAD_AT] == scene_xfer_num;
}

void on_xfer_data_read(int32_t frame_len)
{
    if (!xfer_scene_matches(frame_len, 9))
        return;
    const int32_t count = frame_buf[PAYLOAD_AT + 1];
    const uint16_t start = util_load16_be(frame_buf + PAYLOAD_AT + 2);
    if (start != scene_xfer_read_start)
        return;
    const int32_t present = std::min(count, (frame_len - 9) / 2);
    for (int32_t i = 0; i < present; ++i) {
        const int32_t id = start + i;
        if (id > PARAM_ID_LAST)
            break;
        scene_xfer_values[static_cast<size_t>(id)] = util_load16_be(frame_buf + PAYLOAD_AT + 4 + 2 * i);
    }
    scene_xfer_done |= SCENE_XFER_DONE_DATA_READ;
}

void on_xfer_data_write(int32_t frame_len)
{
    if (xfer_scene_matches(frame_len, 9) && util_load16_be(frame_buf + PAYLOAD_AT + 2) == scene_xfer_write_start)
        scene_xfer_done |= SCENE_XFER_DONE_DATA_WRITE;
}

void on_xfer_text_read(int32_t frame_len)
{
    if (!xfer_scene_matches(frame_len, 7))
        return;
    const uint8_t index = frame_buf[PAYLOAD_AT + 1];
    if (index >= SCENE_XFER_TEXT_COUNT || index != scene_xfer_text_read_index)
        return;
    copy_name(scene_xfer_texts[index].data(), SCENE_XFER_TEXT_SIZE, frame_buf + PAYLOAD_AT + 2, frame_len - 7);
    scene_xfer_done |= SCENE_XFER_DONE_TEXT_READ;
}

void on_xfer_text_write(int32_t frame_len)
{
    if (xfer_scene_matches(frame_len, 7) && frame_buf[PAYLOAD_AT + 1] == scene_xfer_text_write_index)
        scene_xfer_done |= SCENE_XFER_DONE_TEXT_WRITE;
}

void on_xfer_name_read(int32_t frame_len)
{
    if (!xfer_scene_matches(frame_len, 6))
        return;
    copy_name(scene_xfer_name.data(), SCENE_XFER_NAME_SIZE, frame_buf + PAYLOAD_AT + 1, frame_len - 6);
    scene_xfer_done |= SCENE_XFER_DONE_NAME_READ;
}

void on_xfer_flag(int32_t frame_len, uint8_t flag)
{
    if (xfer_scene_matches(frame_len, 6))
        scene_xfer_done |= flag;
}

void on_surface_echo(int32_t frame_len)
{
    const int32_t pairs = pair_count(frame_len);
    for (int32_t p = 0; p < pairs; ++p) {
        const uint16_t id = pair_id(p);
        if (id < SYNC_FADER_ID_FIRST || id > SURFACE_FADER_ID_LAST)
            continue;
        const int32_t fader = id - SYNC_FADER_ID_FIRST;
        if (pair_value(p) != sync_fader_pos[static_cast<size_t>(fader)])
            continue;
        sync_fader_bits &= ~(1u << fader);
        sync_fader_state[static_cast<size_t>(fader)] = sync_state_cleared(sync_fader_state[static_cast<size_t>(fader)]);
    }
}

void extract_all(int32_t scan, uint32_t now)
{
    for (;;) {
        const int32_t n = frame_extract(sync_rx_ring.get(), frame_buf, SYNC_FRAME_BUF_SIZE, scan);
        if (n == 0)
            return;
        if (n > 0)
            sync_dispatch_frame(n, now);
    }
}

// Microseconds until the 20 ms senders are due, at the time (ms, sub_us); 0 when they are.
uint32_t sync_send_wait_us(uint32_t ms, uint32_t sub_us)
{
    const int64_t since_us = int64_t{ms - sync_last_send_tick} * 1000 + sub_us - sync_last_send_sub_us;
    const int64_t period_us = int64_t{SYNC_SEND_PERIOD_MS} * 1000;
    return since_us >= period_us ? 0 : static_cast<uint32_t>(period_us - since_us);
}

} // namespace

void sync_dispatch_frame(int32_t frame_len, uint32_t now)
{
    if (frame_len < FRAME_MIN_LEN)
        return;
    const uint8_t type = frame_buf[2];
    if (type == MSG_PARAM_READ || type == MSG_PARAM_PUSH)
        store_values(type, frame_len);

    switch (type) {
    case MSG_DEVICE_INFO:
        if (frame_len >= 10)
            reply_device_info(util_load16_be(frame_buf + MSG_DEVICE_INFO_CODE_AT), frame_buf[MSG_DEVICE_INFO_TYPE_AT]);
        break;
    case MSG_SCENE_CALL:
        on_scene_call(frame_len);
        break;
    case MSG_PARAM_WRITE:
        on_write_ack(frame_len);
        break;
    case MSG_SCENE_NAME_READ:
        on_scene_name(frame_len);
        break;
    case MSG_PARAM_READ:
        on_param_read(frame_len, now);
        break;
    case MSG_SCENE_NAME_WRITE:
        if (frame_len >= 6)
            names_scene_write_clear(frame_buf[PAYLOAD_AT]);  // scenes 1..16 only
        break;
    case MSG_SCENE_SAVE:
        on_scene_save_ack();
        break;
    case MSG_PARAM_PUSH:
        on_param_push(frame_len);
        break;
    case MSG_CHAN_NAME_READ:
        on_chan_name(frame_len);
        break;
    case MSG_CHAN_NAME_WRITE:
        if (frame_len >= 6)
            names_chan_write_clear(frame_buf[PAYLOAD_AT]);  // indexes 0..59 only
        break;
    case MSG_WIFI_SCAN:
        on_wifi_list(frame_len);
        break;
    case MSG_KV_READ:
        reply_kv_read(kv_text(frame_len));
        break;
    case MSG_KV_WRITE:
        reply_kv_write(kv_text(frame_len));
        break;
    case MSG_XFER_DATA_READ:
        on_xfer_data_read(frame_len);
        break;
    case MSG_XFER_DATA_WRITE:
        on_xfer_data_write(frame_len);
        break;
    case MSG_XFER_COMMIT:
        on_xfer_flag(frame_len, SCENE_XFER_DONE_COMMIT);
        break;
    case MSG_XFER_TEXT_READ:
        on_xfer_text_read(frame_len);
        break;
    case MSG_XFER_TEXT_WRITE:
        on_xfer_text_write(frame_len);
        break;
    case MSG_SURFACE_EVENT:
        on_surface_event(frame_len);
        break;
    case MSG_SURFACE_UPDATE:
        on_surface_echo(frame_len);
        break;
    case MSG_XFER_NAME_READ:
        on_xfer_name_read(frame_len);
        break;
    case MSG_XFER_NAME_WRITE:
        on_xfer_flag(frame_len, SCENE_XFER_DONE_NAME_WRITE);
        break;
    case MSG_MEDIA_STATUS:
        media_state_get()->cmd_hold = 0;  // the unit answered: the list may be read again
        media_on_status(frame_buf, frame_len);
        break;
    default:
        break;
    }
}

void sync_step()
{
    const uint32_t now = plat_tick_ms();
    const int32_t n = sync_link_poll && sync_rx_ring ? sync_link_poll(sync_rx_ring.get()) : 0;
    if (n > 0) {
        extract_all(0, now);
        if (ringbuf_count(sync_rx_ring.get()) > 0)
            extract_all(1, now);
    }

    if (sync_prev_read_any && !sync_read_any)
        reply_read_finished();
    if (sync_prev_write_any && !sync_write_any)
        reply_writes_drained();
    sync_prev_read_any = sync_read_any;
    sync_prev_write_any = sync_write_any;

    sync_send_reads();

    // The receiving above takes its time: the 20 ms senders go by the time they send at, to the
    // microsecond, so that a try never leaves less than its gap after the previous one.
    const plat_tick_fine_t send_now = plat_tick_fine();
    if (sync_send_wait_us(send_now.ms, send_now.sub_us) == 0) {
        sync_last_send_tick = send_now.ms;
        sync_last_send_sub_us = send_now.sub_us;
        sync_send_writes();
        sync_send_faders();
        sync_send_scene_call();
        sync_send_scene_save();
        sync_send_scene_name_reads();
        sync_send_scene_name_writes();
        sync_send_chan_name_reads();
        sync_send_chan_name_writes();
    }

    media_poll();
}

sync_edges_t sync_step_edges()
{
    return {sync_prev_read_any, sync_prev_write_any};
}

void sync_step_reset()
{
    sync_prev_read_any = 0;
    sync_prev_write_any = 0;
}

uint32_t sync_send_due_in(uint32_t now)
{
    // The part of the millisecond gone by is taken from the clock while it still reads now;
    // counting none otherwise, the wait never ends early.
    const plat_tick_fine_t fine = plat_tick_fine();
    const uint32_t wait_us = sync_send_wait_us(now, fine.ms == now ? fine.sub_us : 0);
    return (wait_us + 999) / 1000;
}

uint32_t sync_step_due_in(uint32_t now)
{
    const bool marked = sync_read_any || sync_write_any || sync_write_wait_any || sync_fader_any ||
                        scene_call_num != 0 || scene_save_num != 0 || names_scene_read_any ||
                        names_scene_write_any || names_chan_read_any || names_chan_write_any ||
                        sync_prev_read_any != sync_read_any || sync_prev_write_any != sync_write_any;
    // Work of every pass keeps to the senders' grid: reads are retried by passes, not by time.
    const uint32_t grid = sync_send_due_in(now);
    uint32_t due_in = marked ? grid : UINT32_MAX;
    for (uint32_t step : {link_due_in(now), media_due_in(now)})
        due_in = std::min(due_in, step == 0 ? grid : step);
    return due_in;
}
