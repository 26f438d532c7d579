// Byte ring of the frame parser: append, look at any offset, copy out, drop.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Holds the bytes in storage, with data pointing into it, so storage must not be resized after
// creation. Equal positions mean empty unless full is set. With overwrite set, a write that lacks
// room drops the oldest bytes; otherwise it is refused.
struct ringbuf_t {
    int32_t write_pos = 0;
    int32_t read_pos = 0;
    uint8_t *data = nullptr;
    int32_t size = 0;
    uint8_t overwrite = 0;
    uint8_t full = 0;
    std::vector<uint8_t> storage;
};

constexpr int32_t RINGBUF_MAX_SIZE = 2147483615;

using ringbuf_ptr = std::unique_ptr<ringbuf_t>;

ringbuf_ptr ringbuf_create(int32_t size, uint8_t overwrite);
void ringbuf_clear(ringbuf_t *ring);
int32_t ringbuf_count(const ringbuf_t *ring);
int32_t ringbuf_peek(const ringbuf_t *ring, uint8_t *out, int32_t offset);
int32_t ringbuf_write(ringbuf_t *ring, const uint8_t *data, int32_t length);
int32_t ringbuf_read_at(const ringbuf_t *ring, uint8_t *out, int32_t length, int32_t offset);
int32_t ringbuf_drop(ringbuf_t *ring, int32_t n);
