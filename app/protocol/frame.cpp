// Frame building, checking and extraction with resynchronisation.
#include "app/protocol/frame.h"

#include <cstring>

#include "app/base/crc16.h"

// Frames are packed into a flat buffer, verified there, or cut out of the receive ring. The length
// byte L counts the start, length, type and payload bytes, so L is also the offset of the CRC and
// L + 2 the size of the whole frame. frame_extract chooses between a search that discards bytes
// ahead of a candidate and then waits for its rest, and one that looks past incomplete or corrupt
// candidates.
int32_t frame_build(uint8_t *buf, int32_t capacity, uint8_t type, const uint8_t *payload, uint8_t n)
{
    int32_t total = n + 5;
    if (total > capacity)
        return 0;
    buf[0] = FRAME_START;
    buf[1] = static_cast<uint8_t>(n + 3);
    buf[2] = type;
    // A payload already composed at buf + 3 stays in place, and with n of 0 the pointer is not
    // read.
    if (n && payload != buf + 3)
        std::memmove(buf + 3, payload, n);
    uint16_t crc = frame_crc16(buf, n + 3);
    buf[n + 3] = static_cast<uint8_t>(crc >> 8);
    buf[n + 4] = static_cast<uint8_t>(crc);
    return total;
}

bool frame_check(const uint8_t *buf, int32_t count)
{
    if (count < 3 || buf[0] != FRAME_START)
        return false;
    int32_t len = (buf[1] == 0xFF && buf[2] == 0xFF) ? 262 : buf[1];
    // Below 3 the CRC would lie inside the header; bytes after the frame are ignored.
    if (len + 2 > count || len < 3)
        return false;
    uint16_t crc = frame_crc16(buf, len);
    return buf[len] == static_cast<uint8_t>(crc >> 8) && buf[len + 1] == static_cast<uint8_t>(crc);
}

namespace {

bool crc_matches(const uint8_t *frame, int32_t len)
{
    uint16_t crc = frame_crc16(frame, len);
    return frame[len] == static_cast<uint8_t>(crc >> 8) && frame[len + 1] == static_cast<uint8_t>(crc);
}

int32_t extract_normal(ringbuf_t *ring, uint8_t *out, int32_t capacity)
{
    for (;;) {
        uint8_t b = 0;
        int32_t skip = 0;
        while (ringbuf_peek(ring, &b, skip) && b != FRAME_START)
            ++skip;
        ringbuf_drop(ring, skip);
        int32_t held = ringbuf_count(ring);
        if (held < FRAME_MIN_LEN)
            return 0;
        ringbuf_peek(ring, &b, 1);
        int32_t len = b;
        // The start byte stays at the front, so a later call resumes here: with L = 200 nothing
        // comes out until 202 bytes are held.
        if (held < len + 2)
            return 0;
        if (len + 2 > capacity) {
            ringbuf_drop(ring, len + 2);
            return -1;
        }
        ringbuf_read_at(ring, out, len + 2, 0);
        if (len >= 3 && crc_matches(out, len)) {
            ringbuf_drop(ring, len + 2);
            return len + 2;
        }
        // Only the start byte goes, since a real frame may begin inside the rejected span.
        ringbuf_drop(ring, 1);
    }
}

int32_t extract_scan(ringbuf_t *ring, uint8_t *out, int32_t capacity)
{
    int32_t held = ringbuf_count(ring);
    if (held < FRAME_MIN_LEN)
        return 0;
    for (int32_t offset = 0; offset < held; ++offset) {
        uint8_t b = 0;
        ringbuf_peek(ring, &b, offset);
        if (b != FRAME_START)
            continue;
        uint8_t lb = 0;
        if (!ringbuf_peek(ring, &lb, offset + 1))
            continue;
        int32_t len = lb;
        if (offset + len + 2 > held)
            continue;
        if (len + 2 > capacity) {
            ringbuf_drop(ring, offset + len + 2);
            return -1;
        }
        ringbuf_read_at(ring, out, len + 2, offset);
        if (len >= 3 && crc_matches(out, len)) {
            // Skipped bytes leave together with the frame: a hit at offset 7 with L = 8 drops 17
            // bytes and returns 10.
            ringbuf_drop(ring, offset + len + 2);
            return len + 2;
        }
    }
    return 0;
}

} // namespace

int32_t frame_extract(ringbuf_t *ring, uint8_t *out, int32_t capacity, int32_t scan)
{
    return scan ? extract_scan(ring, out, capacity) : extract_normal(ring, out, capacity);
}
