// Link frame codec: 0x80, L, type, payload, CRC-16/MODBUS (high byte first).
#pragma once

#include <cstdint>

#include "app/protocol/ringbuf.h"

constexpr int32_t FRAME_MIN_LEN = 5;
constexpr int32_t FRAME_MAX_LEN = 256;
constexpr int32_t FRAME_MAX_PAYLOAD = FRAME_MAX_LEN - 5;

// Returns the frame length, or 0 (nothing written) when the frame would not fit.
int32_t frame_build(uint8_t *buf, int32_t capacity, uint8_t type, const uint8_t *payload, uint8_t n);
bool frame_check(const uint8_t *buf, int32_t count);
// Length of the frame copied to out, 0 when none is complete, -1 when an oversize frame was removed.
int32_t frame_extract(ringbuf_t *ring, uint8_t *out, int32_t capacity, int32_t scan);
