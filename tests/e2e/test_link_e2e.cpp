// End-to-end tests of the device link: the program's core as the client of the mixer simulator
// over UDP on loopback, TCP on loopback and a pseudo-terminal serial line. Full reads, channel
// names, pushed changes, a burst of pushes, many writes and the link watchdog against a peer that
// falls silent.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/protocol/link_events.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/reply.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/sync.h"
#include "app/watchdog.h"
#include "platform/linux/posix/plat.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/core_reset.h"

// Test names and messages show the transport by name.
static const char *e2e_mode_name(link_mode_t mode)
{
    switch (mode) {
    case LINK_MODE_TCP:
        return "tcp";
    case LINK_MODE_SERIAL:
        return "serial_pty";
    default:
        return "udp";
    }
}

static void PrintTo(link_mode_t mode, std::ostream *os)
{
    *os << e2e_mode_name(mode);
}

namespace {

// Upper bound for anything the link is expected to finish.
constexpr uint32_t E2E_WAIT_MS = 20000;
// A value no parameter holds at start: a value still equal to it never arrived.
constexpr uint16_t E2E_NOT_READ = 0xDEAD;

struct e2e_pair_t {
    uint16_t id;
    uint16_t value;
};

// Values set in the simulator before a full read: the first and last ids, a meter and words
// spread over the table (the lock state and the current scene are left alone).
constexpr std::array<e2e_pair_t, 6> E2E_SET_BEFORE_READ = {{
    {0, 0x1234},
    {20, 0x0042},
    {59, 0x2ABC},
    {1500, 0x0001},
    {3000, 0x3FFF},
    {PARAM_ID_LAST, 0x1357},
}};

// Changes the simulator pushes after the read.
constexpr std::array<e2e_pair_t, 3> E2E_PUSHED = {{
    {100, 0x0123},
    {2000, 0x3210},
    {PARAM_ID_LAST, 0x0042},
}};

// A channel name written before the read and read back at its end.
constexpr int32_t E2E_NAME_INDEX = 5;
constexpr const char *E2E_NAME = "Kick In";

// What the user interface hooks saw.
std::vector<e2e_pair_t> e2e_pushed_seen;
std::string e2e_device_name;
struct e2e_edge_t {
    uint8_t online;
    uint32_t tick;
};
std::vector<e2e_edge_t> e2e_edges;

void e2e_hook_param_changed(uint16_t id, uint16_t value, uint8_t pushed)
{
    if (pushed)
        e2e_pushed_seen.push_back({id, value});
}

void e2e_hook_device_name(const char *name)
{
    e2e_device_name = name;
}

void e2e_hook_link_state(uint8_t online)
{
    e2e_edges.push_back({online, plat_tick_ms()});
}

// The first parameter whose stored value differs from the simulator's, or -1.
int32_t e2e_first_mismatch(const std::vector<uint16_t> &sim_values)
{
    for (int32_t id = 0; id < PARAM_COUNT; ++id)
        if (param_values[static_cast<size_t>(id)] != sim_values[static_cast<size_t>(id)])
            return id;
    return -1;
}

std::string e2e_set(uint16_t id, uint16_t value)
{
    return "set " + std::to_string(id) + " " + std::to_string(value);
}

struct link_e2e_test : ::testing::Test {
    e2e_sim_t sim;

    void start(link_mode_t mode, const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args = e2e_sim_link_args(mode);
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim.start(args));
        ASSERT_TRUE(e2e_link_attach(mode, sim));
        const model_events_t events{.param_changed = e2e_hook_param_changed};
        model_events_install(&events);
        const mixer_reports_t reports{.device_name = e2e_hook_device_name};
        mixer_reports_install(&reports);
        const link_events_t link{.state_changed = e2e_hook_link_state};
        link_events_install(&link);
        e2e_pushed_seen.clear();
        e2e_device_name.clear();
        e2e_edges.clear();
    }

    // The store must equal the simulator's whole table.
    void expect_store_equals_simulator()
    {
        const std::vector<uint16_t> sim_values = sim.values();
        ASSERT_EQ(sim_values.size(), static_cast<size_t>(PARAM_COUNT));
        const int32_t id = e2e_first_mismatch(sim_values);
        EXPECT_EQ(id, -1) << "parameter " << id << ": stored " << param_values[static_cast<size_t>(id)]
                          << ", simulator " << sim_values[static_cast<size_t>(id)];
    }

    void TearDown() override
    {
        e2e_link_detach();
        core_reset();
    }
};

struct transport_e2e_test : link_e2e_test, ::testing::WithParamInterface<link_mode_t> {};

