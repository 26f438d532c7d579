// One line per traced chunk, written in one piece; secret values never reach the console.
#include "app/trace.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/posix/plat.h"

// Prints chunks of link bytes as hex lines on the standard output. trace_masked copies the chunk,
// overwrites secret values in the copy and passes it to trace_hex, so the caller's bytes stay
// unchanged. The caller keeps the trace_mask_t between calls, and each stream needs its own, or a
// key split over two chunks would be missed.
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

bool window_ends_with(const trace_mask_t &mask, std::string_view end)
{
    if (end.size() > mask.window.size())
        return false;
    return std::equal(end.rbegin(), end.rend(), mask.window.rbegin(),
                      [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

} // namespace

void trace_masked(const char *prefix, const uint8_t *bytes, int32_t length, trace_mask_t *mask, int32_t keep_tail)
{
    std::vector<uint8_t> shown(bytes, bytes + std::max(length, 0));
    // With length 10 and keep_tail 2, bytes 0 to 7 are masked; a tail longer than the chunk gives
    // 0. Tail bytes do not enter the window either.
    const int32_t masked_end = std::max(length - std::max(keep_tail, 0), 0);
    for (int32_t i = 0; i < masked_end; ++i) {
        uint8_t &b = shown[static_cast<size_t>(i)];
        if (mask->masking) {
            if (b == '\n' || b == '\r' || b == 0)
                mask->masking = false;
            else
                b = '*';
        }
        // The key test follows the shift, so masking starts with the byte after '=': "PWD=ab\n" is
        // shown as "PWD=**\n".
        std::rotate(mask->window.begin(), mask->window.begin() + 1, mask->window.end());
        mask->window.back() = b;
        if (!mask->masking)
            for (std::string_view end : secret_key_ends)
                mask->masking = mask->masking || window_ends_with(*mask, end);
    }
    trace_hex(prefix, shown.data(), static_cast<int32_t>(shown.size()));
}
