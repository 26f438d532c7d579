// Console traces of link frames: prefix, bytes as upper-case hex, then the tick.
#pragma once

#include <array>
#include <cstdint>

void trace_hex(const char *prefix, const uint8_t *bytes, int32_t length);

// Masking state of one traced byte stream: secrets (passwords, Wi-Fi keys) are traced as 2A
// per byte. The state carries a key or a value that runs across chunks.
struct trace_mask_t {
    std::array<uint8_t, 8> window{};  // the last bytes seen, newest last
    bool masking = false;
};

// trace_hex of a stream chunk with the values of secret keys ("PWD=", "NEWPWD=", "AP_KEY=",
// "STA_KEY=") replaced by '*' up to the end of their line. The last `keep_tail` bytes (a whole
// frame's checksum) are shown as they are.
void trace_masked(const char *prefix, const uint8_t *bytes, int32_t length, trace_mask_t *mask,
                  int32_t keep_tail = 0);
