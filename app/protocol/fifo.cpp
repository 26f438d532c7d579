// Lock-free SPSC byte FIFO; the indices are published with release stores.
#include "app/protocol/fifo.h"

void fifo_init(fifo_t *fifo, uint8_t *buffer, int32_t size)
{
    fifo->buf = buffer;
    fifo->size = size;
    fifo->read_idx.store(0, std::memory_order_relaxed);
    fifo->write_idx.store(0, std::memory_order_release);
}

int32_t fifo_count(const fifo_t *fifo)
{
    int32_t n = fifo->write_idx.load(std::memory_order_acquire) - fifo->read_idx.load(std::memory_order_acquire);
    return n < 0 ? n + fifo->size : n;
}

int32_t fifo_push(fifo_t *fifo, uint8_t byte)
{
    if (fifo->size <= 1)
        return 0;
    int32_t w = fifo->write_idx.load(std::memory_order_relaxed);
    int32_t next = w + 1 == fifo->size ? 0 : w + 1;
    if (next == fifo->read_idx.load(std::memory_order_acquire))
        return 0;
    fifo->buf[w] = byte;
    fifo->write_idx.store(next, std::memory_order_release);
    return 1;
}

int32_t fifo_pop(fifo_t *fifo, uint8_t *out)
{
    int32_t r = fifo->read_idx.load(std::memory_order_relaxed);
    if (r == fifo->write_idx.load(std::memory_order_acquire))
        return 0;
    *out = fifo->buf[r];
    fifo->read_idx.store(r + 1 == fifo->size ? 0 : r + 1, std::memory_order_release);
    return 1;
}
