// Harness of the end-to-end link tests and of the link benchmark: the mixer simulator as a
// child process with its console, and the program's core as the simulator's client over a
// real transport, driven one main-loop step at a time.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/model/param_desc.h"
#include "app/protocol/link.h"
#include "tests/support/sim_harness.h"

// The simulator as a child process, with the questions the link tests ask its console.
struct e2e_sim_t : simtest::sim_process_t {
    // The simulator's values of parameters 0..PARAM_ID_LAST, asked on the console.
    std::vector<uint16_t> values();
    // One counter of the "stats" line; -1 when it is missing.
    long long stat(const std::string &name);
    // The counters of one "stats" line, in the order of names; -1 for one that is missing.
    std::vector<long long> stats(const std::vector<std::string> &names);
};

// What the core put on the link and took from it since the link was attached.
struct e2e_traffic_t {
    long long frames_sent = 0;
    std::array<long long, 256> frames_sent_of_type{};  // by message type
    std::array<int32_t, PARAM_COUNT> reads_of{};        // read asks, by id
    long long bytes_received = 0;
    // Ids asked for more than once.
    int32_t asked_again() const;
};
extern e2e_traffic_t e2e_traffic;
// The transport as the core reaches it in these tests: link_send and link_poll, counted.
void e2e_link_send(const uint8_t *bytes, int32_t length);
int32_t e2e_link_poll(ringbuf_t *ring);

// One write of a value to a parameter.
struct e2e_write_t {
    uint16_t id;
    uint16_t value;
};

// Simulator options that open one transport of the given link mode on a free port of 127.0.0.1.
std::vector<std::string> e2e_sim_link_args(link_mode_t mode);

// The core's start-up, once per process, with no transport open.
void e2e_core_init();
// Points the link at the simulator over the transport of the mode and opens it, with the core
// reset (pending tables, interfaces), the receive ring, the core timers and the link state
// emptied first. A TCP link is given up to 5 s to connect; false when it did not.
bool e2e_link_attach(link_mode_t mode, const e2e_sim_t &sim);
// Closes the link; the core is left without a transport.
void e2e_link_detach();
// Runs main-loop steps (wake-up wait, core timers, sync step) until done() holds or
// timeout_ms have passed; whether done() held.
bool e2e_run_until(const std::function<bool()> &done, uint32_t timeout_ms);
// While on, e2e_run_until asks for the keep-alive value once a second, as the link watchdog of the
// program does, so that a link that carries only writes for a while still counts as up. Off at
// every attach.
void e2e_keep_alive(bool on);
// Nothing is pending in the core: no read, write or follow-up, its read and write edges seen.
bool e2e_core_idle();
// Nothing is pending in the core (its read and write edges seen too) and nothing is on its way
// between the two ends: every frame the core sent was taken or dropped by the simulator, and
// every byte the simulator sent was taken by the core, and no push of the simulator waits for
// its echo. Holds for lost, delayed and duplicated frames (not for corrupted ones).
bool e2e_link_quiet(e2e_sim_t &sim);

// What a second program shares with the process that started it, in memory both map.
struct e2e_second_shared_t {
    std::atomic<int> done;          // set by the starter: the second program ends
    std::atomic<int> idle;          // its writes made and nothing pending in its core
    std::atomic<long long> frames_sent;
    std::atomic<long long> write_frames;
    std::atomic<long long> bytes_received;
    uint16_t values[PARAM_COUNT];   // its store, copied on every pass
};

// A second program on the same simulator, as a second screen on one mixer: a child process with
// a core of its own, attached over UDP, that first reads the keep-alive word (so the simulator
// hears from it), then makes its writes ten a pass and runs its main loop until told to end.
struct e2e_second_program_t {
    pid_t pid = -1;
    e2e_second_shared_t *shared = nullptr;

    e2e_second_program_t() = default;
    e2e_second_program_t(const e2e_second_program_t &) = delete;
    e2e_second_program_t &operator=(const e2e_second_program_t &) = delete;
    // Ends the program if it still runs.
    ~e2e_second_program_t();
    // Starts it (before this process attaches its own link); false when it could not be.
    bool start(const e2e_sim_t &sim, const std::vector<e2e_write_t> &writes);
    // Its store as it last copied it.
    std::vector<uint16_t> store() const;
    // Tells it to end and waits for it: whether it attached and ended well.
    bool stop();
};
// e2e_link_quiet with a second program on the simulator: both cores idle, every frame either sent
// taken or dropped by the simulator, every byte it sent taken by one of them, and the second
// program's counts stood still while the simulator was asked.
bool e2e_link_quiet(e2e_sim_t &sim, const e2e_second_program_t &second);

// The ids, level meters left out, whose value in the store (PARAM_COUNT values) differs from the
// mixer's; {0xFFFF} when the mixer's values could not be read.
std::vector<uint16_t> e2e_unlike(const std::vector<uint16_t> &mixer, const uint16_t *store);

// Parameters a page may write: channel, effect-return, bus and DCA words, meters left out.
std::vector<uint16_t> e2e_writable_ids();
// Of those, the ones a write changes alone, as the stereo links stand now: no link and no
// fixed stereo partner mirrors them, so each write is stored, sent and shown for the id itself.
std::vector<uint16_t> e2e_plain_ids();
// count ids spread evenly over the plain ones.
std::vector<uint16_t> e2e_spread_ids(int32_t count);
// Writes each id twice, first then second, as a user changing a value again at once: the two
// values leave in two frames one send run apart, and the next id's first value leaves with
// this id's second. Whether both values of every id were sent within timeout_ms.
bool e2e_write_each_twice(const std::vector<uint16_t> &ids, uint16_t first, uint16_t second, uint32_t timeout_ms);
// count writes of random writable ids with random 14-bit values, the same for the same seed.
std::vector<e2e_write_t> e2e_random_writes(uint32_t seed, int32_t count);
// The same over the given ids.
std::vector<e2e_write_t> e2e_random_writes(uint32_t seed, int32_t count, const std::vector<uint16_t> &ids);
