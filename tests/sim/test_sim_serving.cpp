// How the simulator serves its programs as a mixer does: a push waiting for its echo is replaced
// by a newer value and cleared by one echo, a program that went away is served no more, the front
// panel belongs to one program, and reads of late ids are answered that much later.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <memory>

#include "app/model/preset.h"
#include "app/protocol/frame.h"
#include "app/protocol/util.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

using steady = std::chrono::steady_clock;

// The heartbeat: the start-up probe's frame, also the tests' way to become a served program.
const bytes_t READ_ZERO = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};
// A program's own read: it makes the sender the panel's when no program has it yet.
const bytes_t READ_ONE = make_frame(MSG_PARAM_READ, words({1}));

bytes_t push_of(uint16_t id, uint16_t value)
{
    return make_frame(MSG_PARAM_PUSH, words({id, value}));
}

bool is_read_reply_of_zero(const std::optional<bytes_t> &f)
{
    return f && frame_type(*f) == MSG_PARAM_READ && frame_pairs(*f) == std::vector<frame_pair_t>{{0, 0}};
}

long long ms_since(steady::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - t0).count();
}

// The simulator counts time in whole milliseconds of its tick: an answer held MS leaves when the
// tick has moved on MS from the read's arrival, which is less than a millisecond short of MS.
constexpr long long TICK_MS = 1;

// Asks for the counters until one of them has the value; false when it has not within the limit.
bool stat_reaches(sim_process_t &sim, const std::string &name, long long value, int limit_ms = WAIT_MS)
{
    const auto deadline = steady::now() + std::chrono::milliseconds(limit_ms);
    while (stat_of(sim.command("stats"), name) != value)
        if (steady::now() >= deadline)
            return false;
    return true;
}

// The frames the simulator sent a UDP client before the answer to a heartbeat sent now; nothing
// more is on its way to the client from before.
std::vector<bytes_t> frames_before_sync(udp_client_t &c, uint16_t port)
{
    std::vector<bytes_t> before;
    EXPECT_TRUE(c.send_to(READ_ZERO, port));
    for (std::optional<bytes_t> f = c.recv(); f; f = c.recv()) {
        if (is_read_reply_of_zero(f))
            return before;
        before.push_back(*f);
    }
    ADD_FAILURE() << "no answer to the heartbeat";
    return before;
}

// The next frame of a type a UDP client receives; frames of other types are skipped.
std::optional<bytes_t> recv_type(udp_client_t &c, uint8_t type)
{
    for (std::optional<bytes_t> f = c.recv(); f; f = c.recv())
        if (frame_type(*f) == type)
            return f;
    return std::nullopt;
}

// Ends a TCP client's sending and waits until the simulator has closed its side: it has taken
// the client's going.
bool leave_tcp(stream_client_t &c)
{
    if (shutdown(c.fd, SHUT_WR) != 0)
        return false;
    pollfd p{c.fd, POLLIN, 0};
    std::array<uint8_t, 512> buf{};
    while (poll(&p, 1, WAIT_MS) == 1) {
        if (read(c.fd, buf.data(), buf.size()) <= 0)
            return true;
    }
    return false;
}

using sim_serving = udp_sim_test;

// A mixer never sends a value again that a newer one replaced: a newer push of the id, the
// program's own write of it, or a change it makes without a push (a scene call).
TEST_F(sim_serving, AWaitingPushIsReplacedWhenItsIdChangesAgain)
{
    start();
    ASSERT_EQ(read_values({0}).size(), 1u);
    ASSERT_EQ(sim.command("set 8 1"), "ok");
    ASSERT_EQ(sim.command("set 8 2"), "ok");
    EXPECT_EQ(client.recv(), push_of(8, 1));
    EXPECT_EQ(client.recv(), push_of(8, 2));
    EXPECT_EQ(stat_of(stats(), "pushes_pending"), 1);
    EXPECT_EQ(client.recv(), push_of(8, 2)) << "the first push sent again is the newest value";

    // The program writes the id itself: the answer carries the newer value, no push is owed.
    ASSERT_TRUE(client.send_to(make_frame(MSG_PARAM_WRITE, words({8, 5})), sim.udp_port));
    EXPECT_EQ(recv_type(client, MSG_PARAM_WRITE), make_frame(MSG_PARAM_WRITE, words({8, 5})));
    EXPECT_EQ(stat_of(stats(), "pushes_pending"), 0);
}

