// One line per traced chunk, written in one piece.
#include "app/trace.h"

#include <cstdio>
#include <string>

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
