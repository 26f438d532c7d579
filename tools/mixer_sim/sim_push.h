// The pushes a program has not echoed yet. The mixer expects each push back unchanged and sends
// it again until it is; it never sends a value again that a newer change replaced.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <vector>

#include "tools/mixer_sim/sim_proto.h"
#include "tools/mixer_sim/sim_state.h"

// A push frame sent to one program (a link, and on UDP the program's address; a stream link's
// address is all zero), waiting for its echo.
struct sim_push_pending_t {
    size_t link = 0;
    sockaddr_in addr{};
    sim_frame_t frame;
    uint32_t due = 0;       // next send
    uint8_t tries_left = 0;
};

// A push goes out at most this many times, this far apart, as the program retries its writes.
constexpr uint8_t SIM_PUSH_TRIES = 10;
constexpr uint32_t SIM_PUSH_GAP_MS = 120;

using sim_pushes_t = std::vector<sim_push_pending_t>;

// The same program: the same link and address.
bool sim_push_same_program(size_t link_a, const sockaddr_in &a, size_t link_b, const sockaddr_in &b);

// A push frame has just been sent to the program: it waits for its echo, and the waiting pushes
// of its ids to that program are replaced by it.
void sim_push_wait(sim_pushes_t &pushes, size_t link, const sockaddr_in &addr, const sim_frame_t &frame, uint32_t now);
// The program holds newer values of these ids by other means (the answer to its own write): its
// waiting pushes of them are not sent again.
void sim_push_supersede(sim_pushes_t &pushes, size_t link, const sockaddr_in &addr, const std::vector<uint16_t> &ids);
// An echo from the program: it clears the oldest waiting push to it with exactly these bytes.
void sim_push_echoed(sim_pushes_t &pushes, size_t link, const sockaddr_in &addr, const uint8_t *frame, int32_t length);
// Before a push is sent again, the pairs whose values the mixer no longer holds (changed since,
// by a scene call for instance) are left out; false when none is left, so it is not sent again.
bool sim_push_refresh(sim_push_pending_t &push, const sim_state_t &st);