TEST_F(sim_serving, APushIsNotSentAgainWithAValueTheMixerNoLongerHolds)
{
    start();
    ASSERT_EQ(read_values({0}).size(), 1u);
    std::array<uint16_t, PARAM_COUNT> defaults{};
    preset_build_defaults(defaults.data(), PARAM_COUNT);
    const auto changed = static_cast<uint16_t>(defaults[8] + 1);
    ASSERT_EQ(sim.command("set 8 " + std::to_string(changed)), "ok");
    EXPECT_EQ(client.recv(), push_of(8, changed));
    // Scene 1 holds the factory values: calling it takes id 8 back, and no push says so.
    ASSERT_TRUE(client.send_to(make_frame(MSG_SCENE_CALL, {1}), sim.udp_port));
    EXPECT_EQ(recv_type(client, MSG_SCENE_CALL), make_frame(MSG_SCENE_CALL, {1}));
    ASSERT_TRUE(stat_reaches(sim, "pushes_pending", 0));
    for (const bytes_t &f : frames_before_sync(client, sim.udp_port))
        EXPECT_NE(f, push_of(8, changed)) << "a value replaced by the scene was sent again";
}

// The echo of an earlier "1" comes late, after the value went to 0 and back to 1: the 0 is never
// sent again, and one echo clears one waiting push.
TEST_F(sim_serving, ALateEchoOfAnEarlierValueLeavesNoReplacedValueToSendAgain)
{
    start();
    ASSERT_EQ(read_values({0}).size(), 1u);
    for (const char *cmd : {"set 8 1", "set 8 0", "set 8 1"})
        ASSERT_EQ(sim.command(cmd), "ok");
    EXPECT_EQ(client.recv(), push_of(8, 1));
    EXPECT_EQ(client.recv(), push_of(8, 0));
    EXPECT_EQ(client.recv(), push_of(8, 1));
    ASSERT_TRUE(client.send_to(push_of(8, 1), sim.udp_port));
    for (const bytes_t &f : frames_before_sync(client, sim.udp_port))
        EXPECT_NE(f, push_of(8, 0));
    EXPECT_EQ(stat_of(stats(), "pushes_pending"), 0);
    const std::string st = stats();
    EXPECT_EQ(stat_of(st, "echoes_received"), 1);
}

// The program's start-up probe for a local engine sends a heartbeat from a socket it closes at
// once. Its port then reports closed, and it is served no more: a burst of changes goes to the
// program that stayed, and no push waits for the probe.
TEST_F(sim_serving, AProgramThatWentAwayIsServedNoMore)
{
    constexpr int CHANGES = 20;
    start();
    {
        udp_client_t probe;
        ASSERT_TRUE(probe.send_to(READ_ZERO, sim.udp_port));
        ASSERT_TRUE(is_read_reply_of_zero(probe.recv()));
    }
    ASSERT_EQ(read_values({0}).size(), 1u);
    long long received = 0;  // by the program that stayed, copies sent again included
    for (int i = 0; i < CHANGES; ++i) {
        ASSERT_EQ(sim.command("set " + std::to_string(100 + i) + " 7"), "ok");
        const std::optional<bytes_t> push = recv_type(client, MSG_PARAM_PUSH);
        ASSERT_TRUE(push.has_value());
        ++received;
        ASSERT_TRUE(client.send_to(*push, sim.udp_port));
    }
    ASSERT_TRUE(stat_reaches(sim, "pushes_pending", 0));
    received += static_cast<long long>(frames_before_sync(client, sim.udp_port).size());
    const std::string st = stats();
    // Sent to the probe: all but the answers to the three heartbeats and what the program got.
    // Its closed port is learnt from the first push (the next at most, when the network's report
    // comes late), and nothing is sent to it again.
    EXPECT_LE(stat_of(st, "tx_frames") - 3 - received, 2);
    EXPECT_LE(stat_of(st, "pushes_sent"), CHANGES + 2);
}

