// The start byte of a link frame and CRC-16/MODBUS, the checksum of link frames, of the preset
// file's record and of traced frames.
#pragma once

#include <cstdint>

constexpr uint8_t FRAME_START = 0x80;
constexpr uint16_t FRAME_CRC_INIT = 0xFFFF;

uint16_t frame_crc16(const uint8_t *data, int32_t length);
// The checksum carried on over more bytes: frame_crc16 is frame_crc16_update(FRAME_CRC_INIT, ...).
uint16_t frame_crc16_update(uint16_t crc, const uint8_t *data, int32_t length);
