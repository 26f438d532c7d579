// Reads on their way: one record per id, an index of the ids awaited, and the recent read frames
// with what each still counts in the window.
#include "app/protocol/sync_flight.h"

#include <algorithm>

#include "app/protocol/sync_pace.h"
#include "app/protocol/sync_send.h"

std::array<sync_flight_t, PARAM_COUNT> sync_flights{};
std::array<uint32_t, SYNC_PARAM_WORDS> sync_flight_bits{};

namespace {

// The tick at which the answer of the record's newest ask is overdue.
uint32_t sync_flight_due_at(const sync_flight_t &f)
{
    return f.sent_at + f.rto_ms + sync_pace_queue_ms(f.ahead);
}

struct sync_flight_frame_t {
    uint16_t serial = 0;
    uint8_t count = 0;
    uint8_t counted = 0;  // its ids still counted in the window
    std::array<uint16_t, SYNC_BATCH> ids{};
};

std::array<sync_flight_frame_t, SYNC_FLIGHT_FRAMES> sync_flight_frames{};
uint16_t sync_flight_next_serial = 0;
int32_t sync_flight_bytes = 0;
// Tick of the last answer that came, and whether one came at all.
uint32_t sync_flight_last_answer = 0;
bool sync_flight_answer_seen = false;

int32_t sync_flight_frame_bytes(int32_t counted)
{
    return counted > 0 ? SYNC_FLIGHT_FRAME_BYTES + SYNC_FLIGHT_VALUE_BYTES * counted : 0;
}

sync_flight_frame_t &sync_flight_frame_of(uint16_t serial)
{
    return sync_flight_frames[serial % SYNC_FLIGHT_FRAMES];
}

// The id's reply bytes no longer count in the window.
void sync_flight_release(uint16_t id)
{
    sync_flight_t &f = sync_flights[id];
    if (!f.counted)
        return;
    f.counted = 0;
    sync_flight_frame_t &frame = sync_flight_frame_of(f.frame);
    if (frame.serial != f.frame || frame.counted == 0)
        return;
    sync_flight_bytes -= sync_flight_frame_bytes(frame.counted);
    --frame.counted;
    sync_flight_bytes += sync_flight_frame_bytes(frame.counted);
}

// Every id of the frame still counted is released (its reply came, or will not come any more).
void sync_flight_release_frame(sync_flight_frame_t &frame)
{
    for (int32_t i = 0; i < frame.count && frame.counted > 0; ++i) {
        const uint16_t id = frame.ids[static_cast<size_t>(i)];
        if (sync_flights[id].frame == frame.serial)
            sync_flight_release(id);
    }
}

} // namespace

void sync_flight_sent(const uint16_t *ids, int32_t count, uint32_t now)
{
    count = std::clamp<int32_t>(count, 0, SYNC_BATCH);
    if (count == 0)
        return;
    const uint16_t serial = sync_flight_next_serial++;
    sync_flight_frame_t &frame = sync_flight_frame_of(serial);
    sync_flight_release_frame(frame);  // a frame this old is no longer counted
    frame.serial = serial;
    frame.count = 0;
    frame.counted = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t id = ids[i];
        if (id > PARAM_ID_LAST)
            continue;
        // The id's earlier ask, when still counted, makes room for this one.
        sync_flight_release(id);
        frame.ids[static_cast<size_t>(frame.count)] = id;
        ++frame.count;
        if (!sync_flights[id].skipped)
            ++frame.counted;
    }
    sync_flight_bytes += sync_flight_frame_bytes(frame.counted);
    const auto rto = static_cast<uint16_t>(std::min<uint32_t>(sync_pace_rto(), UINT16_MAX));
    const auto ahead = static_cast<uint16_t>(std::min<int32_t>(sync_flight_bytes, UINT16_MAX));
    for (int32_t i = 0; i < frame.count; ++i) {
        const uint16_t id = frame.ids[static_cast<size_t>(i)];
        sync_flight_t &f = sync_flights[id];
        const uint8_t out = sync_flight_asks_out(id, now);
        f.sent_at = now;
        f.rto_ms = rto;
        f.ahead = ahead;
        f.frame = serial;
        f.awaited = 1;
        f.counted = f.skipped ? 0 : 1;
        f.asks = static_cast<uint8_t>(std::min<int32_t>(f.asks + 1, UINT8_MAX));
        f.asks_out = static_cast<uint8_t>(std::min<int32_t>(out + 1, UINT8_MAX));
        sync_bit_set(sync_flight_bits, id);
    }
}

