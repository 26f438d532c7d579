// Injected link faults: a seeded random source and, per direction, the share of frames that
// are dropped, duplicated, corrupted or delayed (by a fixed time, or by a time drawn from a
// range for each copy, which reorders frames).
#pragma once

#include <array>
#include <cstdint>

struct sim_rng_t {
    uint64_t state = 1;
};

void sim_rng_seed(sim_rng_t &rng, uint64_t seed);
uint32_t sim_rng_next(sim_rng_t &rng);
// True for about pct percent of the calls (never for 0, always for 100).
bool sim_rng_chance(sim_rng_t &rng, int32_t pct);

enum sim_dir_t : uint8_t {
    SIM_DIR_IN = 0,   // what the simulator receives
    SIM_DIR_OUT = 1,  // what it sends
};

struct sim_fault_t {
    int32_t drop_pct = 0;
    int32_t dup_pct = 0;
    int32_t corrupt_pct = 0;
    int32_t delay_pct = 100;    // share of the frames that are delayed
    uint32_t delay_min_ms = 0;  // each delayed copy waits a time drawn from min..max
    uint32_t delay_ms = 0;      // the longest delay; 0: no delay
};

using sim_faults_t = std::array<sim_fault_t, 2>;  // indexed by sim_dir_t

// What happens to one unit (a datagram, a chunk of stream bytes, a frame sent).
struct sim_fault_plan_t {
    bool drop = false;
    int32_t copies = 1;         // 2 when duplicated
    int32_t corrupt_at = -1;    // index of the byte that is changed, -1 for none
    uint8_t corrupt_xor = 0;    // non-zero change applied to that byte
    uint32_t delay_ms = 0;      // of the first copy
    uint32_t dup_delay_ms = 0;  // of the second copy (the same unless a delay range is set)
};

// Draws the fate of a unit of `length` bytes; the draws are the same for the same seed.
sim_fault_plan_t sim_fault_plan(const sim_fault_t &fault, sim_rng_t &rng, int32_t length);

// Sets a fault by its name ("drop", "dup", "corrupt", "delay") for the directions in
// dir_mask (bit SIM_DIR_IN, bit SIM_DIR_OUT). The text is a percentage 0..100, or for
// "delay" milliseconds MS or a range MIN-MAX, with an optional ":PCT" share. False for a bad
// name or text.
bool sim_fault_set(sim_faults_t &faults, const char *name, const char *text, uint32_t dir_mask);
