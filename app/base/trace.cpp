// One line per traced chunk, written in one piece; secret values never reach the console.
#include "app/base/trace.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/crc16.h"
#include "platform/linux/posix/plat.h"

void trace_hex(const char *prefix, const uint8_t *bytes, int32_t length)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string line = prefix ? prefix : "";
    for (int32_t i = 0; i < length; ++i) {
        line.push_back(hex[bytes[i] >> 4]);
        line.push_back(hex[bytes[i] & 15]);
    }
    char ts[32];
    std::snprintf(ts, sizeof ts, " ts: %u\n", plat_tick_ms());
    line += ts;
    std::fwrite(line.data(), 1, line.size(), stdout);
}

namespace {

// Every key whose value is a secret ends in one of these ("PWD=" covers "NEWPWD=").
constexpr std::string_view secret_key_ends[] = {"PWD=", "_KEY="};
// Frame layout: start byte, length L, type, payload up to offset L, two checksum bytes.
constexpr int32_t TRACE_LEN_AT = 1;
constexpr int32_t TRACE_PAYLOAD_AT = 3;

bool window_ends_with(const trace_mask_t &mask, std::string_view end)
{
    if (end.size() > mask.window.size())
        return false;
    return std::equal(end.rbegin(), end.rend(), mask.window.rbegin(),
                      [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

void window_push(trace_mask_t &mask, uint8_t b)
{
    std::rotate(mask.window.begin(), mask.window.begin() + 1, mask.window.end());
    mask.window.back() = b;
}

bool window_ends_with_key(const trace_mask_t &mask)
{
    for (std::string_view end : secret_key_ends)
        if (window_ends_with(mask, end))
            return true;
    return false;
}

// A byte of key=value text: masked while a secret value runs, which a line end closes.
uint8_t mask_text_byte(trace_mask_t &mask, uint8_t b)
{
    if (mask.masking) {
        if (b == '\n' || b == '\r' || b == 0)
            mask.masking = false;
        else
            b = '*';
    }
    window_push(mask, b);
    if (!mask.masking)
        mask.masking = window_ends_with_key(mask);
    return b;
}

// A byte of the frame being traced (frame_at is its offset).
uint8_t mask_frame_byte(trace_mask_t &mask, uint8_t b)
{
    const int32_t at = mask.frame_at++;
    uint8_t shown = b;
    if (at == 0) {
        mask.frame_len = 0;
        mask.crc_in = mask.crc_shown = FRAME_CRC_INIT;
        mask.frame_masked = false;
        mask.window.fill(0);
    } else if (at == TRACE_LEN_AT) {
        mask.frame_len = b;
    } else if (at >= TRACE_PAYLOAD_AT && at < mask.frame_len) {
        shown = mask_text_byte(mask, b);
        mask.frame_masked = mask.frame_masked || shown != b;
    } else if (at >= mask.frame_len) {
        // The checksum, high byte first: the one of the bytes as shown once any was masked.
        mask.masking = false;
        const int shift = at == mask.frame_len ? 8 : 0;
        const auto expected = static_cast<uint8_t>(mask.crc_in >> shift);
        const auto traced = static_cast<uint8_t>(mask.crc_shown >> shift);
        if (mask.frame_masked)
            shown = b == expected ? traced : static_cast<uint8_t>(~traced);
        if (at > mask.frame_len)
            mask.frame_at = 0;
        return shown;
    }
    if (at == TRACE_LEN_AT && mask.frame_len < TRACE_PAYLOAD_AT)
        mask.frame_at = 0;  // not a frame: the stream is out of step until the next start byte
    mask.crc_in = frame_crc16_update(mask.crc_in, &b, 1);
    mask.crc_shown = frame_crc16_update(mask.crc_shown, &shown, 1);
    return shown;
}

} // namespace

void trace_masked(const char *prefix, const uint8_t *bytes, int32_t length, trace_mask_t *mask)
{
    std::vector<uint8_t> shown(bytes, bytes + std::max(length, 0));
    for (uint8_t &b : shown) {
        if (mask->frame_at == 0 && !mask->masking && b == FRAME_START)
            b = mask_frame_byte(*mask, b);
        else if (mask->frame_at > 0)
            b = mask_frame_byte(*mask, b);
        else
            b = mask_text_byte(*mask, b);
    }
    trace_hex(prefix, shown.data(), static_cast<int32_t>(shown.size()));
}
