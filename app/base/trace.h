// Console traces of link frames: prefix, bytes as upper-case hex, then the tick.
#pragma once

#include <array>
#include <cstdint>

void trace_hex(const char *prefix, const uint8_t *bytes, int32_t length);

// Masking state of one traced byte stream: secrets (passwords, Wi-Fi keys) are traced as 2A
// per byte. The state follows the stream's frames across chunks: a secret value ends at its
// line's end or at the end of its frame's payload, and a frame whose bytes were masked is traced
// with the checksum of the bytes as shown, so the trace holds nothing computed from the secret.
struct trace_mask_t {
    std::array<uint8_t, 8> window{};  // the last bytes seen, newest last
    bool masking = false;
    int32_t frame_at = 0;              // bytes of the current frame seen; 0 between frames
    int32_t frame_len = 0;             // its length byte L: the bytes the checksum covers
    uint16_t crc_in = 0xFFFF;          // checksum of its bytes as they came
    uint16_t crc_shown = 0xFFFF;       // checksum of its bytes as traced
    bool frame_masked = false;
};

// trace_hex of a stream chunk with the values of secret keys ("PWD=", "NEWPWD=", "AP_KEY=",
// "STA_KEY=") replaced by '*'. Within a frame a value ends at a line end or with the payload;
// bytes outside any frame are masked to the end of their line. The checksum of a frame with
// masked bytes is traced as that of the shown bytes (inverted where the real one did not match
// its bytes, so a broken frame still shows as broken).
void trace_masked(const char *prefix, const uint8_t *bytes, int32_t length, trace_mask_t *mask);