// The panel belongs to the first program still there that sent more than identity requests and
// heartbeats; once it goes, to the next.
TEST(sim_panel_owner, PanelEventsGoToTheFirstProgramThatSpokeUntilItGoes)
{
    const bytes_t first_move = make_frame(MSG_SURFACE_EVENT, words({2, 100}));
    const bytes_t second_move = make_frame(MSG_SURFACE_EVENT, words({2, 200}));
    {
        SCOPED_TRACE("udp");
        sim_process_t sim;
        ASSERT_TRUE(sim.start({"--udp", "0", "--bind", "127.0.0.1"}));
        udp_client_t heartbeats_only;
        auto a = std::make_unique<udp_client_t>();
        udp_client_t b;
        ASSERT_TRUE(heartbeats_only.send_to(READ_ZERO, sim.udp_port));
        ASSERT_TRUE(is_read_reply_of_zero(heartbeats_only.recv()));
        for (udp_client_t *c : {a.get(), &b}) {
            ASSERT_TRUE(c->send_to(READ_ONE, sim.udp_port));
            ASSERT_TRUE(c->recv().has_value());
        }
        ASSERT_EQ(sim.command("fader 0 100"), "ok");
        EXPECT_EQ(a->recv(), first_move);
        EXPECT_EQ(frames_before_sync(b, sim.udp_port), std::vector<bytes_t>{});
        EXPECT_EQ(frames_before_sync(heartbeats_only, sim.udp_port), std::vector<bytes_t>{});

        // a goes; the push that reaches its closed port tells the simulator so.
        a.reset();
        ASSERT_EQ(sim.command("set 8 5"), "ok");
        for (udp_client_t *c : {&b, &heartbeats_only}) {
            EXPECT_EQ(c->recv(), push_of(8, 5));
            ASSERT_TRUE(c->send_to(push_of(8, 5), sim.udp_port));
        }
        ASSERT_TRUE(stat_reaches(sim, "pushes_pending", 0));
        ASSERT_EQ(sim.command("fader 0 200"), "ok");
        EXPECT_EQ(b.recv(), second_move);
        EXPECT_EQ(frames_before_sync(heartbeats_only, sim.udp_port), std::vector<bytes_t>{});
    }
    {
        SCOPED_TRACE("tcp");
        sim_process_t sim;
        ASSERT_TRUE(sim.start({"--tcp", "0"}));
        stream_client_t a;
        stream_client_t b;
        for (stream_client_t *c : {&a, &b}) {
            ASSERT_TRUE(c->connect_tcp(sim.tcp_port));
            ASSERT_TRUE(c->send(READ_ONE));
            ASSERT_TRUE(c->recv().has_value());
        }
        ASSERT_EQ(sim.command("fader 0 100"), "ok");
        EXPECT_EQ(a.recv(), first_move);
        ASSERT_TRUE(b.send(READ_ZERO));
        EXPECT_TRUE(is_read_reply_of_zero(b.recv())) << "b had a panel event first";
        ASSERT_TRUE(leave_tcp(a));
        ASSERT_EQ(sim.command("fader 0 200"), "ok");
        EXPECT_EQ(b.recv(), second_move);
    }
}

// A read of late ids and others: the others are answered at once, each late group that much
// after the read arrived, with the value the mixer holds when the answer leaves.
TEST_F(sim_serving, LateIdsAreAnsweredThatMuchLaterAndTheOthersAtOnce)
{
    start();
    ASSERT_EQ(sim.command("late 100-101 300"), "ok");
    ASSERT_EQ(sim.command("late 102 100"), "ok");
    const steady::time_point sent = steady::now();
    ASSERT_TRUE(client.send_to(make_frame(MSG_PARAM_READ, words({5, 100, 6, 101, 102})), sim.udp_port));
    const std::optional<bytes_t> now = client.recv();
    ASSERT_TRUE(now.has_value());
    const std::vector<uint16_t> at_once = {5, 6};
    std::vector<uint16_t> ids;
    for (const frame_pair_t &p : frame_pairs(*now))
        ids.push_back(p.id);
    EXPECT_EQ(ids, at_once);
    EXPECT_EQ(stat_of(stats(), "late_held"), 2);
    ASSERT_EQ(sim.command("set 100 77"), "ok");
    EXPECT_EQ(client.recv(), push_of(100, 77));
    ASSERT_TRUE(client.send_to(push_of(100, 77), sim.udp_port));

    std::optional<bytes_t> later = recv_type(client, MSG_PARAM_READ);
    ASSERT_TRUE(later.has_value());
    EXPECT_GE(ms_since(sent), 100 - TICK_MS);
    ASSERT_EQ(frame_pairs(*later).size(), 1u);
    EXPECT_EQ(frame_pairs(*later)[0].id, 102);
    later = recv_type(client, MSG_PARAM_READ);
    ASSERT_TRUE(later.has_value());
    EXPECT_GE(ms_since(sent), 300 - TICK_MS);
    const std::vector<frame_pair_t> pairs = frame_pairs(*later);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], (frame_pair_t{100, 77}));
    EXPECT_EQ(pairs[1].id, 101);
    std::string st = stats();
    EXPECT_EQ(stat_of(st, "late_held"), 0);
    EXPECT_EQ(stat_of(st, "reads_answered"), 3);

    ASSERT_EQ(sim.command("late off"), "ok");
    EXPECT_EQ(read_values({100}), (std::vector<uint16_t>{77}));
    EXPECT_EQ(stat_of(stats(), "late_held"), 0);
}

