// The read pacing: the retry time with its back-off, the window, the line's rate, the read frames
// on their way and each id's newest ask. What each keeps and why is at the head of sync_pace.h.
#include "app/protocol/sync_pace.h"

#include <algorithm>
#include <cmath>

#include "app/model/sync_state.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/util.h"

namespace {

constexpr double SYNC_PACE_SRTT_GAIN = 1.0 / 8;
constexpr double SYNC_PACE_VAR_GAIN = 1.0 / 4;
constexpr double SYNC_PACE_VAR_MARGIN = 4;
// The retry time's margin over the smoothed round trip is at least the clock's granularity (an
// answer waits up to one period of the 20 ms senders for the pass that takes it in) and a quarter
// of the round trip: a line whose every answer takes the same time shows no variation, yet its
// answers still come a little early or late as the machines at both ends are busy.
constexpr double SYNC_PACE_GRANULARITY_MS = SYNC_SEND_PERIOD_MS;
constexpr double SYNC_PACE_SRTT_MARGIN = 1.0 / 4;
constexpr double SYNC_PACE_RATE_GAIN = 1.0 / 8;
// Doublings of the retry time without a sample after which the smoothed values say nothing of the
// line any more.
constexpr uint32_t SYNC_PACE_BACKOFFS_FORGET = 2;
constexpr int32_t PAYLOAD_AT = 3;

struct sync_pace_frame_t {
    uint32_t sent_at = 0;
    uint16_t serial = 0;
    uint16_t ahead = 0;    // reply bytes on their way when it left, its own included
    uint8_t count = 0;     // ids
    uint8_t counted = 0;   // ids whose reply bytes count in the window (not skipped when sent)
    uint8_t awaited = 0;   // ids whose newest ask it carries and whose answer is awaited
    uint8_t open = 0;      // its reply bytes count in the window: no answer of it came yet, and it
                           // has not timed out
    uint8_t probe = 0;     // it asks whether the line still answers at all
    std::array<uint16_t, SYNC_BATCH> ids{};
};

struct sync_pace_ask_t {
    uint32_t sent_at = 0;  // tick of the newest ask
    uint16_t frame = 0;    // serial of the frame that carried it
    uint8_t asks = 0;      // asks since the id's value last came
    uint8_t asks_out = 0;  // asks that may still be answered (sent within the late bound)
    uint8_t skipped = 0;   // its asks cost nothing in the window
};

struct sync_pace_state_t {
    // The retry time and its estimators.
    uint32_t rto_ms = SYNC_RTO_INITIAL_MS;
    uint32_t rto_measured_ms = SYNC_RTO_INITIAL_MS;  // without the back-off
    double srtt_ms = 0;
    double rttvar_ms = 0;
    uint32_t samples = 0;
    uint32_t backoffs_unsampled = 0;
    // The window, its threshold between doubling and linear growth, and the reply bytes on
    // their way.
    int32_t window = SYNC_PACE_FRAME_BYTES;
    int32_t threshold = SYNC_PACE_WINDOW_MAX;
    int32_t in_flight = 0;
    // The most reply bytes on their way since the window was last held against its use.
    int32_t used = 0;
    bool validated = false;
    uint32_t validated_at = 0;
    // The last halving of the window and doubling of the retry time: frames sent before them were
    // on their way together with the frame that caused them, and cause neither again.
    bool reduced = false;
    uint32_t reduced_at = 0;
    bool backed_off = false;
    uint32_t backed_off_at = 0;
    // The newest ask (by the time it left: a read frame, a write's try) of which an answer came.
    bool answer_seen = false;
    uint32_t answered_sent_at = 0;
    // A probe is to be sent, or is on its way.
    bool probe_wanted = false;
    bool probe_out = false;
    // Bytes per millisecond over the stretches of a busy line.
    double rate = 0;
    bool stretch = false;
    uint64_t stretch_start_us = 0;
    uint64_t stretch_last_us = 0;
    int64_t stretch_bytes = 0;
    // The tick bytes last came, and whether any came.
    uint32_t heard_ms = 0;
    bool heard = false;
    uint16_t next_serial = 0;
    int32_t skipped = 0;
    uint32_t timeouts = 0;
    uint32_t backoffs = 0;
    // The frames the read reply being handled answered, and whether one of its answers answers
    // an ask made once (the first such gives the round trip).
    std::array<uint16_t, SYNC_BATCH> touched{};
    std::array<uint8_t, SYNC_BATCH> touched_clear{};
    int32_t touched_count = 0;
};

sync_pace_state_t pace;
std::array<sync_pace_frame_t, SYNC_PACE_FRAMES> pace_frames{};
// Frames that carry an awaited ask, a bit per ring slot.
std::array<uint32_t, SYNC_PACE_FRAMES / 32> pace_live{};
std::array<sync_pace_ask_t, PARAM_COUNT> pace_asks{};
std::array<uint32_t, SYNC_PARAM_WORDS> pace_awaited{};

uint64_t sync_pace_us(plat_tick_fine_t at)
{
    return uint64_t{at.ms} * 1000 + at.sub_us;
}

int32_t sync_pace_frame_bytes(int32_t counted)
{
    return counted > 0 ? SYNC_PACE_HEADER_BYTES + SYNC_PACE_VALUE_BYTES * counted : 0;
}

sync_pace_frame_t &sync_pace_slot(uint16_t serial)
{
    return pace_frames[serial % SYNC_PACE_FRAMES];
}

// The frame with this serial while it is still remembered (until a newer one takes its place).
sync_pace_frame_t *sync_pace_frame(uint16_t serial)
{
    sync_pace_frame_t &frame = sync_pace_slot(serial);
    return frame.serial == serial ? &frame : nullptr;
}

// Whether the frame still awaits answers.
bool sync_pace_live(const sync_pace_frame_t &frame)
{
    return sync_bit_test(pace_live, frame.serial % SYNC_PACE_FRAMES);
}

// Whether the tick a is after the tick b.
bool sync_pace_after(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b) > 0;
}

