// The whole simulator in one record: the mixer's state, the links, the injected faults, the
// pushing and polling timers, what waits to be sent, and the counters that the console reports.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mixer_sim/sim_fault.h"
#include "tools/mixer_sim/sim_late.h"
#include "tools/mixer_sim/sim_proto.h"
#include "tools/mixer_sim/sim_push.h"
#include "tools/mixer_sim/sim_state.h"
#include "tools/mixer_sim/sim_transport.h"

constexpr uint32_t SIM_HEARTBEAT_DEFAULT_MS = 1000;

struct sim_t {
    sim_state_ptr state;
    sim_counters_t counters;
    sim_faults_t faults;
    sim_rng_t rng;
    bool verbose = false;
    bool silent = false;  // nothing is answered, pushed or polled while set
    bool quit = false;
    uint32_t push_period_ms = 0;  // 0: no pushing on its own
    uint32_t next_push = 0;
    uint16_t push_cursor = 0;     // next id of the round-robin push
    uint32_t meter_period_ms = 0; // 0: the meter words stay as they are
    uint32_t next_meter = 0;
    uint32_t meter_step = 0;      // how far the meter levels have moved
    uint32_t heartbeat_ms = SIM_HEARTBEAT_DEFAULT_MS;  // serial poll period, 0: none
    sim_pace_t pace;              // how stream bytes leave
    uint32_t next_heartbeat = 0;
    std::vector<sim_link_t> links;
    std::vector<sim_delayed_t> delayed;
    sim_pushes_t pushes;          // pushed changes not yet echoed
    sim_late_t late;              // read answers held back by `late`
    uint64_t next_panel_claim = 1;
    std::vector<sim_gone_t> gone;  // UDP programs gone, their waiting frames not yet dropped
};
