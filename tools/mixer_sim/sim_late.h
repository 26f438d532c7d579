// Answers of reads held back, as a busy mixer answers them: each leaves a fixed time after its
// read arrived, with the values the mixer holds when it leaves. One queue per hold time keeps the
// answers in the order they leave, so however many wait, adding one, taking the due ones and
// finding the next are cheap.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// The part of one read held back for the same time.
struct sim_late_answer_t {
    uint32_t due = 0;   // tick at which it leaves
    size_t link = 0;
    sockaddr_in addr{};  // the reader (all zero on a stream link)
    std::vector<uint16_t> ids;
};

struct sim_late_queue_t {
    uint32_t hold_ms = 0;
    std::deque<sim_late_answer_t> answers;  // in order of due
};

struct sim_late_t {
    std::vector<sim_late_queue_t> queues;  // one per hold time in use
    size_t count = 0;                      // answers waiting
};

// Holds back an answer for hold_ms; its due tick is set from now.
void sim_late_add(sim_late_t &late, uint32_t hold_ms, uint32_t now, sim_late_answer_t answer);
// Moves the answers due at now to out, in the order they leave.
void sim_late_take_due(sim_late_t &late, uint32_t now, std::vector<sim_late_answer_t> &out);
// The due tick of the next answer to leave; false when none waits.
bool sim_late_next(const sim_late_t &late, uint32_t &due);
// Drops the waiting answers `drop` accepts (those of a program that went away).
void sim_late_drop_if(sim_late_t &late, const std::function<bool(const sim_late_answer_t &)> &drop);