TEST_P(transport_e2e_test, full_read_equals_simulator_and_pushed_changes_reach_store_and_are_echoed)
{
    start(GetParam());
    for (const e2e_pair_t &p : E2E_SET_BEFORE_READ)
        ASSERT_EQ(sim.command(e2e_set(p.id, p.value)), "ok");

    // A channel name goes out first; the local copy is then forgotten so that only the
    // read at the end of the full read can bring it back.
    names_chan_set(E2E_NAME_INDEX, E2E_NAME);
    ASSERT_TRUE(e2e_run_until([] { return !names_chan_write_any; }, E2E_WAIT_MS));
    names_chan_store(E2E_NAME_INDEX, "", 0);

    param_values.fill(E2E_NOT_READ);
    sync_request_all_values();
    ASSERT_TRUE(e2e_run_until([] { return reply_state().read_done == 1; }, E2E_WAIT_MS))
        << "no \"read finished!\"";
    expect_store_equals_simulator();
    for (const e2e_pair_t &p : E2E_SET_BEFORE_READ)
        EXPECT_EQ(param_get(p.id), p.value) << "parameter " << p.id;

    // The end of the read asks for the device name (the simulator's "unnamed" is shown as the
    // product name) and for every channel name.
    ASSERT_TRUE(e2e_run_until([] { return !e2e_device_name.empty() && !names_chan_read_any; }, E2E_WAIT_MS));
    EXPECT_EQ(e2e_device_name, REPLY_PRODUCT_NAME);
    EXPECT_STREQ(names_chan_get(E2E_NAME_INDEX), E2E_NAME);

    // Over a stream the simulator also pushed the values set before the read; only the
    // pushes from here on count.
    e2e_pushed_seen.clear();
    const long long echoes_before = sim.stat("echoes_received");
    for (const e2e_pair_t &p : E2E_PUSHED)
        ASSERT_EQ(sim.command(e2e_set(p.id, p.value)), "ok");
    ASSERT_TRUE(e2e_run_until([] { return e2e_pushed_seen.size() >= E2E_PUSHED.size(); }, E2E_WAIT_MS));
    for (size_t i = 0; i < E2E_PUSHED.size(); ++i) {
        EXPECT_EQ(param_get(E2E_PUSHED[i].id), E2E_PUSHED[i].value);
        EXPECT_EQ(e2e_pushed_seen[i].id, E2E_PUSHED[i].id);
        EXPECT_EQ(e2e_pushed_seen[i].value, E2E_PUSHED[i].value);
    }
    long long echoes = 0;
    EXPECT_TRUE(e2e_run_until(
        [&] {
            echoes = sim.stat("echoes_received");
            return echoes >= echoes_before + static_cast<long long>(E2E_PUSHED.size());
        },
        E2E_WAIT_MS))
        << "echoes seen by the simulator: " << echoes - echoes_before;

    // Over a serial line the engine polls this side, and the poll is answered.
    if (GetParam() == LINK_MODE_SERIAL) {
        EXPECT_TRUE(e2e_run_until([&] { return sim.stat("heartbeats_answered") > 0; }, E2E_WAIT_MS));
    }
}

// A burst of pushes sent back to back, a frame each, as when many values change on the mixer at
// once: the program takes in every byte the mixer put on the line, echoes every push it took, and
// its store ends equal to the mixer. A frame lost on the way in would keep the link from falling
// quiet (its bytes never taken in), as would a lost echo (its push still waiting).
TEST_P(transport_e2e_test, burst_of_pushes_is_stored_and_echoed_in_full)
{
    constexpr int32_t BURST = 2000;
    const std::string burst_ids = "100-2099";  // channel words: no meter, lock or scene id among them
    // The serial engine's polls are left out: only pushes cross the line during the burst.
    start(GetParam(), GetParam() == LINK_MODE_SERIAL ? std::vector<std::string>{"--heartbeat", "0"}
                                                     : std::vector<std::string>{});
    if (GetParam() == LINK_MODE_TCP) {
        ASSERT_TRUE(e2e_run_until([] { return reply_state().read_done == 1; }, E2E_WAIT_MS));
    } else {
        preset_build_defaults(param_values.data(), PARAM_COUNT);
    }
    // A program is served once it has spoken.
    param_request(1);
    ASSERT_TRUE(e2e_run_until([&] { return !sync_read_any && e2e_link_quiet(sim); }, E2E_WAIT_MS));
    const long long echoes_before = sim.stat("echoes_received");
    const long long echoes_sent_before = e2e_traffic.frames_sent_of_type[MSG_PARAM_PUSH];

    ASSERT_EQ(sim.command("burst " + std::to_string(BURST) + " " + burst_ids), "ok");
    ASSERT_TRUE(e2e_run_until([&] { return e2e_link_quiet(sim); }, E2E_WAIT_MS))
        << "bytes taken in " << e2e_traffic.bytes_received << " of " << sim.stat("tx_bytes")
        << ", pushes waiting for their echo " << sim.stat("pushes_pending");
    const long long echoed = sim.stat("echoes_received") - echoes_before;
    // A push whose echo came later than the mixer waits is sent again: no loss, but counted here.
    RecordProperty("pushes_sent_again", static_cast<int>(echoed - BURST));
    EXPECT_GE(echoed, BURST);
    EXPECT_EQ(echoed, e2e_traffic.frames_sent_of_type[MSG_PARAM_PUSH] - echoes_sent_before);
    EXPECT_EQ(e2e_unlike(sim.values(), param_values.data()), std::vector<uint16_t>{});
}