int32_t sync_flight_answered(uint16_t id, uint32_t now)
{
    if (id > PARAM_ID_LAST)
        return -1;
    sync_flight_t &f = sync_flights[id];
    const uint8_t out = sync_flight_asks_out(id, now);
    f.asks_out = out > 0 ? static_cast<uint8_t>(out - 1) : 0;
    const bool clear = f.awaited && f.asks == 1;
    const int32_t round_trip = clear ? static_cast<int32_t>(now - f.sent_at) : -1;
    f.asks = 0;
    f.skipped = 0;
    sync_flight_last_answer = now;
    sync_flight_answer_seen = true;
    if (f.awaited) {
        f.awaited = 0;
        sync_bit_clear(sync_flight_bits, id);
        // The reply of the id's frame has come: what it left out will not come with it.
        sync_flight_frame_t &frame = sync_flight_frame_of(f.frame);
        if (frame.serial == f.frame)
            sync_flight_release_frame(frame);
    }
    sync_flight_release(id);
    return round_trip;
}

void sync_flight_expire(uint32_t now, void (*overdue)(uint16_t id, uint32_t now))
{
    sync_each_bit(sync_flight_bits, [now, overdue](int32_t item) {
        const auto id = static_cast<uint16_t>(item);
        sync_flight_t &f = sync_flights[id];
        if (static_cast<int32_t>(now - sync_flight_due_at(f)) < 0)
            return;
        f.awaited = 0;
        sync_bit_clear(sync_flight_bits, id);
        sync_flight_release(id);
        if (sync_flight_answer_seen && static_cast<int32_t>(sync_flight_last_answer - f.sent_at) > 0)
            f.skipped = 1;
        if (overdue)
            overdue(id, now);
    });
}

bool sync_flight_awaited(uint16_t id)
{
    return id <= PARAM_ID_LAST && sync_flights[id].awaited;
}

bool sync_flight_skipped(uint16_t id)
{
    return id <= PARAM_ID_LAST && sync_flights[id].skipped;
}

bool sync_flight_any()
{
    return std::any_of(sync_flight_bits.begin(), sync_flight_bits.end(), [](uint32_t w) { return w != 0; });
}

uint8_t sync_flight_asks_out(uint16_t id, uint32_t now)
{
    if (id > PARAM_ID_LAST)
        return 0;
    const sync_flight_t &f = sync_flights[id];
    return now - f.sent_at < SYNC_LATE_BOUND_MS ? f.asks_out : 0;
}

int32_t sync_flight_window_bytes()
{
    return sync_flight_bytes;
}

uint32_t sync_flight_retry_ms()
{
    return sync_pace_rto() + sync_pace_queue_ms(sync_flight_bytes);
}

uint32_t sync_flight_due_in(uint32_t now)
{
    uint32_t due_in = UINT32_MAX;
    sync_each_bit(sync_flight_bits, [&](int32_t id) {
        const int32_t left = static_cast<int32_t>(sync_flight_due_at(sync_flights[static_cast<size_t>(id)]) - now);
        due_in = std::min(due_in, left > 0 ? static_cast<uint32_t>(left) : 0u);
    });
    return due_in;
}

void sync_flight_clear()
{
    sync_flights.fill(sync_flight_t{});
    sync_flight_bits.fill(0);
    sync_flight_frames.fill(sync_flight_frame_t{});
    sync_flight_bytes = 0;
    sync_flight_last_answer = 0;
    sync_flight_answer_seen = false;
}
