// Single-producer single-consumer byte FIFO: the hand-over of received link bytes
// from a receive thread to the main thread, without a lock.
#pragma once

#include <atomic>
#include <cstdint>

struct fifo_t {
    uint8_t *buf = nullptr;
    int32_t size = 0;
    std::atomic<int32_t> read_idx{0};   // written by the consumer only
    std::atomic<int32_t> write_idx{0};  // written by the producer only
};

void fifo_init(fifo_t *fifo, uint8_t *buffer, int32_t size);
int32_t fifo_count(const fifo_t *fifo);
int32_t fifo_push(fifo_t *fifo, uint8_t byte);
int32_t fifo_pop(fifo_t *fifo, uint8_t *out);