uint32_t sync_pace_due_at(const sync_pace_frame_t &frame)
{
    return frame.sent_at + pace.rto_ms + sync_pace_queue_ms(frame.ahead);
}

void sync_pace_set_skipped(sync_pace_ask_t &ask, bool skipped)
{
    if (ask.skipped == (skipped ? 1 : 0))
        return;
    ask.skipped = skipped ? 1 : 0;
    pace.skipped += skipped ? 1 : -1;
}

// The frame's reply bytes no longer count in the window.
void sync_pace_close(sync_pace_frame_t &frame)
{
    if (!frame.open)
        return;
    frame.open = 0;
    pace.in_flight -= sync_pace_frame_bytes(frame.counted);
}

// The id's newest ask is no longer awaited.
void sync_pace_unawait(uint16_t id)
{
    if (!sync_bit_test(pace_awaited, id))
        return;
    sync_bit_clear(pace_awaited, id);
    sync_pace_frame_t *frame = sync_pace_frame(pace_asks[id].frame);
    if (frame && sync_pace_live(*frame) && frame->awaited > 0)
        --frame->awaited;
}

// A round trip of ms whose answer had ahead reply bytes before it on the line.
void sync_pace_sample(uint32_t ms, int32_t ahead)
{
    const double r = std::max(1.0, static_cast<double>(ms) - static_cast<double>(sync_pace_queue_ms(ahead)));
    if (pace.samples == 0) {
        pace.srtt_ms = r;
        pace.rttvar_ms = r / 2;
    } else {
        pace.rttvar_ms += SYNC_PACE_VAR_GAIN * (std::fabs(pace.srtt_ms - r) - pace.rttvar_ms);
        pace.srtt_ms += SYNC_PACE_SRTT_GAIN * (r - pace.srtt_ms);
    }
    ++pace.samples;
    pace.backoffs_unsampled = 0;
    const double margin = std::max({SYNC_PACE_GRANULARITY_MS, SYNC_PACE_VAR_MARGIN * pace.rttvar_ms,
                                    pace.srtt_ms * SYNC_PACE_SRTT_MARGIN});
    const double rto = std::ceil(pace.srtt_ms + margin);
    pace.rto_ms = static_cast<uint32_t>(std::clamp(rto, double{SYNC_RTO_MIN_MS}, double{SYNC_RTO_MAX_MS}));
    pace.rto_measured_ms = pace.rto_ms;
}

