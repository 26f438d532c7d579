// The mixer simulator's other links and its command line: a TCP client at a time, the serial
// line over a pseudo-terminal with the heartbeat poll, identity requests sent to a broadcast
// address, the frame trace, and option errors.
#include <gtest/gtest.h>

#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

const bytes_t READ_ZERO = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};
const bytes_t IDENTITY_REQUEST = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};

bool is_read_reply_of_zero(const std::optional<bytes_t> &f)
{
    return f && f->size() == 9 && frame_check(f->data(), 9) && (*f)[2] == MSG_PARAM_READ && (*f)[3] == 0 && (*f)[4] == 0;
}

TEST(sim_tcp, AnswersReadsAndTakesTheNextClientAfterOneLeaves)
{
    sim_process_t sim;
    ASSERT_TRUE(sim.start({"--tcp", "0"}));
    ASSERT_NE(sim.tcp_port, 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        stream_client_t c;
        ASSERT_TRUE(c.connect_tcp(sim.tcp_port));
        bytes_t two = READ_ZERO;
        two.insert(two.end(), IDENTITY_REQUEST.begin(), IDENTITY_REQUEST.end());
        ASSERT_TRUE(c.send(two));
        EXPECT_TRUE(is_read_reply_of_zero(c.recv()));
        EXPECT_EQ(frame_type(c.recv().value_or(bytes_t{})), MSG_DEVICE_INFO);
        ASSERT_EQ(sim.command("set 7 42"), "ok");
        EXPECT_EQ(c.recv(), make_frame(MSG_PARAM_PUSH, words({7, 42})));
    }
}

TEST(sim_pty, AnswersReadsOnTheLineAndCountsHeartbeatAnswers)
{
    sim_process_t sim;
    ASSERT_TRUE(sim.start({"--pty", "--heartbeat", "50"}));
    ASSERT_FALSE(sim.pty_path.empty());
    stream_client_t line;
    ASSERT_TRUE(line.open_line(sim.pty_path));

    auto poll_frame = line.recv_type(MSG_PARAM_READ);
    ASSERT_TRUE(poll_frame.has_value());
    EXPECT_EQ(*poll_frame, bytes_t(LINK_HEARTBEAT.begin(), LINK_HEARTBEAT.end()));
    bytes_t answer(MSG_HEARTBEAT_REPLY.begin(), MSG_HEARTBEAT_REPLY.end());
    ASSERT_TRUE(line.send(answer));

    // The read goes after the heartbeat answer on the same line, so its reply proves both arrived.
    ASSERT_TRUE(line.send(READ_ZERO));
    std::optional<bytes_t> reply;
    while ((reply = line.recv_type(MSG_PARAM_READ)) && reply->size() == LINK_HEARTBEAT.size()) {
    }
    EXPECT_TRUE(is_read_reply_of_zero(reply));
    EXPECT_GE(stat_of(sim.command("stats"), "heartbeats_answered"), 1);
}

TEST(sim_udp, AnswersIdentityRequestsSentToTheBroadcastAddress)
{
    sim_process_t sim;
    ASSERT_TRUE(sim.start({"--udp", "0", "--bind", "0.0.0.0"}));
    udp_client_t client;
    ASSERT_TRUE(client.send_to(IDENTITY_REQUEST, sim.udp_port, "127.255.255.255"));
    auto r = client.recv();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(frame_type(*r), MSG_DEVICE_INFO);
}

TEST(sim_console, VerboseTracesEachFrameReceived)
{
    sim_process_t sim;
    ASSERT_TRUE(sim.start({"--udp", "0", "--bind", "127.0.0.1", "--verbose"}));
    udp_client_t client;
    ASSERT_TRUE(client.send_to(READ_ZERO, sim.udp_port));
    ASSERT_TRUE(client.recv().has_value());
    auto l = sim.line();
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->rfind("R: 800506000013C5 ts: ", 0), 0u) << *l;
    l = sim.line();
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->rfind("S: 800706", 0), 0u) << *l;
}

TEST(sim_console, BadOptionsAndCommandsAreRefused)
{
    std::string out;
    EXPECT_EQ(run_sim({"--frobnicate"}, out), 1);
    EXPECT_EQ(run_sim({"--drop", "150"}, out), 1);
    EXPECT_EQ(run_sim({"--model", "0xE001"}, out), 1);
    EXPECT_EQ(run_sim({"--help"}, out), 0);
    EXPECT_NE(out.find("usage: mixer-sim"), std::string::npos);

    sim_process_t sim;
    ASSERT_TRUE(sim.start({"--udp", "0", "--bind", "127.0.0.1"}));
    EXPECT_EQ(sim.command("set 3413 1"), "error: bad command 'set' (try help)");
    EXPECT_EQ(sim.command("kv NOPE=1"), "error: unknown setting NOPE=1");
    EXPECT_EQ(sim.command("quit"), "ok");
    EXPECT_EQ(sim.wait_exit(), 0);
}

} // namespace
} // namespace simtest
