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
#include "app/protocol/sync_pace.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/util.h"
#include "platform/linux/posix/plat.h"

namespace {

// Whether reads (the read table or owed values) and writes were outstanding at the previous
// pass's edge check.
uint8_t sync_prev_read_any = 0;
uint8_t sync_prev_write_any = 0;

// The frame being dispatched: a buffer of its own, so that a handler may send (every sender
// builds in frame_buf) while it still reads what it received.
std::array<uint8_t, SYNC_FRAME_BUF_SIZE> sync_rx_frame{};

// A read reply came this pass while nothing else was pending: the main loop passes again at once
// after it (once, however many came), so that read frames follow each other at reply speed.
uint8_t sync_read_reply_wakes = 0;

// Connections and byte streams of the transport seen so far: a new connection is a link of its
// own, read again; a new stream is a line of its own, paced afresh.
uint32_t sync_connections_seen = 0;
uint32_t sync_streams_seen = 0;

constexpr int32_t PAYLOAD_AT = 3;
constexpr int32_t PAIRS_MIN_LEN = 9;  // a frame carries at least one (id, value) pair
constexpr int32_t HEARTBEAT_LEN = static_cast<int32_t>(LINK_HEARTBEAT.size());

// Panel events (type 96): ids of keys, faders and encoders.
constexpr uint16_t SURFACE_FADER_ID_LAST = SYNC_FADER_ID_FIRST + SYNC_FADER_COUNT - 1;  // 97

uint16_t pair_id(const uint8_t *frame, int32_t pair)
{
    return util_load16_be(frame + PAYLOAD_AT + 4 * pair);
}

uint16_t pair_value(const uint8_t *frame, int32_t pair)
{
    return util_load16_be(frame + PAYLOAD_AT + 4 * pair + 2);
}

int32_t pair_count(int32_t frame_len)
{
    return frame_len < PAIRS_MIN_LEN ? 0 : (frame_len - 5) / 4;
}

// Values of types 6 and 37 are stored before any handler or page hears of them, as each one's
// follow-up decides: a read reply does not overwrite a value whose write is still pending (the
// user's edit would be lost), nor the newest edit while only a fresh read may decide what the
// mixer holds. A read reply ends the wait of its asks, and answers the read frames it answers.
void store_values(const uint8_t *frame, int32_t frame_len, uint32_t now)
{
    const bool pushed = frame[2] == MSG_PARAM_PUSH;
    const int32_t pairs = pair_count(frame_len);
    for (int32_t p = 0; p < pairs; ++p) {
        const uint16_t id = pair_id(frame, p);
        if (id > PARAM_ID_LAST)
            continue;
        const uint16_t value = pair_value(frame, p);
        if (!pushed)
            sync_pace_answered(id, now);
        if (sync_followup_event(id, pushed ? SYNC_EVENT_PUSHED : SYNC_EVENT_READ, value, now))
            param_store(id, value);
        sync_bit_clear(sync_read_bits, id);
        sync_read_state[id] = sync_state_cleared(sync_read_state[id]);
    }
    if (!pushed)
        sync_pace_reply_done(now);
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

void on_scene_call(const uint8_t *f, int32_t frame_len)
{
    if (frame_len < 6)
        return;
    const uint8_t scene = f[PAYLOAD_AT];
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
void on_write_ack(const uint8_t *f, int32_t frame_len, uint32_t now)
{
    const int32_t pairs = pair_count(frame_len);
    for (int32_t p = 0; p < pairs; ++p)
        sync_followup_event(pair_id(f, p), SYNC_EVENT_ANSWERED, pair_value(f, p), now);
}

void on_scene_name(const uint8_t *f, int32_t frame_len)
{
    if (frame_len < 6)
        return;
    const uint8_t scene = f[PAYLOAD_AT];
    if (scene < 1 || scene > NAMES_SCENE_COUNT)
        return;
    names_scene_read_clear(scene);
    names_scene_store(scene, reinterpret_cast<const char *>(f + PAYLOAD_AT + 1), frame_len - 6);
    model_events().scene_name_changed(scene, names_scene_get(scene));
}

void on_chan_name(const uint8_t *f, int32_t frame_len)
{
    if (frame_len < 6)
        return;
    const uint8_t index = f[PAYLOAD_AT];
    if (index >= NAMES_CHAN_COUNT)
        return;
    names_chan_read_clear(index);
    names_chan_store(index, reinterpret_cast<const char *>(f + PAYLOAD_AT + 1), frame_len - 6);
    model_events().chan_name_changed(index, names_chan_get(index));
}

void on_param_read(const uint8_t *f, int32_t frame_len, uint32_t now)
{
    app_link_tick = now;
    app_link_alive = 1;
    if (link_mode == LINK_MODE_SERIAL && frame_len == HEARTBEAT_LEN) {
        // The engine polls this side: answer with id 0, value 0, and do nothing else.
        if (std::equal(LINK_HEARTBEAT.begin(), LINK_HEARTBEAT.end(), f) && sync_link_send)
            sync_link_send(MSG_HEARTBEAT_REPLY.data(), static_cast<int32_t>(MSG_HEARTBEAT_REPLY.size()));
        return;
    }
    reply_param_values(f, frame_len, 0);
    if (!sync_write_any && scene_call_num == 0 && scene_save_num == 0)
        sync_read_reply_wakes = 1;
}

void echo(const uint8_t *f, int32_t frame_len)
{
    if (sync_link_send)
        sync_link_send(f, frame_len);
}

void on_param_push(const uint8_t *f, int32_t frame_len)
{
    echo(f, frame_len);
    // The panel's motor faders follow levels changed elsewhere.
    if (app_opt_take_over_panel) {
        const int32_t pairs = pair_count(frame_len);
        for (int32_t p = 0; p < pairs; ++p)
            sync_fader_mark(surface_fader_of_param(pair_id(f, p)), pair_value(f, p));
    }
    reply_param_values(f, frame_len, 1);
}

// Panel events, after the echo: keys, faders moved by hand and encoders, in frame order.
void on_surface_event(const uint8_t *f, int32_t frame_len)
{
    echo(f, frame_len);
    const int32_t pairs = pair_count(frame_len);
    for (int32_t p = 0; p < pairs; ++p) {
        const uint16_t id = pair_id(f, p);
        const uint16_t value = pair_value(f, p);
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

// The payload of a received frame as a terminated text: it ends where the checksum began.
struct rx_text_t {
    std::array<char, SYNC_FRAME_BUF_SIZE> bytes{};
};

rx_text_t rx_text(const uint8_t *f, int32_t frame_len, int32_t from)
{
    rx_text_t text;
    const int32_t n = std::max(frame_len - 2 - from, 0);
    std::memcpy(text.bytes.data(), f + from, static_cast<size_t>(n));
    return text;
}

void on_wifi_list(const uint8_t *f, int32_t frame_len)
{
    if (frame_len < 6)
        return;
    const int32_t count = f[PAYLOAD_AT];
    const rx_text_t names = rx_text(f, frame_len, PAYLOAD_AT + 1);
    reply_wifi_list(names.bytes.data(), frame_len - 6, count);
}

bool xfer_scene_matches(const uint8_t *f, int32_t frame_len, int32_t min_len)
{
    return frame_len >= min_len && f[PAYLOAD_AT] == scene_xfer_num;
}

void on_xfer_data_read(const uint8_t *f, int32_t frame_len)
{
    if (!xfer_scene_matches(f, frame_len, 9))
        return;
    const int32_t count = f[PAYLOAD_AT + 1];
    const uint16_t start = util_load16_be(f + PAYLOAD_AT + 2);
    if (start != scene_xfer_read_start)
        return;
    const int32_t present = std::min(count, (frame_len - 9) / 2);
    for (int32_t i = 0; i < present; ++i) {
        const int32_t id = start + i;
        if (id > PARAM_ID_LAST)
            break;
        scene_xfer_values[static_cast<size_t>(id)] = util_load16_be(f + PAYLOAD_AT + 4 + 2 * i);
    }
    scene_xfer_done |= SCENE_XFER_DONE_DATA_READ;
}

void on_xfer_data_write(const uint8_t *f, int32_t frame_len)
{
    if (xfer_scene_matches(f, frame_len, 9) && util_load16_be(f + PAYLOAD_AT + 2) == scene_xfer_write_start)
        scene_xfer_done |= SCENE_XFER_DONE_DATA_WRITE;
}

void on_xfer_text_read(const uint8_t *f, int32_t frame_len)
{
    if (!xfer_scene_matches(f, frame_len, 7))
        return;
    const uint8_t index = f[PAYLOAD_AT + 1];
    if (index >= SCENE_XFER_TEXT_COUNT || index != scene_xfer_text_read_index)
        return;
    copy_name(scene_xfer_texts[index].data(), SCENE_XFER_TEXT_SIZE, f + PAYLOAD_AT + 2, frame_len - 7);
    scene_xfer_done |= SCENE_XFER_DONE_TEXT_READ;
}

void on_xfer_text_write(const uint8_t *f, int32_t frame_len)
{
    if (xfer_scene_matches(f, frame_len, 7) && f[PAYLOAD_AT + 1] == scene_xfer_text_write_index)
        scene_xfer_done |= SCENE_XFER_DONE_TEXT_WRITE;
}

void on_xfer_name_read(const uint8_t *f, int32_t frame_len)
{
    if (!xfer_scene_matches(f, frame_len, 6))
        return;
    copy_name(scene_xfer_name.data(), SCENE_XFER_NAME_SIZE, f + PAYLOAD_AT + 1, frame_len - 6);
    scene_xfer_done |= SCENE_XFER_DONE_NAME_READ;
}

void on_xfer_flag(const uint8_t *f, int32_t frame_len, uint8_t flag)
{
    if (xfer_scene_matches(f, frame_len, 6))
        scene_xfer_done |= flag;
}

void on_surface_echo(const uint8_t *f, int32_t frame_len)
{
    const int32_t pairs = pair_count(frame_len);
    for (int32_t p = 0; p < pairs; ++p) {
        const uint16_t id = pair_id(f, p);
        if (id < SYNC_FADER_ID_FIRST || id > SURFACE_FADER_ID_LAST)
            continue;
        const int32_t fader = id - SYNC_FADER_ID_FIRST;
        if (pair_value(f, p) != sync_fader_pos[static_cast<size_t>(fader)])
            continue;
        sync_fader_bits &= ~(1u << fader);
        sync_fader_state[static_cast<size_t>(fader)] = sync_state_cleared(sync_fader_state[static_cast<size_t>(fader)]);
    }
}

void extract_all(int32_t scan, uint32_t now)
{
    for (;;) {
        const int32_t n = frame_extract(sync_rx_ring.get(), sync_rx_frame.data(), SYNC_FRAME_BUF_SIZE, scan);
        if (n == 0)
            return;
        if (n <= 0)
            continue;
        sync_dispatch_frame(sync_rx_frame.data(), n, now);
        if (sync_rx_frame[2] == MSG_PARAM_READ && ringbuf_count(sync_rx_ring.get()) > 0)
            sync_send_reads_answered();
    }
}

// The values that are polled on their own, a bit each: the level meters the meter bridge asks for
// several times a second, the link watchdog's keep-alive and status words once a second. On a line
// whose round trip is longer than a poll's period one of them is always on its way.
constexpr std::array<uint32_t, SYNC_PARAM_WORDS> SYNC_POLLED = [] {
    std::array<uint32_t, SYNC_PARAM_WORDS> bits{};
    for (int32_t id = PARAM_METER_FIRST; id <= PARAM_METER_LAST; ++id)
        sync_bit_set(bits, id);
    for (int32_t id = SYNC_STATUS_FIRST; id <= SYNC_STATUS_LAST; ++id)
        sync_bit_set(bits, id);
    sync_bit_set(bits, SYNC_KEEPALIVE_ID);
    return bits;
}();

// Reads are outstanding: values owed, or reads in the read table other than the polls (which never
// hold back the end of a read).
bool sync_reads_outstanding()
{
    if (sync_owed_any())
        return true;
    if (!sync_read_any)
        return false;
    for (size_t w = 0; w < SYNC_PARAM_WORDS; ++w)
        if (sync_read_bits[w] & ~SYNC_POLLED[w])
            return true;
    return false;
}

// Microseconds until the 20 ms senders are due, at the time (ms, sub_us); 0 when they are.
uint32_t sync_send_wait_us(uint32_t ms, uint32_t sub_us)
{
    const int64_t since_us = int64_t{ms - sync_last_send_tick} * 1000 + sub_us - sync_last_send_sub_us;
    const int64_t period_us = int64_t{SYNC_SEND_PERIOD_MS} * 1000;
    return since_us >= period_us ? 0 : static_cast<uint32_t>(period_us - since_us);
}

} // namespace

void sync_dispatch_frame(const uint8_t *f, int32_t frame_len, uint32_t now)
{
    if (frame_len < FRAME_MIN_LEN)
        return;
    const uint8_t type = f[2];
    if (type == MSG_PARAM_READ || type == MSG_PARAM_PUSH)
        store_values(f, frame_len, now);

    switch (type) {
    case MSG_DEVICE_INFO:
        if (frame_len >= 10)
            reply_device_info(util_load16_be(f + MSG_DEVICE_INFO_CODE_AT), f[MSG_DEVICE_INFO_TYPE_AT]);
        break;
    case MSG_SCENE_CALL:
        on_scene_call(f, frame_len);
        break;
    case MSG_PARAM_WRITE:
        on_write_ack(f, frame_len, now);
        break;
    case MSG_SCENE_NAME_READ:
        on_scene_name(f, frame_len);
        break;
    case MSG_PARAM_READ:
        on_param_read(f, frame_len, now);
        break;
    case MSG_SCENE_NAME_WRITE:
        if (frame_len >= 6)
            names_scene_write_clear(f[PAYLOAD_AT]);  // scenes 1..16 only
        break;
    case MSG_SCENE_SAVE:
        on_scene_save_ack();
        break;
    case MSG_PARAM_PUSH:
        on_param_push(f, frame_len);
        break;
    case MSG_CHAN_NAME_READ:
        on_chan_name(f, frame_len);
        break;
    case MSG_CHAN_NAME_WRITE:
        if (frame_len >= 6)
            names_chan_write_clear(f[PAYLOAD_AT]);  // indexes 0..59 only
        break;
    case MSG_WIFI_SCAN:
        on_wifi_list(f, frame_len);
        break;
    case MSG_KV_READ:
        reply_kv_read(rx_text(f, frame_len, PAYLOAD_AT).bytes.data());
        break;
    case MSG_KV_WRITE:
        reply_kv_write(rx_text(f, frame_len, PAYLOAD_AT).bytes.data());
        break;
    case MSG_XFER_DATA_READ:
        on_xfer_data_read(f, frame_len);
        break;
    case MSG_XFER_DATA_WRITE:
        on_xfer_data_write(f, frame_len);
        break;
    case MSG_XFER_COMMIT:
        on_xfer_flag(f, frame_len, SCENE_XFER_DONE_COMMIT);
        break;
    case MSG_XFER_TEXT_READ:
        on_xfer_text_read(f, frame_len);
        break;
    case MSG_XFER_TEXT_WRITE:
        on_xfer_text_write(f, frame_len);
        break;
    case MSG_SURFACE_EVENT:
        on_surface_event(f, frame_len);
        break;
    case MSG_SURFACE_UPDATE:
        on_surface_echo(f, frame_len);
        break;
    case MSG_XFER_NAME_READ:
        on_xfer_name_read(f, frame_len);
        break;
    case MSG_XFER_NAME_WRITE:
        on_xfer_flag(f, frame_len, SCENE_XFER_DONE_NAME_WRITE);
        break;
    case MSG_MEDIA_STATUS:
        media_state_get()->cmd_hold = 0;  // the unit answered: the list may be read again
        media_on_status(f, frame_len);
        break;
    default:
        break;
    }
}

void sync_step()
{
    const uint32_t now = plat_tick_ms();
    // Bytes of a frame the line has not delivered whole yet wait in the ring.
    const bool frame_begun = sync_rx_ring && ringbuf_count(sync_rx_ring.get()) > 0;
    const int32_t n = sync_link_poll && sync_rx_ring ? sync_link_poll(sync_rx_ring.get()) : 0;
    // A new stream is another line, or another mixer: nothing measured of the one before holds.
    if (sync_link_streams && sync_link_streams() != sync_streams_seen) {
        sync_streams_seen = sync_link_streams();
        sync_pace_reset();
    }
    // A new connection of the transport is a new link: what the engine holds is read again.
    if (link_connections() != sync_connections_seen) {
        sync_connections_seen = link_connections();
        reply_reconnected();
    }
    if (n > 0) {
        sync_pace_received(n, plat_tick_fine(), frame_begun);
        extract_all(0, now);
        if (ringbuf_count(sync_rx_ring.get()) > 0)
            extract_all(1, now);
    }

    const uint8_t reads = sync_reads_outstanding() ? 1 : 0;
    if (sync_prev_read_any && !reads)
        reply_read_finished();
    if (sync_prev_write_any && !sync_write_any)
        reply_writes_drained();
    sync_prev_read_any = sync_reads_outstanding() ? 1 : 0;
    sync_prev_write_any = sync_write_any;

    // The receiving above takes its time: the 20 ms senders go by the time they send at, to the
    // microsecond, so that a try never leaves less than its gap after the previous one. Reads go
    // out on every pass; one waiting for its answer is asked again only once the answer is
    // overdue by the line's pace, however many passes bytes arriving in pieces make.
    const plat_tick_fine_t send_now = plat_tick_fine();
    const bool send_run = sync_send_wait_us(send_now.ms, send_now.sub_us) == 0;
    if (send_run) {
        sync_last_send_tick = send_now.ms;
        sync_last_send_sub_us = send_now.sub_us;
        sync_followup_run(send_now.ms);
    }
    sync_send_reads();
    if (send_run) {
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
    if (sync_read_reply_wakes) {
        sync_read_reply_wakes = 0;
        app_wake();
    }
}

sync_edges_t sync_step_edges()
{
    return {sync_prev_read_any, sync_prev_write_any};
}

void sync_step_reset()
{
    sync_prev_read_any = 0;
    sync_prev_write_any = 0;
    sync_connections_seen = link_connections();
    sync_streams_seen = sync_link_streams ? sync_link_streams() : 0;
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
    const bool reads = sync_reads_outstanding();
    const bool marked = sync_reads_ready() || sync_write_any || sync_fader_any || scene_call_num != 0 ||
                        scene_save_num != 0 || names_scene_read_any || names_scene_write_any ||
                        names_chan_read_any || names_chan_write_any ||
                        sync_prev_read_any != (reads ? 1 : 0) || sync_prev_write_any != sync_write_any;
    // Work of every pass keeps to the senders' grid; an awaited answer that falls overdue, a
    // follow-up's end and an owed value's next ask come when they are due.
    const uint32_t grid = sync_send_due_in(now);
    uint32_t due_in = marked ? grid : UINT32_MAX;
    // Received bytes that wait are taken in at once, pass after pass, so a burst drains quickly.
    due_in = std::min(due_in, link_due_in(now));
    for (uint32_t step : {sync_pace_due_in(now), sync_followup_due_in(now), media_due_in(now)})
        due_in = std::min(due_in, step == 0 ? grid : step);
    return due_in;
}
