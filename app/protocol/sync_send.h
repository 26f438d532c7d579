// How everything that talks to the mixer reaches the link: the transport hooks, the one frame
// buffer with sync_send_frame, and the pace of the sync engine's senders. The senders, the
// requests, the reply handlers, the front panel and the media link all send through here.
#pragma once

#include <cstdint>

#include "app/protocol/ringbuf.h"

constexpr int32_t SYNC_FRAME_BUF_SIZE = 256;

// Visits between two sends of a motor fader or a name (sent at visits 1, 7, 13, 19 with
// SYNC_TRIES 4).
constexpr uint8_t SYNC_GAP = 5;
// Most pending items visited, and most ids or pairs put into one frame, per sender and run.
constexpr int32_t SYNC_BATCH = 60;
// The 20 ms senders run at most this often.
constexpr uint32_t SYNC_SEND_PERIOD_MS = 20;
// The retry time of a quiet line: the gap of the write sender's visits.
constexpr uint32_t SYNC_WRITE_GAP_MS = (SYNC_GAP + 1) * SYNC_SEND_PERIOD_MS;

// The one buffer in which every sender and request builds its frame (payload in place at offset
// 3). A frame built here is sent at once and not kept. Received frames are dispatched from a
// buffer of the dispatcher's own, so a handler may send while it reads what it received.
extern uint8_t frame_buf[SYNC_FRAME_BUF_SIZE];

// The transport as the sync engine and the dispatcher reach it: link_send and link_poll.
// Tests replace them to record what is sent and to hand in received bytes.
extern void (*sync_link_send)(const uint8_t *bytes, int32_t length);
extern int32_t (*sync_link_poll)(ringbuf_t *ring);
// Whether received bytes wait for sync_link_poll (link_rx_pending): no retry is due meanwhile.
extern bool (*sync_link_pending)();
// The byte streams the transport has begun (link_streams): each new one is a new line.
extern uint32_t (*sync_link_streams)();

// Builds a frame of the type around the payload already at frame_buf + 3 and sends it.
void sync_send_frame(uint8_t type, int32_t payload_length);
