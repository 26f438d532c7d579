// What the line has shown: the round trip of the mixer's answers, smoothed from answers that
// are not ambiguous, and the rate at which received bytes arrive while the line is busy. From
// these come the retry time (an ask is repeated only once its answer is overdue) and the window
// (how many reply bytes may be on their way), so that a slow or busy line is never flooded with
// asks queued behind their own replies, while a fast line keeps its speed.
#pragma once

#include <cstdint>

#include "app/protocol/sync_send.h"
#include "platform/linux/posix/plat.h"

// The retry time is never shorter than one write gap of the 20 ms senders (the fixed retry time
// of a quiet line), and at most a few seconds however slow the line has been.
constexpr uint32_t SYNC_RTO_MIN_MS = SYNC_WRITE_GAP_MS;
constexpr uint32_t SYNC_RTO_MAX_MS = 3000;
// Bytes that arrive less than this apart belong to one stretch of a busy line; a stretch of at
// least SYNC_PACE_SPAN_MIN_US tells the line's rate.
constexpr uint32_t SYNC_PACE_GAP_US = 20000;
constexpr uint32_t SYNC_PACE_SPAN_MIN_US = 2000;
// Reply bytes of one full read frame (60 values): the window while the line's rate is not known
// yet, as one frame at a time was before anything was measured.
constexpr int32_t SYNC_PACE_FRAME_BYTES = 5 + 4 * 60;
// The window is never smaller than a few values' replies, nor larger than four full frames (a
// mixer is not sent more than that at once).
constexpr int32_t SYNC_PACE_WINDOW_MIN = 5 + 4 * 8;
constexpr int32_t SYNC_PACE_WINDOW_MAX = 4 * SYNC_PACE_FRAME_BYTES;

// What the estimators hold, for the tests and the benchmarks.
struct sync_pace_report_t {
    uint32_t rto_ms;
    double srtt_ms;     // 0 while no round trip was measured
    double rttvar_ms;
    double rate;        // bytes per millisecond; 0 while not known
    uint32_t samples;   // round trips measured
};

// Forgets everything measured: a new link starts from the quiet line's values.
void sync_pace_reset();
// Bytes taken off the line at the time at (reply_awaited: answers were awaited then, so the line
// was busy delivering them as fast as it could).
void sync_pace_received(int32_t bytes, plat_tick_fine_t at, bool reply_awaited);
// The round trip of an answer to an ask made once (a read reply or a write acknowledgement), and
// the bytes of the frame that brought it: the line delivered at least those in that time.
void sync_pace_round_trip(uint32_t ms, int32_t reply_bytes);
// Whether the line brought any bytes within ms before the tick now.
bool sync_pace_heard_within(uint32_t now, uint32_t ms);
// How long an ask waits for its answer before it is asked again, on a line without a queue.
uint32_t sync_pace_rto();
// How long this many bytes take to arrive at the line's rate; 0 while the rate is not known.
uint32_t sync_pace_queue_ms(int32_t bytes);
// The reply bytes that may be on their way: half of what the line delivers in one retry time, so
// that a reply comes back well within it (one full frame while the rate is not known).
int32_t sync_pace_window();
sync_pace_report_t sync_pace_report();
