// The read pacing: how many reads may be on their way to the mixer, and when a read whose answer
// did not come is asked again. It is what keeps a full read at the line's pace, whatever the line:
// a fast one, a slow one that delivers a few bytes a millisecond, or one on which every answer
// comes hundreds of milliseconds later. It keeps:
//
// - The retry time, as a reliable transport keeps its retransmission timer (RFC 6298): 1 s before
//   the line has shown a round trip; then SRTT + 4 RTTVAR of the round trips measured (gains 1/8
//   and 1/4; the margin at least 20 ms and a quarter of SRTT), at least SYNC_RTO_MIN_MS, at most
//   SYNC_RTO_MAX_MS. A round trip counts only when the answer is not ambiguous: the id was asked
//   once since its value last came (Karn's rule), late or not; an answer slower than the retry
//   time is a sample like any other. A frame that times out while something sent with it or
//   after it was answered (a read frame, a write) left ids the mixer did not answer or an answer
//   the line lost: nothing backs off. One that times out with no such answer makes the next
//   frame a probe, which carries the keep-alive read every mixer answers; a probe that times out
//   while nothing at all came from the line since it left doubles the retry time (once for the
//   frames that were on their way together, kept until a fresh sample; after two doublings
//   without one the smoothed values are forgotten) and halves the window, and the next frame
//   probes again.
// - The window: the reply bytes that may be on their way. It starts at one full read frame and
//   grows while frames are answered before they time out: by the bytes answered until it reaches
//   its threshold (doubling each round trip), then by about one frame per window of answers; at
//   most SYNC_PACE_WINDOW_MAX (four full frames), and halved by a quiet probe down to one frame.
//   A window that went unused for a retry time (only polls on their way) falls back to what was
//   used, one frame at least, as a reliable transport holds its window against its use: a burst
//   that comes later, a full read, starts again from there and grows within a few round trips,
//   and its first answers are taken in, and shown, one frame at a time. Nothing measured sets its
//   size, so it cannot shrink itself by measuring what its own size let through.
// - The line's rate: measured only over stretches in which received bytes follow each other
//   closely for a while, each going on with a frame the line was still delivering: then the line,
//   not the window, sets the pace (whole frames that come as the window lets their asks go, as
//   datagrams do, tell nothing of it). An ask's answer is due a retry time after it left plus the
//   time the reply bytes on their way, its own frame's included, take at that rate; a round trip
//   is counted without that time, so neither a slow line's queue nor a frame's own length is
//   counted twice, and a small frame's quick answer says nothing wrong of a full frame's.
// - Per read frame on its way: when it left, the reply bytes awaited with it, its ids, and
//   whether an answer of it came. An answer of an id asked once answers its frame; the ids the
//   mixer left out of it are skipped.
// - Per id: the frame of its newest ask, its asks since its value last came, the asks that may
//   still be answered (sent within the late bound), and whether it is skipped: its frame was
//   answered without it, or its frame timed out while something sent with it or after it was
//   answered. The mixer leaves it unanswered (an id it does not have, a busy mixer) or the line
//   lost its answer: it is asked again after its retry time like any other, but its asks cost
//   nothing in the window until an answer of it comes, so ids that are never answered never hold
//   back the others.
//
// A new link (another mixer, a new connection, a port opened again) starts from the first
// values: nothing of another line says anything of this one.
#pragma once

#include <array>
#include <cstdint>

#include "app/model/param_store.h"
#include "app/protocol/sync_send.h"
#include "platform/linux/posix/plat.h"

// The retry time: before anything is measured, and its bounds. Never shorter than one write gap
// of the 20 ms senders (the retry time of a quiet line).
constexpr uint32_t SYNC_RTO_INITIAL_MS = 1000;
constexpr uint32_t SYNC_RTO_MIN_MS = SYNC_WRITE_GAP_MS;
constexpr uint32_t SYNC_RTO_MAX_MS = 3000;
// An ask not answered within this long is not expected any more, however late frames may come on
// a loaded network.
constexpr uint32_t SYNC_LATE_BOUND_MS = 2000;
// Reply bytes of a read: 4 a value, 5 more a frame; a full frame answers SYNC_BATCH values.
constexpr int32_t SYNC_PACE_VALUE_BYTES = 4;
constexpr int32_t SYNC_PACE_HEADER_BYTES = 5;
constexpr int32_t SYNC_PACE_FRAME_BYTES = SYNC_PACE_HEADER_BYTES + SYNC_PACE_VALUE_BYTES * SYNC_BATCH;
// The window: one full frame at least (a frame of fewer values is no easier on the line), four at
// most (a mixer is not sent more at once).
constexpr int32_t SYNC_PACE_WINDOW_MIN = SYNC_PACE_FRAME_BYTES;
constexpr int32_t SYNC_PACE_WINDOW_MAX = 4 * SYNC_PACE_FRAME_BYTES;
// Bytes that arrive less than this apart belong to one stretch of a busy line; a stretch of at
// least SYNC_PACE_SPAN_MIN_US tells the line's rate.
constexpr uint32_t SYNC_PACE_GAP_US = 20000;
constexpr uint32_t SYNC_PACE_SPAN_MIN_US = 2000;
// Read frames remembered while their ids are awaited.
constexpr int32_t SYNC_PACE_FRAMES = 256;

