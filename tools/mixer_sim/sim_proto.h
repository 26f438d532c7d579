// How the simulated mixer answers link frames: parameter reads and writes, identity, scenes,
// names, scene transfers, key=value texts, the panel echo and media status; and the frames it
// pushes on its own.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mixer_sim/sim_state.h"

using sim_frame_t = std::vector<uint8_t>;

struct sim_counters_t {
    uint64_t rx_frames = 0;            // valid frames received (also while silent)
    uint64_t tx_frames = 0;            // frames put on the wire (a duplicate counts twice)
    uint64_t tx_bytes = 0;             // bytes of those frames
    uint64_t writes_applied = 0;       // (id, value) pairs stored from write frames
    uint64_t reads_answered = 0;       // read answers sent (a read whose ids leave at different times counts once per time)
    uint64_t pushes_sent = 0;          // pushed frames handed to the transports
    uint64_t echoes_received = 0;      // pushed and panel frames echoed back by the peer
    uint64_t heartbeats_answered = 0;  // serial heartbeat polls answered by the peer
    uint64_t dropped_in = 0;           // received units lost to an injected fault
    uint64_t dropped_out = 0;          // frames to send lost to an injected fault
    uint64_t duplicated_in = 0;        // extra copies of received units made by an injected fault
    uint64_t duplicated_out = 0;       // extra copies of frames to send made by an injected fault
};

// Most (id, value) pairs the simulator puts in one frame (248 payload bytes).
constexpr int32_t SIM_PAIRS_PER_FRAME = 62;

// The ids of a read whose answer is held back for the same time.
struct sim_late_ids_t {
    uint32_t hold_ms = 0;
    std::vector<uint16_t> ids;
};

// Handles one valid frame and appends the frames that answer it, in sending order; the ids of a
// read whose answers leave later go to late instead, grouped by hold time.
void sim_proto_handle(sim_state_t &st, sim_counters_t &counters, const uint8_t *frame, int32_t length,
                      std::vector<sim_frame_t> &answers, std::vector<sim_late_ids_t> &late);

// The answer to a read of these ids as the mixer holds them now (one read answered).
void sim_proto_read_answer(const sim_state_t &st, sim_counters_t &counters, const std::vector<uint16_t> &ids,
                           std::vector<sim_frame_t> &out);

// Push frames (type 37) carrying the current values of the ids above PARAM_ID_LAST left out.
void sim_proto_push(const sim_state_t &st, const std::vector<uint16_t> &ids, std::vector<sim_frame_t> &out);

// The ids of a frame of (id, value) pairs, in order.
std::vector<uint16_t> sim_proto_pair_ids(const sim_frame_t &frame);

// A panel event frame (type 96) with one (id, value) pair.
sim_frame_t sim_proto_panel_event(uint16_t id, uint16_t value);

// Appends a built frame; false (nothing appended) when the payload does not fit a frame.
bool sim_frame_add(std::vector<sim_frame_t> &out, uint8_t type, const uint8_t *payload, int32_t n);
