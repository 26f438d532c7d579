// Reads on their way to the mixer and back. For each id asked: when its newest ask left, whether
// its answer is still awaited, how many of its asks may still be answered, and whether an answer
// would be ambiguous (it was asked more than once). The reply bytes awaited make the window the
// read sender keeps within the line's pace; an ask whose answer is overdue by the line's retry
// time and the queue it joined is no longer awaited, and may be asked again.
#pragma once

#include <array>
#include <cstdint>

#include "app/model/param_store.h"

// An ask not answered within this long is not expected any more, however late frames may come
// on a loaded network.
constexpr uint32_t SYNC_LATE_BOUND_MS = 2000;
// Read frames remembered for the window: the ids of a frame the mixer answered without some of
// them are no longer awaited in the window (the mixer chose not to answer them), though they wait
// for their retry time before they are asked again.
constexpr int32_t SYNC_FLIGHT_FRAMES = 64;
// Reply bytes of one read frame: a value is 4 bytes, a frame 5 more.
constexpr int32_t SYNC_FLIGHT_VALUE_BYTES = 4;
constexpr int32_t SYNC_FLIGHT_FRAME_BYTES = 5;

struct sync_flight_t {
    uint32_t sent_at = 0;      // tick of the newest ask
    uint16_t rto_ms = 0;       // the line's retry time when it left
    uint16_t ahead = 0;        // reply bytes awaited when it left, its own included
    uint16_t frame = 0;        // serial of the read frame that carried the newest ask
    uint8_t awaited = 0;       // the newest ask's answer is awaited
    uint8_t counted = 0;       // its reply bytes count in the window
    uint8_t asks = 0;          // asks since the id's value last arrived
    uint8_t asks_out = 0;      // asks that may still be answered (sent within the late bound)
    // Its last ask fell overdue while the line brought answers asked after it: the mixer leaves
    // it unanswered (a model without it, a busy mixer), so asking again is not counted in the
    // window until an answer of it comes.
    uint8_t skipped = 0;
};

extern std::array<sync_flight_t, PARAM_COUNT> sync_flights;
// Ids whose newest ask's answer is awaited.
extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_flight_bits;

// One read frame with these ids left at the tick now: each id is awaited until the retry time and
// the time the reply bytes awaited before it (its own included) take at the line's rate (as it is
// known when that is judged, so a slow line seen after the ask still counts) have passed.
void sync_flight_sent(const uint16_t *ids, int32_t count, uint32_t now);
// A reply brought the id's value at the tick now: it is no longer awaited, and neither are the
// ids of its frame in the window. Returns the round trip when the answer is not ambiguous (the
// id was asked once since its value last arrived), else -1.
int32_t sync_flight_answered(uint16_t id, uint32_t now);
// Ends the wait of every ask whose answer is overdue at the tick now; overdue(id) is called for
// each.
void sync_flight_expire(uint32_t now, void (*overdue)(uint16_t id, uint32_t now));
bool sync_flight_awaited(uint16_t id);
// Whether the id's asks count for nothing in the window (see sync_flight_t::skipped).
bool sync_flight_skipped(uint16_t id);
// Whether any answer is awaited.
bool sync_flight_any();
// Asks of the id that may still be answered at the tick now.
uint8_t sync_flight_asks_out(uint16_t id, uint32_t now);
// Reply bytes awaited.
int32_t sync_flight_window_bytes();
// How long the answer to an ask made now may take: the line's retry time and the time the reply
// bytes awaited take to arrive before it.
uint32_t sync_flight_retry_ms();
// Milliseconds from the tick now until the next awaited answer is overdue; UINT32_MAX when none is
// awaited.
uint32_t sync_flight_due_in(uint32_t now);
// Forgets every ask: nothing is awaited.
void sync_flight_clear();
