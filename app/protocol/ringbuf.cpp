// Receive ring used by the frame parser on the main thread.
#include "app/protocol/ringbuf.h"

#include <algorithm>
#include <cstring>
#include <new>

// Keeps bytes in a fixed ring and hands them back from the oldest on. ringbuf_write appends,
// ringbuf_peek and ringbuf_read_at look without consuming, and ringbuf_drop releases bytes once
// they have been used. Both positions wrap at size, and full tells a full ring from an empty one
// when they meet. A size out of range or a failed allocation yields null instead of a ring.
ringbuf_ptr ringbuf_create(int32_t size, uint8_t overwrite)
{
    if (size <= 0 || size > RINGBUF_MAX_SIZE)
        return nullptr;
    ringbuf_ptr ring;
    try {
        ring = std::make_unique<ringbuf_t>();
        ring->storage.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    ring->data = ring->storage.data();
    ring->size = size;
    ring->overwrite = overwrite ? 1 : 0;
    return ring;
}

void ringbuf_clear(ringbuf_t *ring)
{
    ring->write_pos = 0;
    ring->read_pos = 0;
    ring->full = 0;
}

int32_t ringbuf_count(const ringbuf_t *ring)
{
    if (ring->full)
        return ring->size;
    int32_t n = ring->write_pos - ring->read_pos;
    // A negative difference means the stored bytes wrap: with size 8, read 6 and write 2, -4 + 8
    // gives 4.
    return n < 0 ? n + ring->size : n;
}

int32_t ringbuf_peek(const ringbuf_t *ring, uint8_t *out, int32_t offset)
{
    if (offset < 0 || offset >= ringbuf_count(ring))
        return 0;
    *out = ring->data[(static_cast<int64_t>(ring->read_pos) + offset) % ring->size];
    return 1;
}

int32_t ringbuf_write(ringbuf_t *ring, const uint8_t *data, int32_t length)
{
    if (length <= 0 || length > ring->size)
        return 0;
    int32_t c = ringbuf_count(ring);
    int32_t free_bytes = ring->size - c;
    if (free_bytes < length) {
        if (!ring->overwrite)
            return 0;
        // Skips just enough of the oldest bytes: with size 8, read 6, 5 stored and 5 to add, 2
        // must go, and (6 + 5 + 5 - 8) % 8 moves read to 0.
        ring->read_pos = static_cast<int32_t>((static_cast<int64_t>(ring->read_pos) + c + length - ring->size) % ring->size);
    }
    int32_t first = std::min(length, ring->size - ring->write_pos);
    // Null data appends length zero bytes.
    if (data) {
        std::memcpy(ring->data + ring->write_pos, data, static_cast<size_t>(first));
        std::memcpy(ring->data, data + first, static_cast<size_t>(length - first));
    } else {
        std::memset(ring->data + ring->write_pos, 0, static_cast<size_t>(first));
        std::memset(ring->data, 0, static_cast<size_t>(length - first));
    }
    ring->write_pos = static_cast<int32_t>((static_cast<int64_t>(ring->write_pos) + length) % ring->size);
    // At least one byte was added, so equal positions can only mean full here.
    ring->full = ring->write_pos == ring->read_pos ? 1 : 0;
    return 1;
}

int32_t ringbuf_read_at(const ringbuf_t *ring, uint8_t *out, int32_t length, int32_t offset)
{
    if (length <= 0 || offset < 0)
        return 0;
    int32_t c = ringbuf_count(ring);
    if (c == 0 || offset >= c)
        return 0;
    int32_t start = static_cast<int32_t>((static_cast<int64_t>(ring->read_pos) + offset) % ring->size);
    // Copies what there is from offset on, so the result may be less than length.
    int32_t n = std::min(c - offset, length);
    int32_t first = std::min(n, ring->size - start);
    std::memcpy(out, ring->data + start, static_cast<size_t>(first));
    std::memcpy(out + first, ring->data, static_cast<size_t>(n - first));
    return n;
}

int32_t ringbuf_drop(ringbuf_t *ring, int32_t n)
{
    if (n <= 0)
        return 0;
    int32_t c = ringbuf_count(ring);
    if (c == 0)
        return 0;
    n = std::min(n, c);
    ring->read_pos = static_cast<int32_t>((static_cast<int64_t>(ring->read_pos) + n) % ring->size);
    ring->full = 0;
    return n;
}
