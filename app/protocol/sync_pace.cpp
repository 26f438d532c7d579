// The line's measured pace: a smoothed round trip with its variation (the usual retransmission
// timer of a reliable transport: gains 1/8 and 1/4, four variations of margin, ambiguous
// answers left out by the caller) and an arrival rate smoothed over the stretches in which the
// line was busy with awaited answers.
#include "app/protocol/sync_pace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double SYNC_PACE_SRTT_GAIN = 1.0 / 8;
constexpr double SYNC_PACE_VAR_GAIN = 1.0 / 4;
constexpr double SYNC_PACE_VAR_MARGIN = 4;
constexpr double SYNC_PACE_RATE_GAIN = 1.0 / 8;

struct sync_pace_state_t {
    double srtt_ms = 0;
    double rttvar_ms = 0;
    uint32_t samples = 0;
    uint32_t rto_ms = SYNC_RTO_MIN_MS;
    // Bytes per millisecond: smoothed over the stretches of a busy line, and over the answers'
    // bytes by their round trips (a lower bound: the line delivered at least that fast).
    double stretch_rate = 0;
    double answer_rate = 0;
    // The tick bytes last came, and whether any came.
    uint32_t heard_ms = 0;
    bool heard = false;
    // The stretch of arrivals under way: when it began and last grew, and the bytes that came
    // after its first arrival.
    bool stretch = false;
    uint64_t stretch_start_us = 0;
    uint64_t stretch_last_us = 0;
    int64_t stretch_bytes = 0;
};

sync_pace_state_t pace;

uint64_t sync_pace_us(plat_tick_fine_t at)
{
    return uint64_t{at.ms} * 1000 + at.sub_us;
}

// The rate the line has shown: as its busy stretches show it, which follows a line that slows
// down within a few arrivals; until a stretch was long enough to tell, as the answers' round
// trips bound it.
double sync_pace_rate()
{
    return pace.stretch_rate > 0 ? pace.stretch_rate : pace.answer_rate;
}

} // namespace

void sync_pace_reset()
{
    pace = sync_pace_state_t{};
}

void sync_pace_received(int32_t bytes, plat_tick_fine_t at, bool reply_awaited)
{
    if (bytes <= 0)
        return;
    pace.heard_ms = at.ms;
    pace.heard = true;
    const uint64_t t = sync_pace_us(at);
    if (!reply_awaited) {
        pace.stretch = false;
        return;
    }
    if (!pace.stretch || t < pace.stretch_last_us || t - pace.stretch_last_us > SYNC_PACE_GAP_US) {
        // The first bytes of a stretch tell nothing of the rate: they may have waited for a while.
        pace.stretch = true;
        pace.stretch_start_us = t;
        pace.stretch_last_us = t;
        pace.stretch_bytes = 0;
        return;
    }
    pace.stretch_last_us = t;
    pace.stretch_bytes += bytes;
    const uint64_t span_us = t - pace.stretch_start_us;
    if (span_us < SYNC_PACE_SPAN_MIN_US)
        return;
    const double sample = static_cast<double>(pace.stretch_bytes) * 1000.0 / static_cast<double>(span_us);
    pace.stretch_rate = pace.stretch_rate == 0 ? sample : pace.stretch_rate + SYNC_PACE_RATE_GAIN * (sample - pace.stretch_rate);
}

void sync_pace_round_trip(uint32_t ms, int32_t reply_bytes)
{
    const double r = ms;
    if (reply_bytes > 0) {
        const double sample = reply_bytes / std::max(r, 1.0);
        pace.answer_rate = pace.answer_rate == 0 ? sample : pace.answer_rate + SYNC_PACE_RATE_GAIN * (sample - pace.answer_rate);
    }
    if (pace.samples == 0) {
        pace.srtt_ms = r;
        pace.rttvar_ms = r / 2;
    } else {
        pace.rttvar_ms += SYNC_PACE_VAR_GAIN * (std::fabs(pace.srtt_ms - r) - pace.rttvar_ms);
        pace.srtt_ms += SYNC_PACE_SRTT_GAIN * (r - pace.srtt_ms);
    }
    ++pace.samples;
    const double rto = std::ceil(pace.srtt_ms + std::max(1.0, SYNC_PACE_VAR_MARGIN * pace.rttvar_ms));
    pace.rto_ms = static_cast<uint32_t>(std::clamp(rto, double{SYNC_RTO_MIN_MS}, double{SYNC_RTO_MAX_MS}));
}

bool sync_pace_heard_within(uint32_t now, uint32_t ms)
{
    return pace.heard && now - pace.heard_ms < ms;
}

uint32_t sync_pace_rto()
{
    return pace.rto_ms;
}

uint32_t sync_pace_queue_ms(int32_t bytes)
{
    const double rate = sync_pace_rate();
    if (rate <= 0 || bytes <= 0)
        return 0;
    const double ms = std::ceil(static_cast<double>(bytes) / rate);
    return ms >= double{SYNC_RTO_MAX_MS} ? SYNC_RTO_MAX_MS : static_cast<uint32_t>(ms);
}

int32_t sync_pace_window()
{
    const double rate = sync_pace_rate();
    if (rate <= 0)
        return SYNC_PACE_FRAME_BYTES;
    const double window = rate * pace.rto_ms / 2;
    return static_cast<int32_t>(std::clamp(window, double{SYNC_PACE_WINDOW_MIN}, double{SYNC_PACE_WINDOW_MAX}));
}

sync_pace_report_t sync_pace_report()
{
    return {pace.rto_ms, pace.srtt_ms, pace.rttvar_ms, sync_pace_rate(), pace.samples};
}