// An answer came of something sent at sent_at.
void sync_pace_answer_of(uint32_t sent_at)
{
    if (!pace.answer_seen || sync_pace_after(sent_at, pace.answered_sent_at)) {
        pace.answer_seen = true;
        pace.answered_sent_at = sent_at;
    }
}

// A frame was answered before it timed out: the window grows.
void sync_pace_grow(int32_t bytes)
{
    if (pace.window < pace.threshold)
        pace.window += bytes;
    else
        pace.window += std::max<int32_t>(1, SYNC_PACE_FRAME_BYTES * bytes / pace.window);
    pace.window = std::min(pace.window, SYNC_PACE_WINDOW_MAX);
}

// A frame that left at sent_at went unanswered: the window halves, once for the frames that were
// on their way with it.
void sync_pace_reduce(uint32_t sent_at, uint32_t now)
{
    if (pace.reduced && sync_pace_after(pace.reduced_at, sent_at))
        return;
    pace.threshold = std::max(pace.window / 2, SYNC_PACE_WINDOW_MIN);
    pace.window = pace.threshold;
    pace.reduced = true;
    pace.reduced_at = now;
}

// A frame that left at sent_at timed out: the retry time doubles, once for the frames that were on
// their way with it.
void sync_pace_back_off(uint32_t sent_at, uint32_t now)
{
    if (pace.backed_off && sync_pace_after(pace.backed_off_at, sent_at))
        return;
    pace.rto_ms = std::min(pace.rto_ms * 2, SYNC_RTO_MAX_MS);
    pace.backed_off = true;
    pace.backed_off_at = now;
    ++pace.backoffs;
    if (++pace.backoffs_unsampled >= SYNC_PACE_BACKOFFS_FORGET)
        pace.samples = 0;
}

// Every id the frame still awaits is overdue; the frame is forgotten.
void sync_pace_frame_expire(sync_pace_frame_t &frame, bool skip, uint32_t now, void (*overdue)(uint16_t, uint32_t))
{
    sync_pace_close(frame);
    sync_bit_clear(pace_live, frame.serial % SYNC_PACE_FRAMES);
    for (int32_t i = 0; i < frame.count; ++i) {
        const uint16_t id = frame.ids[static_cast<size_t>(i)];
        sync_pace_ask_t &ask = pace_asks[id];
        if (ask.frame != frame.serial || !sync_bit_test(pace_awaited, id))
            continue;
        sync_bit_clear(pace_awaited, id);
        if (skip)
            sync_pace_set_skipped(ask, true);
        if (overdue)
            overdue(id, now);
    }
    frame.awaited = 0;
}

} // namespace

void sync_pace_reset()
{
    pace = sync_pace_state_t{};
    pace_frames.fill(sync_pace_frame_t{});
    pace_live.fill(0);
    pace_asks.fill(sync_pace_ask_t{});
    pace_awaited.fill(0);
}

void sync_pace_batch_start(sync_pace_batch_t &batch, uint32_t now, int32_t due_bytes)
{
    // A window that went unused for a retry time falls back to what was used, one frame at least:
    // what the line showed it takes is not known to hold for a burst that comes later.
    if (!pace.validated || sync_pace_after(now, pace.validated_at + pace.rto_ms)) {
        pace.window = std::clamp(pace.used, SYNC_PACE_WINDOW_MIN, pace.window);
        pace.used = pace.in_flight;
        pace.validated = true;
        pace.validated_at = now;
    }
    batch.now = now;
    batch.count = 0;
    batch.probe = pace.probe_wanted;
    batch.room = pace.window - pace.in_flight;
    batch.threshold = std::min({SYNC_PACE_FRAME_BYTES, pace.window, due_bytes});
}

