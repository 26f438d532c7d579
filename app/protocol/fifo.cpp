// Lock-free SPSC byte FIFO; the indices are published with release stores. The wait for room
// pairs the producer's "I wait" with the consumer's freed room through full fences, so that
// one of the two always sees the other: a producer never sleeps on room that is already there.
#include "app/protocol/fifo.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t fifo_held(int32_t read_idx, int32_t write_idx, int32_t size)
{
    const int32_t n = write_idx - read_idx;
    return n < 0 ? n + size : n;
}

} // namespace

void fifo_init(fifo_t *fifo, uint8_t *buffer, int32_t size)
{
    fifo->buf = buffer;
    fifo->size = size;
    fifo->read_idx.store(0, std::memory_order_relaxed);
    fifo->wanted.store(0, std::memory_order_relaxed);
    fifo->write_idx.store(0, std::memory_order_release);
}

int32_t fifo_count(const fifo_t *fifo)
{
    return fifo_held(fifo->read_idx.load(std::memory_order_acquire), fifo->write_idx.load(std::memory_order_acquire),
                     fifo->size);
}

int32_t fifo_room(const fifo_t *fifo)
{
    return fifo->size <= 1 ? 0 : fifo->size - 1 - fifo_count(fifo);
}

int32_t fifo_write(fifo_t *fifo, const uint8_t *bytes, int32_t n)
{
    if (n <= 0 || n > fifo_room(fifo))
        return 0;
    const int32_t w = fifo->write_idx.load(std::memory_order_relaxed);
    const int32_t first = std::min(n, fifo->size - w);
    std::memcpy(fifo->buf + w, bytes, static_cast<size_t>(first));
    std::memcpy(fifo->buf, bytes + first, static_cast<size_t>(n - first));
    const int32_t next = w + n;
    fifo->write_idx.store(next >= fifo->size ? next - fifo->size : next, std::memory_order_release);
    return 1;
}

int32_t fifo_read(fifo_t *fifo, uint8_t *out, int32_t n)
{
    const int32_t r = fifo->read_idx.load(std::memory_order_relaxed);
    n = std::min(n, fifo_held(r, fifo->write_idx.load(std::memory_order_acquire), fifo->size));
    if (n <= 0)
        return 0;
    const int32_t first = std::min(n, fifo->size - r);
    std::memcpy(out, fifo->buf + r, static_cast<size_t>(first));
    std::memcpy(out + first, fifo->buf, static_cast<size_t>(n - first));
    const int32_t next = r + n;
    fifo->read_idx.store(next >= fifo->size ? next - fifo->size : next, std::memory_order_release);
    return n;
}

int32_t fifo_wait_room(fifo_t *fifo, int32_t n)
{
    fifo->wanted.store(n, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const int32_t room = fifo_room(fifo);
    if (room >= n)
        fifo->wanted.store(0, std::memory_order_relaxed);
    return room;
}

bool fifo_room_freed(fifo_t *fifo)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    int32_t wanted = fifo->wanted.load(std::memory_order_relaxed);
    if (wanted <= 0 || fifo_room(fifo) < wanted)
        return false;
    // Only one side clears a wait; the producer may have found the room itself meanwhile.
    return fifo->wanted.compare_exchange_strong(wanted, 0, std::memory_order_relaxed);
}