// Thousands of late answers wait at once and leave in the order of their reads, none early; the
// answers held for a client that goes are dropped.
TEST(sim_late, ThousandsWaitAtOnceAndLeaveInOrder)
{
    constexpr uint16_t READS = 2000;
    constexpr long long HOLD_MS = 1000;
    sim_process_t sim;
    ASSERT_TRUE(sim.start({"--tcp", "0"}));
    ASSERT_EQ(sim.command("late 0-" + std::to_string(READS - 1) + " " + std::to_string(HOLD_MS)), "ok");
    stream_client_t c;
    ASSERT_TRUE(c.connect_tcp(sim.tcp_port));
    bytes_t reads;
    for (uint16_t id = 0; id < READS; ++id) {
        const bytes_t f = make_frame(MSG_PARAM_READ, words({id}));
        reads.insert(reads.end(), f.begin(), f.end());
    }
    const steady::time_point sent = steady::now();
    ASSERT_TRUE(c.send(reads));
    ASSERT_TRUE(stat_reaches(sim, "late_held", READS, static_cast<int>(HOLD_MS * 9 / 10)));
    for (uint16_t id = 0; id < READS; ++id) {
        const std::optional<bytes_t> answer = c.recv(static_cast<int>(HOLD_MS) + WAIT_MS);
        ASSERT_TRUE(answer.has_value()) << id;
        if (id == 0) {
            EXPECT_GE(ms_since(sent), HOLD_MS - TICK_MS);
        }
        ASSERT_EQ(frame_pairs(*answer).size(), 1u);
        ASSERT_EQ(frame_pairs(*answer)[0].id, id);
    }
    EXPECT_EQ(stat_of(sim.command("stats"), "late_held"), 0);

    ASSERT_TRUE(c.send(make_frame(MSG_PARAM_READ, words({5}))));
    ASSERT_TRUE(stat_reaches(sim, "late_held", 1));
    ASSERT_TRUE(leave_tcp(c));
    EXPECT_EQ(stat_of(sim.command("stats"), "late_held"), 0);
}

struct refusal_case_t {
    std::string command;
    std::string answer;
};

// Every command that refuses an argument names it and says why, in one line.
TEST(sim_console, EveryRefusalNamesTheArgumentAndWhy)
{
    sim_process_t sim;
    ASSERT_TRUE(sim.start({"--udp", "0", "--bind", "127.0.0.1"}));
    const std::vector<refusal_case_t> cases = {
        {"set 99999 1", "error: bad id '99999' (ids are 0-3412)"},
        {"set 5 70000", "error: bad value '70000' (values are 0-65535)"},
        {"set 5", "error: set takes ID VALUE"},
        {"get x", "error: bad id 'x' (ids are 0-3412)"},
        {"push 1 3413", "error: bad id '3413' (ids are 0-3412)"},
        {"limit 5 -1", "error: bad value '-1' (values are 0-65535)"},
        {"ignore 5-3", "error: bad range '5-3' (FIRST or FIRST-LAST, ids are 0-3412, FIRST not above LAST)"},
        {"late 5-9", "error: late takes FIRST[-LAST] MS or off"},
        {"late 5 soon", "error: bad time 'soon' (milliseconds 0-600000, 0 answers at once)"},
        {"late 4000 10", "error: bad range '4000' (FIRST or FIRST-LAST, ids are 0-3412, FIRST not above LAST)"},
        {"event 65536 1", "error: bad id '65536' (panel event ids are 0-65535)"},
        {"kv DEVNAME", "error: bad setting 'DEVNAME' (KEY=VALUE)"},
        {"pace 0", "error: bad pace '0' (BYTES 1-4096, optionally :MS 0-1000, or off)"},
        {"silent maybe", "error: bad value 'maybe' (on or off)"},
        {"dup 5 sideways", "error: bad direction 'sideways' (in or out)"},
        {"model 0xE001", "error: bad model '0xE001' (CODE:TYPE, CODE 0-0xFFFF, TYPE 0-0xFF)"},
        {"key 32768", "error: bad key '32768' (keys are 0-32767)"},
        {"key 3 short", "error: bad press 'short' (long, or nothing for a short press)"},
        {"fader 32 100", "error: bad fader '32' (faders count from 0: 0-31)"},
        {"fader 0 65536", "error: bad value '65536' (values are 0-65535)"},
        {"encoder 0 x", "error: bad step 'x' (steps are -32768-32767)"},
        {"media bt maybe", "error: bad media setting 'maybe' (disk in|out, usbaudio on|off, bt on|off, rec on|off or drop-next)"},
        {"media tape on", "error: bad media argument 'tape' (disk in|out, usbaudio on|off, bt on|off, rec on|off or drop-next)"},
        {"stats now", "error: stats takes no arguments"},
    };
    for (const refusal_case_t &c : cases)
        EXPECT_EQ(sim.command(c.command), c.answer) << c.command;
    const std::string help = sim.command("help");
    EXPECT_NE(help.find("fader F V (F from 0)"), std::string::npos) << help;
    EXPECT_NE(help.find("late FIRST[-LAST] MS|off"), std::string::npos) << help;
}

} // namespace
} // namespace simtest