bool sync_pace_batch_take(sync_pace_batch_t &batch, uint16_t id, bool reserved)
{
    if (id > PARAM_ID_LAST)
        return false;
    const int32_t cost = pace_asks[id].skipped ? 0 : SYNC_PACE_VALUE_BYTES + (batch.count == 0 ? SYNC_PACE_HEADER_BYTES : 0);
    const bool starts = batch.count == 0 && cost > 0;
    if (!reserved && (cost > batch.room || (starts && batch.room < batch.threshold && pace.in_flight > 0)))
        return false;
    batch.room -= cost;
    // On its way from now: it goes out with this pass's frame.
    sync_bit_set(pace_awaited, id);
    batch.ids[static_cast<size_t>(batch.count++)] = id;
    if (batch.count == SYNC_BATCH)
        sync_pace_batch_flush(batch);
    return true;
}

void sync_pace_batch_flush(sync_pace_batch_t &batch)
{
    if (batch.count == 0)
        return;
    for (int32_t i = 0; i < batch.count; ++i)
        util_store16_be(frame_buf + PAYLOAD_AT + 2 * i, batch.ids[static_cast<size_t>(i)]);
    sync_send_frame(MSG_PARAM_READ, 2 * batch.count);

    const uint16_t serial = pace.next_serial++;
    sync_pace_frame_t &frame = sync_pace_slot(serial);
    // A frame this old that still awaits answers (only ids that are never answered can keep one
    // so long) gives its place up: its ids are asked again as if overdue.
    if (sync_bit_test(pace_live, serial % SYNC_PACE_FRAMES))
        sync_pace_frame_expire(frame, false, batch.now, nullptr);
    frame = sync_pace_frame_t{};
    frame.serial = serial;
    frame.sent_at = batch.now;
    for (int32_t i = 0; i < batch.count; ++i) {
        const uint16_t id = batch.ids[static_cast<size_t>(i)];
        sync_pace_ask_t &ask = pace_asks[id];
        sync_pace_unawait(id);
        const uint8_t out = sync_pace_asks_out(id, batch.now);
        ask.sent_at = batch.now;
        ask.frame = serial;
        ask.asks = static_cast<uint8_t>(std::min<int32_t>(ask.asks + 1, UINT8_MAX));
        ask.asks_out = static_cast<uint8_t>(std::min<int32_t>(out + 1, UINT8_MAX));
        sync_bit_set(pace_awaited, id);
        frame.ids[static_cast<size_t>(frame.count++)] = id;
        ++frame.awaited;
        if (!ask.skipped)
            ++frame.counted;
    }
    frame.open = 1;
    if (batch.probe) {
        frame.probe = 1;
        batch.probe = false;
        pace.probe_wanted = false;
        pace.probe_out = true;
    }
    pace.in_flight += sync_pace_frame_bytes(frame.counted);
    pace.used = std::max(pace.used, pace.in_flight);
    frame.ahead = static_cast<uint16_t>(std::min<int32_t>(pace.in_flight, UINT16_MAX));
    sync_bit_set(pace_live, serial % SYNC_PACE_FRAMES);
    batch.count = 0;
}

int32_t sync_pace_batch_fits(const sync_pace_batch_t &batch)
{
    if (batch.count > 0)
        return std::min(batch.room / SYNC_PACE_VALUE_BYTES, SYNC_BATCH - batch.count);
    if (pace.in_flight > 0 && batch.room < batch.threshold)
        return 0;
    return batch.room >= SYNC_PACE_HEADER_BYTES + SYNC_PACE_VALUE_BYTES
               ? std::min((batch.room - SYNC_PACE_HEADER_BYTES) / SYNC_PACE_VALUE_BYTES, SYNC_BATCH)
               : 0;
}

bool sync_pace_open(int32_t due_bytes)
{
    const int32_t room = pace.window - pace.in_flight;
    const int32_t threshold = std::min({SYNC_PACE_FRAME_BYTES, pace.window, due_bytes});
    return room >= SYNC_PACE_HEADER_BYTES + SYNC_PACE_VALUE_BYTES && (pace.in_flight == 0 || room >= threshold);
}

