// CRC-16/MODBUS by a table built at compile time.
#include "app/base/crc16.h"

#include <array>

namespace {

// CRC-16/MODBUS (reflected polynomial 0xA001), one table step per byte.
constexpr std::array<uint16_t, 256> crc_table = [] {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}();

} // namespace

uint16_t frame_crc16(const uint8_t *data, int32_t length)
{
    return frame_crc16_update(FRAME_CRC_INIT, data, length);
}

uint16_t frame_crc16_update(uint16_t crc, const uint8_t *data, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ crc_table[(crc ^ data[i]) & 0xFF]);
    return crc;
}
