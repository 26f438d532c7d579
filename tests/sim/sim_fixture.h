// A simulator on a free UDP port of 127.0.0.1 with one client, and helpers to ask it things.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/protocol/msg_type.h"
#include "tests/support/sim_harness.h"

namespace simtest {

// A counter of the console's "stats" line; -1 when it is missing.
long long stat_of(const std::string &stats, const std::string &name);

struct udp_sim_test : ::testing::Test {
    sim_process_t sim;
    udp_client_t client;

    void start(const std::vector<std::string> &extra = {});
    // Sends a frame and returns the first datagram that comes back (empty after the timeout).
    bytes_t ask(const bytes_t &frame);
    // The console's counters; everything sent to the simulator before is accounted for.
    std::string stats();
    // A read request for the ids and the values it is answered with, in order (ids above the
    // last parameter are not answered).
    std::vector<uint16_t> read_values(const std::vector<uint16_t> &ids);
};

} // namespace simtest