void sync_pace_received(int32_t bytes, plat_tick_fine_t at, bool continues)
{
    if (bytes <= 0)
        return;
    pace.heard_ms = at.ms;
    pace.heard = true;
    const uint64_t t = sync_pace_us(at);
    if (pace.in_flight == 0) {
        pace.stretch = false;
        return;
    }
    if (!continues || !pace.stretch || t < pace.stretch_last_us || t - pace.stretch_last_us > SYNC_PACE_GAP_US) {
        // The first bytes of a stretch tell nothing of the rate: they may have waited for a while.
        pace.stretch = true;
        pace.stretch_start_us = t;
        pace.stretch_last_us = t;
        pace.stretch_bytes = 0;
        return;
    }
    pace.stretch_last_us = t;
    pace.stretch_bytes += bytes;
    const uint64_t span_us = t - pace.stretch_start_us;
    if (span_us < SYNC_PACE_SPAN_MIN_US)
        return;
    const double sample = static_cast<double>(pace.stretch_bytes) * 1000.0 / static_cast<double>(span_us);
    pace.rate = pace.rate == 0 ? sample : pace.rate + SYNC_PACE_RATE_GAIN * (sample - pace.rate);
}

void sync_pace_answered(uint16_t id, uint32_t now)
{
    if (id > PARAM_ID_LAST)
        return;
    sync_pace_ask_t &ask = pace_asks[id];
    const uint8_t out = sync_pace_asks_out(id, now);
    ask.asks_out = out > 0 ? static_cast<uint8_t>(out - 1) : 0;
    const bool clear = ask.asks == 1;
    ask.asks = 0;
    sync_pace_set_skipped(ask, false);
    sync_pace_unawait(id);
    if (!sync_pace_frame(ask.frame))
        return;
    // The frame of the id's newest ask is looked at once the reply has ended.
    for (int32_t i = 0; i < pace.touched_count; ++i) {
        if (pace.touched[static_cast<size_t>(i)] == ask.frame) {
            pace.touched_clear[static_cast<size_t>(i)] |= clear ? 1 : 0;
            return;
        }
    }
    if (pace.touched_count == SYNC_BATCH)
        return;
    pace.touched[static_cast<size_t>(pace.touched_count)] = ask.frame;
    pace.touched_clear[static_cast<size_t>(pace.touched_count)] = clear ? 1 : 0;
    ++pace.touched_count;
}

void sync_pace_reply_done(uint32_t now)
{
    bool timed = false;
    for (int32_t i = 0; i < pace.touched_count; ++i) {
        sync_pace_frame_t *frame = sync_pace_frame(pace.touched[static_cast<size_t>(i)]);
        if (!frame)
            continue;
        const bool live = sync_pace_live(*frame);
        const bool clear = pace.touched_clear[static_cast<size_t>(i)] != 0;
        if (frame->probe && live)
            pace.probe_out = false;
        if (clear || frame->probe) {
            // An answer of an id asked once answers its frame (a probe's answer answers it
            // however often its id was asked): the round trip of the first such frame is
            // measured, late or not, where it is not ambiguous.
            if (!timed && clear) {
                sync_pace_sample(now - frame->sent_at, frame->ahead);
                timed = true;
            }
            sync_pace_answer_of(frame->sent_at);
            // Answered before it timed out: the window grows.
            if (frame->open) {
                sync_pace_grow(sync_pace_frame_bytes(frame->counted));
                sync_pace_close(*frame);
            }
            // What the mixer left out of the answer does not come with it.
            for (int32_t k = 0; live && k < frame->count; ++k) {
                const uint16_t id = frame->ids[static_cast<size_t>(k)];
                if (pace_asks[id].frame == frame->serial && sync_bit_test(pace_awaited, id))
                    sync_pace_set_skipped(pace_asks[id], true);
            }
        }
        if (live && frame->awaited == 0) {
            // Every id of it was answered, if only by answers of earlier asks.
            sync_pace_close(*frame);
            sync_bit_clear(pace_live, frame->serial % SYNC_PACE_FRAMES);
        }
    }
    pace.touched_count = 0;
}

void sync_pace_write_answered(uint32_t sent_at, uint32_t now, bool once)
{
    sync_pace_answer_of(sent_at);
    // Behind read replies the answer waited for them: no round trip of the line alone.
    if (once && pace.in_flight == 0)
        sync_pace_sample(now - sent_at, 0);
}

