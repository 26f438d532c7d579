// Byte order helpers and the IPv4 text check.
#include "app/protocol/util.h"

#include <cstring>

// Swaps the bytes of 16-bit values, moves them to and from byte buffers in the host's order at any
// alignment, and checks dotted IPv4 text in one pass.
uint16_t util_swap16(uint16_t v)
{
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

void util_store16(uint8_t *p, uint16_t v)
{
    std::memcpy(p, &v, sizeof v);
}

uint16_t util_load16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool util_ipv4_is_valid(const char *text)
{
    if (!text || !*text)
        return false;
    const char *p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (*p != '.')
                return false;
            ++p;
        }
        int digits = 0;
        unsigned value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<unsigned>(*p - '0');
            // Stopping at the fourth digit keeps value at 999 or less, so it cannot overflow;
            // leading zeros such as 001 pass.
            if (++digits > 3)
                return false;
            ++p;
        }
        if (digits == 0 || value > 255)
            return false;
    }
    return *p == '\0';
}