INSTANTIATE_TEST_SUITE_P(transports, transport_e2e_test,
                         ::testing::Values(LINK_MODE_UDP, LINK_MODE_TCP, LINK_MODE_SERIAL),
                         [](const ::testing::TestParamInfo<link_mode_t> &param_info) {
                             return std::string(e2e_mode_name(param_info.param));
                         });

TEST_F(link_e2e_test, thousand_random_writes_all_land_in_simulator_over_udp)
{
    constexpr int32_t WRITES = 1000;
    constexpr int32_t WRITES_PER_PASS = 25;  // as a page dragging faders would make them
    start(LINK_MODE_UDP);
    // The store as the fresh simulator holds it, so the whole tables can be compared after.
    preset_build_defaults(param_values.data(), PARAM_COUNT);

    const std::vector<e2e_write_t> writes = e2e_random_writes(1000, WRITES);
    size_t next = 0;
    ASSERT_TRUE(e2e_run_until(
        [&] {
            for (int32_t i = 0; i < WRITES_PER_PASS && next < writes.size(); ++i, ++next)
                param_set(writes[next].id, writes[next].value);
            return next == writes.size() && !sync_write_any;
        },
        E2E_WAIT_MS))
        << "writes still pending";

    // Every written word, and every word a write was mirrored to, holds the same value on both ends.
    expect_store_equals_simulator();
    EXPECT_GE(sim.stat("writes_applied"), WRITES);
}

TEST_F(link_e2e_test, effect_type_choices_lost_on_the_way_are_sent_again_until_the_mixer_holds_them)
{
    // The effect-type select words of FX1 and FX2, as the effect editor writes them.
    constexpr std::array<e2e_pair_t, 2> choices = {{{3061, 7}, {3062, 12}}};
    start(LINK_MODE_UDP);
    for (const e2e_pair_t &choice : choices) {
        const long long dropped_before = sim.stat("dropped_in");
        ASSERT_EQ(sim.command("drop 100 in"), "ok");
        param_set(choice.id, choice.value);
        // The first frame is lost; the word stays pending.
        ASSERT_TRUE(e2e_run_until([&] { return sim.stat("dropped_in") > dropped_before; }, E2E_WAIT_MS));
        EXPECT_TRUE(sync_bit_test(sync_write_bits, choice.id));
        EXPECT_NE(sim.values()[choice.id], choice.value);

        ASSERT_EQ(sim.command("drop 0 in"), "ok");
        ASSERT_TRUE(e2e_run_until([] { return !sync_write_any; }, E2E_WAIT_MS)) << "never acknowledged";
        EXPECT_EQ(sim.values()[choice.id], choice.value) << "select word " << choice.id;
    }
}

TEST_F(link_e2e_test, silent_peer_takes_link_down_within_limit_and_it_comes_back_when_peer_speaks)
{
    start(LINK_MODE_UDP);
    app_link_watchdog_start();
    ASSERT_TRUE(e2e_run_until([] { return e2e_edges.size() == 1; }, 3000)) << "link never came up";
    EXPECT_EQ(e2e_edges[0].online, 1);
    // The way up re-reads everything one second later.
    ASSERT_TRUE(e2e_run_until([] { return reply_state().read_done == 1; }, E2E_WAIT_MS));

    ASSERT_EQ(sim.command("silent on"), "ok");
    ASSERT_TRUE(e2e_run_until([] { return e2e_edges.size() == 2; }, 10000)) << "link never went down";
    EXPECT_EQ(e2e_edges[1].online, 0);
    EXPECT_EQ(app_link_alive, 0);
    const uint32_t silent_ms = e2e_edges[1].tick - app_link_tick;
    RecordProperty("silent_ms_until_down", static_cast<int>(silent_ms));
    EXPECT_GE(silent_ms, APP_LINK_TIMEOUT_MS);
    EXPECT_LE(silent_ms, APP_LINK_TIMEOUT_MS + APP_LINK_WATCHDOG_PERIOD_MS);

    ASSERT_EQ(sim.command("silent off"), "ok");
    ASSERT_TRUE(e2e_run_until([] { return e2e_edges.size() == 3; }, 3000)) << "link never came back";
    EXPECT_EQ(e2e_edges[2].online, 1);
    // ...and again a full re-read follows.
    bool restarted = false;
    EXPECT_TRUE(e2e_run_until(
        [&] {
            restarted = restarted || reply_state().read_done == 0;
            return restarted && reply_state().read_done == 1;
        },
        E2E_WAIT_MS));
}

} // namespace