void sync_pace_expire(uint32_t now, void (*overdue)(uint16_t id, uint32_t now))
{
    sync_each_bit(pace_live, [&](int32_t slot) {
        sync_pace_frame_t &frame = pace_frames[static_cast<size_t>(slot)];
        if (sync_pace_after(sync_pace_due_at(frame), now))
            return;
        bool skip = false;
        if (frame.open && (frame.counted > 0 || frame.probe)) {
            // No answer of it came in time. Where something sent with it or after it was
            // answered, the mixer answers: it left this one out, or the line lost its answer, and
            // its ids cost nothing when asked again. Else the line may have gone slow or quiet: a
            // probe asks whether it still answers. A probe that times out while nothing at all
            // came from the line since it left backs off the retry time and halves the window
            // (and is followed by another); one that times out while the line still brings bytes
            // was lost, or is on its way late and its answer will be a round trip to learn from.
            ++pace.timeouts;
            skip = pace.answer_seen && !sync_pace_after(frame.sent_at, pace.answered_sent_at);
            const bool quiet = !pace.heard || sync_pace_after(frame.sent_at, pace.heard_ms);
            if (!skip && frame.probe && quiet) {
                sync_pace_back_off(frame.sent_at, now);
                sync_pace_reduce(frame.sent_at, now);
            }
            if (!skip && (frame.probe || !pace.probe_out))
                pace.probe_wanted = true;
        }
        if (frame.probe)
            pace.probe_out = false;
        sync_pace_frame_expire(frame, skip, now, overdue);
    });
}

bool sync_pace_probe_wanted()
{
    return pace.probe_wanted;
}

bool sync_pace_awaited(uint16_t id)
{
    return id <= PARAM_ID_LAST && sync_bit_test(pace_awaited, id);
}

const std::array<uint32_t, SYNC_PARAM_WORDS> &sync_pace_awaited_bits()
{
    return pace_awaited;
}

bool sync_pace_any()
{
    return std::any_of(pace_live.begin(), pace_live.end(), [](uint32_t w) { return w != 0; });
}

bool sync_pace_skipped(uint16_t id)
{
    return id <= PARAM_ID_LAST && pace_asks[id].skipped;
}

bool sync_pace_any_skipped()
{
    return pace.skipped > 0;
}

uint8_t sync_pace_asks_out(uint16_t id, uint32_t now)
{
    if (id > PARAM_ID_LAST)
        return 0;
    const sync_pace_ask_t &ask = pace_asks[id];
    return now - ask.sent_at < SYNC_LATE_BOUND_MS ? ask.asks_out : 0;
}

uint32_t sync_pace_sent_at(uint16_t id)
{
    return id <= PARAM_ID_LAST ? pace_asks[id].sent_at : 0;
}

bool sync_pace_heard_within(uint32_t now, uint32_t ms)
{
    return pace.heard && now - pace.heard_ms < ms;
}

bool sync_pace_streaming(uint32_t now)
{
    return pace.in_flight > 0 && sync_pace_heard_within(now, 2);
}

uint32_t sync_pace_rto()
{
    return pace.rto_ms;
}

uint32_t sync_pace_rto_measured()
{
    return pace.rto_measured_ms;
}

uint32_t sync_pace_retry_ms()
{
    return pace.rto_ms + sync_pace_queue_ms(pace.in_flight);
}

uint32_t sync_pace_queue_ms(int32_t bytes)
{
    if (pace.rate <= 0 || bytes <= 0)
        return 0;
    const double ms = std::ceil(static_cast<double>(bytes) / pace.rate);
    return ms >= double{SYNC_RTO_MAX_MS} ? SYNC_RTO_MAX_MS : static_cast<uint32_t>(ms);
}

uint32_t sync_pace_due_in(uint32_t now)
{
    uint32_t due_in = UINT32_MAX;
    sync_each_bit(pace_live, [&](int32_t slot) {
        const int32_t left = static_cast<int32_t>(sync_pace_due_at(pace_frames[static_cast<size_t>(slot)]) - now);
        due_in = std::min(due_in, left > 0 ? static_cast<uint32_t>(left) : 0u);
    });
    return due_in;
}

sync_pace_report_t sync_pace_report()
{
    return {pace.rto_ms, pace.srtt_ms, pace.rttvar_ms, pace.rate, pace.samples,
            pace.window, pace.in_flight, pace.timeouts, pace.backoffs};
}