// What the pacing holds, for the tests and the benchmarks.
struct sync_pace_report_t {
    uint32_t rto_ms;
    double srtt_ms;      // 0 while no round trip was measured
    double rttvar_ms;
    double rate;         // bytes per millisecond; 0 while not known
    uint32_t samples;    // round trips measured since the smoothed values were last started
    int32_t window;      // reply bytes that may be on their way
    int32_t in_flight;   // reply bytes on their way
    uint32_t timeouts;   // read frames that timed out, since the link started
    uint32_t backoffs;   // doublings of the retry time, since the link started
};

// The read frame being filled at the tick now, sent when full or flushed.
struct sync_pace_batch_t {
    uint32_t now = 0;
    bool probe = false;     // the frame is to probe the line (see sync_pace_probe_wanted)
    int32_t room = 0;       // reply bytes the window still takes
    int32_t threshold = 0;  // the room a new frame needs while answers are awaited
    std::array<uint16_t, SYNC_BATCH> ids{};
    int32_t count = 0;
};

// A new link: the first values, nothing on its way.
void sync_pace_reset();

// The frame to fill on this pass; due_bytes is what the due reads would bring, up to a frame. A
// new frame starts only where the window takes a whole one (or the due reads, or the whole window
// when it is smaller), so that the room an answer frees is not spent on frames of a few ids.
void sync_pace_batch_start(sync_pace_batch_t &batch, uint32_t now, int32_t due_bytes);
// Puts the id into the frame when the window takes its reply (the link watchdog's reserved reads
// go whatever the window holds, and count in it all the same; a skipped id costs nothing).
// Returns whether it went in; a full frame is sent at once.
bool sync_pace_batch_take(sync_pace_batch_t &batch, uint16_t id, bool reserved);
// Sends the frame being filled, if any: its ids are awaited from now.
void sync_pace_batch_flush(sync_pace_batch_t &batch);
// How many more ids the window takes into the frame.
int32_t sync_pace_batch_fits(const sync_pace_batch_t &batch);
// Whether a frame would start now for reads that would bring due_bytes, as sync_pace_batch_take
// decides it for an id that costs something.
bool sync_pace_open(int32_t due_bytes);

// Bytes taken off the line at the time at; continues: they go on with a frame whose first bytes
// came before (the line was still delivering it).
void sync_pace_received(int32_t bytes, plat_tick_fine_t at, bool continues);
// A read reply brought the id's value at the tick now (called for each value of the frame).
void sync_pace_answered(uint16_t id, uint32_t now);
// The read reply that brought those values has ended: the frames it answered are answered, the
// round trip of the first measured, the ids the mixer left out of them skipped.
void sync_pace_reply_done(uint32_t now);
// The mixer answered, at the tick now, a write whose newest try left at sent_at: the line answers
// what was sent then (frames sent before that and still unanswered were left out or lost, not
// held up). An answer after the only try (once) is a round trip, when no read reply was on its
// way before it.
void sync_pace_write_answered(uint32_t sent_at, uint32_t now, bool once);
// Ends the wait of every ask whose answer is overdue at the tick now; overdue(id) is called for
// each.
void sync_pace_expire(uint32_t now, void (*overdue)(uint16_t id, uint32_t now));
// Whether the line is to be probed: a frame timed out while no frame sent with it or after it was
// answered. The next frame that leaves is the probe; it is to carry an id the mixer always
// answers.
bool sync_pace_probe_wanted();

// Whether the id's newest ask is awaited; the ids awaited, a bit each.
bool sync_pace_awaited(uint16_t id);
const std::array<uint32_t, SYNC_PARAM_WORDS> &sync_pace_awaited_bits();
// Whether any answer is awaited.
bool sync_pace_any();
// Whether the id's asks cost nothing in the window, and whether any id is so.
bool sync_pace_skipped(uint16_t id);
bool sync_pace_any_skipped();
// Asks of the id that may still be answered at the tick now, and when its newest left.
uint8_t sync_pace_asks_out(uint16_t id, uint32_t now);
uint32_t sync_pace_sent_at(uint16_t id);
// Whether the line brought any bytes within ms before the tick now.
bool sync_pace_heard_within(uint32_t now, uint32_t ms);
// Whether the line is delivering answers at the tick now: replies are on their way and bytes came
// in this millisecond or the one before (more are to be taken on the next pass).
bool sync_pace_streaming(uint32_t now);
// How long an ask waits for its answer on a line without a queue; and that time as the round trips
// measured it, without the back-off (for the senders that space their asks out on their own).
uint32_t sync_pace_rto();
uint32_t sync_pace_rto_measured();
// How long the answer of an ask made now may take: the retry time and the time the reply bytes on
// their way take before it.
uint32_t sync_pace_retry_ms();
// How long this many bytes take to arrive at the line's rate; 0 while the rate is not known.
uint32_t sync_pace_queue_ms(int32_t bytes);
// Milliseconds from the tick now until the next awaited answer is overdue; UINT32_MAX when none
// is awaited.
uint32_t sync_pace_due_in(uint32_t now);
sync_pace_report_t sync_pace_report();
