// The protocol engine's one entry point: poll the transport, take every complete frame out
// of the receive ring and apply it by its message type, notice when all reads or all writes
// have been answered, and run the senders of the sync engine and the media step.
#pragma once

#include <cstdint>

// Whether reads (values owed, or reads of the read table other than the meters' and the link
// watchdog's polls) and writes were outstanding at the previous pass's edge check: an end of the
// reads or of the writes is seen where one was and is no more.
struct sync_edges_t {
    uint8_t prev_read_any;
    uint8_t prev_write_any;
};

// One pass of the protocol engine, called by the main-loop step once start-up has finished.
void sync_step();
sync_edges_t sync_step_edges();
// Forgets the previous pass's flags, for a core started afresh.
void sync_step_reset();
// Milliseconds from the tick now until a pass would run the 20 ms senders (0: they are due).
uint32_t sync_send_due_in(uint32_t now);
// Milliseconds from the tick now until a pass has work: while anything is marked (reads,
// writes, motor faders, a scene call or save, name transfers, an edge not yet seen) or the
// transport or the media link has work on every pass, the next run of the 20 ms senders; else
// the next timed step of the transport or the media link; UINT32_MAX when nothing waits.
uint32_t sync_step_due_in(uint32_t now);

// Applies the received frame of total length frame_len; now is the pass's tick. The frame is
// not in frame_buf, so a handler may send while it reads it.
void sync_dispatch_frame(const uint8_t *frame, int32_t frame_len, uint32_t now);
