// Console traces of link frames: prefix, bytes as upper-case hex, then the tick.
#pragma once

#include <cstdint>

void trace_hex(const char *prefix, const uint8_t *bytes, int32_t length);
