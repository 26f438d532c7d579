// Single-producer single-consumer byte FIFO: the hand-over of received link bytes
// from a receive thread to the main thread, without a lock. The producer adds whole pieces
// that fit and waits for room otherwise; the consumer tells it when to wake up.
#pragma once

#include <atomic>
#include <cstdint>

struct fifo_t {
    uint8_t *buf = nullptr;
    int32_t size = 0;
    std::atomic<int32_t> read_idx{0};   // written by the consumer only
    std::atomic<int32_t> write_idx{0};  // written by the producer only
    std::atomic<int32_t> wanted{0};     // room the producer waits for; 0: it does not wait
};

void fifo_init(fifo_t *fifo, uint8_t *buffer, int32_t size);
int32_t fifo_count(const fifo_t *fifo);
// Bytes that fit now (the FIFO holds at most size - 1).
int32_t fifo_room(const fifo_t *fifo);
// Appends all n bytes: 1, or 0 when they do not fit (nothing is added then).
int32_t fifo_write(fifo_t *fifo, const uint8_t *bytes, int32_t n);
// Takes up to n of the oldest bytes; how many were taken.
int32_t fifo_read(fifo_t *fifo, uint8_t *out, int32_t n);
// The producer found no room for n bytes and is about to wait: from now on the consumer's
// fifo_room_freed tells when to wake it. Returns the room there is now; when that is at least
// n, the producer goes on instead of waiting.
int32_t fifo_wait_room(fifo_t *fifo, int32_t n);
// Called by the consumer after it took bytes: true once the room a waiting producer needs is
// there (the producer is then to be woken, and no longer counts as waiting).
bool fifo_room_freed(fifo_t *fifo);
