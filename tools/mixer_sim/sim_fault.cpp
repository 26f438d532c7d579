// Seeded fault decisions (splitmix64 draws, so a seed replays the same faults everywhere)
// and the parsing of fault settings shared by the command line and the console.
#include "tools/mixer_sim/sim_fault.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Decides by random draws what happens to each unit on the link, and turns setting text into the
// numbers behind those draws. sim_fault_set fills the settings per direction; sim_fault_plan reads
// one of them and returns a plan for its caller to carry out. Each draw advances the generator
// passed in, so a replay needs the same settings, unit lengths and order of calls as well as the
// same seed.
void sim_rng_seed(sim_rng_t &rng, uint64_t seed)
{
    rng.state = seed;
}

uint32_t sim_rng_next(sim_rng_t &rng)
{
    rng.state += 0x9E3779B97F4A7C15ull;
    uint64_t z = rng.state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

// Compares a remainder of 0 to 99, so 30 is true for 0 to 29. A draw is used up even at 0 percent.
bool sim_rng_chance(sim_rng_t &rng, int32_t pct)
{
    return static_cast<int32_t>(sim_rng_next(rng) % 100u) < pct;
}

namespace {

// The delay of one copy: the fixed delay, or a time drawn from the range.
uint32_t sim_fault_delay(const sim_fault_t &fault, sim_rng_t &rng)
{
    if (fault.delay_min_ms >= fault.delay_ms)
        return fault.delay_ms;
    // The + 1 makes the longest delay reachable: 100-300 gives 100 plus 0 to 200.
    return fault.delay_min_ms + sim_rng_next(rng) % (fault.delay_ms - fault.delay_min_ms + 1);
}

} // namespace

sim_fault_plan_t sim_fault_plan(const sim_fault_t &fault, sim_rng_t &rng, int32_t length)
{
    sim_fault_plan_t plan;
    plan.drop = sim_rng_chance(rng, fault.drop_pct);
    if (sim_rng_chance(rng, fault.dup_pct))
        plan.copies = 2;
    // The length test also keeps the remainder below from dividing by zero.
    if (sim_rng_chance(rng, fault.corrupt_pct) && length > 0) {
        plan.corrupt_at = static_cast<int32_t>(sim_rng_next(rng) % static_cast<uint32_t>(length));
        // The change is 1 to 255, never 0, so the chosen byte really differs.
        plan.corrupt_xor = static_cast<uint8_t>(1 + sim_rng_next(rng) % 255u);
    }
    if (fault.delay_ms > 0 && sim_rng_chance(rng, fault.delay_pct)) {
        plan.delay_ms = sim_fault_delay(fault, rng);
        plan.dup_delay_ms = plan.copies > 1 ? sim_fault_delay(fault, rng) : plan.delay_ms;
    }
    return plan;
}

namespace {

// Reads decimal only, and hands back where it stopped so the caller can parse a suffix.
bool sim_fault_number(const char *text, long max, long &out, const char **end)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    char *stop = nullptr;
    errno = 0;
    long v = std::strtol(text, &stop, 10);
    if (errno != 0 || v < 0 || v > max)
        return false;
    out = v;
    *end = stop;
    return true;
}

} // namespace

bool sim_fault_set(sim_faults_t &faults, const char *name, const char *text, uint32_t dir_mask)
{
    long value = 0;
    // Stays -1 unless a range is given. "100-300:50" ends with least 100, value 300 and share 50.
    long least = -1;
    long share = 100;
    const char *end = nullptr;
    const bool is_delay = std::strcmp(name, "delay") == 0;
    if (!is_delay && std::strcmp(name, "drop") != 0 && std::strcmp(name, "dup") != 0 && std::strcmp(name, "corrupt") != 0)
        return false;
    if (!sim_fault_number(text, is_delay ? 600000 : 100, value, &end))
        return false;
    if (is_delay && *end == '-') {
        least = value;
        if (!sim_fault_number(end + 1, 600000, value, &end) || value < least)
            return false;
    }
    if (is_delay && *end == ':') {
        if (!sim_fault_number(end + 1, 100, share, &end))
            return false;
    }
    // Percentages followed by '-' or ':' are refused here, before any setting is written.
    if (*end != '\0')
        return false;

    for (uint32_t dir = SIM_DIR_IN; dir <= SIM_DIR_OUT; ++dir) {
        if (!(dir_mask & (1u << dir)))
            continue;
        sim_fault_t &f = faults[dir];
        if (std::strcmp(name, "drop") == 0)
            f.drop_pct = static_cast<int32_t>(value);
        else if (std::strcmp(name, "dup") == 0)
            f.dup_pct = static_cast<int32_t>(value);
        else if (std::strcmp(name, "corrupt") == 0)
            f.corrupt_pct = static_cast<int32_t>(value);
        else {
            f.delay_ms = static_cast<uint32_t>(value);
            f.delay_min_ms = static_cast<uint32_t>(least < 0 ? value : least);
            f.delay_pct = static_cast<int32_t>(share);
        }
    }
    return true;
}
