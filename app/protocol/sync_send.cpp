// The frame buffer and the transport hooks of every sender.
#include "app/protocol/sync_send.h"

#include "app/protocol/frame.h"
#include "app/protocol/link.h"

uint8_t frame_buf[SYNC_FRAME_BUF_SIZE] = {};

void (*sync_link_send)(const uint8_t *bytes, int32_t length) = link_send;
int32_t (*sync_link_poll)(ringbuf_t *ring) = link_poll;
bool (*sync_link_pending)() = link_rx_pending;
uint32_t (*sync_link_streams)() = link_streams;

namespace {

constexpr int32_t PAYLOAD_AT = 3;

} // namespace

void sync_send_frame(uint8_t type, int32_t payload_length)
{
    // The payload pointer lies inside the output buffer, so source and destination overlap at
    // offset 3. payload_length must fit in eight bits: 256 would be passed as 0.
    const int32_t total = frame_build(frame_buf, SYNC_FRAME_BUF_SIZE, type, frame_buf + PAYLOAD_AT,
                                      static_cast<uint8_t>(payload_length));
    // A total of zero or less, or a null hook, sends nothing, and the caller is not told.
    if (total > 0 && sync_link_send)
        sync_link_send(frame_buf, total);
}
