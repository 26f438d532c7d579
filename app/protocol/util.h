// Byte helpers for the link's big-endian fields and the dotted IPv4 address check.
#pragma once

#include <cstdint>

uint16_t util_swap16(uint16_t v);
void util_store16(uint8_t *p, uint16_t v);
uint16_t util_load16(const uint8_t *p);

// Big-endian field access as the link code uses it.
inline uint16_t util_load16_be(const uint8_t *p)
{
    return util_swap16(util_load16(p));
}
inline void util_store16_be(uint8_t *p, uint16_t v)
{
    util_store16(p, util_swap16(v));
}

// Exactly four decimal numbers 0-255 separated by single dots.
bool util_ipv4_is_valid(const char *text);
