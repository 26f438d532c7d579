// The mixer simulator's other links and its command line: TCP clients, several programs served at
// once as a mixer serves them, the serial line over a pseudo-terminal with the heartbeat poll, a
// serial device at any rate, stream bytes sent in pieces, identity requests sent to a broadcast
// address, the frame trace, a burst of pushes, and option errors.
#include <gtest/gtest.h>

#include <asm/termbits.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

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

// Several programs at once: each write is answered to its writer and reaches the others as a
// change made elsewhere; the simulator's own changes reach every program, its panel events the
// program the panel belongs to.
TEST(sim_clients, AWriteOfOneIsPushedToTheOthersAndChangesReachAll)
{
    const bytes_t write_7 = make_frame(MSG_PARAM_WRITE, words({7, 42}));
    const bytes_t push_7 = make_frame(MSG_PARAM_PUSH, words({7, 42}));
    {
        SCOPED_TRACE("udp");
        sim_process_t sim;
        ASSERT_TRUE(sim.start({"--udp", "0", "--bind", "127.0.0.1"}));
        udp_client_t a;
        udp_client_t b;
        // A program is served once it has spoken.
        for (udp_client_t *c : {&a, &b}) {
            ASSERT_TRUE(c->send_to(READ_ZERO, sim.udp_port));
            EXPECT_TRUE(is_read_reply_of_zero(c->recv()));
        }
        ASSERT_TRUE(a.send_to(write_7, sim.udp_port));
        EXPECT_EQ(a.recv(), write_7);
        EXPECT_EQ(b.recv(), push_7);
        ASSERT_TRUE(b.send_to(push_7, sim.udp_port));  // the echo a program sends back
        EXPECT_FALSE(a.pending());
        ASSERT_EQ(sim.command("set 8 5"), "ok");
        ASSERT_EQ(sim.command("event 1 12"), "ok");
        const bytes_t push_8 = make_frame(MSG_PARAM_PUSH, words({8, 5}));
        for (udp_client_t *c : {&a, &b}) {
            EXPECT_EQ(c->recv(), push_8);
            ASSERT_TRUE(c->send_to(push_8, sim.udp_port));
        }
        // The write made the panel a's; b's next frame is the answer to its read.
        EXPECT_EQ(a.recv(), make_frame(MSG_SURFACE_EVENT, words({1, 12})));
        ASSERT_TRUE(b.send_to(READ_ZERO, sim.udp_port));
        EXPECT_TRUE(is_read_reply_of_zero(b.recv()));
    }
    {
        SCOPED_TRACE("tcp");
        sim_process_t sim;
        ASSERT_TRUE(sim.start({"--tcp", "0"}));
        stream_client_t a;
        stream_client_t b;
        ASSERT_TRUE(a.connect_tcp(sim.tcp_port));
        ASSERT_TRUE(b.connect_tcp(sim.tcp_port));
        for (stream_client_t *c : {&a, &b}) {
            ASSERT_TRUE(c->send(READ_ZERO));
            EXPECT_TRUE(is_read_reply_of_zero(c->recv()));
        }
        ASSERT_TRUE(b.send(write_7));
        EXPECT_EQ(b.recv(), write_7);
        EXPECT_EQ(a.recv(), push_7);
        ASSERT_TRUE(a.send(push_7));
        ASSERT_EQ(sim.command("set 8 5"), "ok");
        for (stream_client_t *c : {&a, &b})
            EXPECT_EQ(c->recv(), make_frame(MSG_PARAM_PUSH, words({8, 5})));
    }
}

// The mixer expects each push back unchanged: one that is not echoed is sent again, a few
// times at most; an echoed one is not.
TEST(sim_clients, PushesAreSentAgainUntilEchoed)
{
    sim_process_t sim;
    ASSERT_TRUE(sim.start({"--udp", "0", "--bind", "127.0.0.1"}));
    udp_client_t c;
    ASSERT_TRUE(c.send_to(READ_ZERO, sim.udp_port));
    ASSERT_TRUE(is_read_reply_of_zero(c.recv()));
    ASSERT_EQ(sim.command("set 8 5"), "ok");
    const bytes_t push = make_frame(MSG_PARAM_PUSH, words({8, 5}));
    int copies = 0;
    while (std::optional<bytes_t> f = c.recv(1000)) {
        EXPECT_EQ(*f, push);
        ++copies;
    }
    EXPECT_EQ(copies, 10);  // the simulator's tries of a push
    EXPECT_EQ(stat_of(sim.command("stats"), "pushes_pending"), 0);
    ASSERT_EQ(sim.command("set 8 6"), "ok");
    const std::optional<bytes_t> second = c.recv();
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(c.send_to(*second, sim.udp_port));
    EXPECT_FALSE(c.recv(500).has_value());
    EXPECT_EQ(stat_of(sim.command("stats"), "pushes_pending"), 0);
}

TEST(sim_clients, IgnoredIdsAreLeftOutOfReadReplies)
{
    sim_process_t sim;
    ASSERT_TRUE(sim.start({"--udp", "0", "--bind", "127.0.0.1"}));
    udp_client_t c;
    ASSERT_EQ(sim.command("ignore 100-102"), "ok");
    ASSERT_EQ(sim.command("ignore 500"), "ok");
    ASSERT_TRUE(c.send_to(make_frame(MSG_PARAM_READ, words({99, 100, 102, 103, 500})), sim.udp_port));
    std::optional<bytes_t> reply = c.recv();
    ASSERT_TRUE(reply.has_value());
    const std::vector<frame_pair_t> pairs = frame_pairs(*reply);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].id, 99);
    EXPECT_EQ(pairs[1].id, 103);
    // A read of ignored ids only is not answered at all.
    ASSERT_TRUE(c.send_to(make_frame(MSG_PARAM_READ, words({101})), sim.udp_port));
    ASSERT_TRUE(c.send_to(READ_ZERO, sim.udp_port));
    EXPECT_TRUE(is_read_reply_of_zero(c.recv()));
    ASSERT_EQ(sim.command("ignore off"), "ok");
    ASSERT_TRUE(c.send_to(make_frame(MSG_PARAM_READ, words({101})), sim.udp_port));
    reply = c.recv();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(frame_pairs(*reply).size(), 1u);
    for (const char *bad : {"ignore", "ignore 5-3", "ignore 4000", "ignore x"})
        EXPECT_EQ(sim.command(bad).rfind("error", 0), 0u) << bad;
}

TEST(sim_clients, PacedStreamBytesArriveInPiecesAndWhole)
{
    sim_process_t sim;
    ASSERT_TRUE(sim.start({"--tcp", "0"}));
    ASSERT_EQ(sim.command("pace 1:20"), "ok");
    stream_client_t c;
    ASSERT_TRUE(c.connect_tcp(sim.tcp_port));
    ASSERT_TRUE(c.send(READ_ZERO));
    // The 9-byte reply leaves a byte every 20 ms: the first bytes come alone.
    pollfd p{c.fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, WAIT_MS), 1);
    std::array<uint8_t, 16> first{};
    const ssize_t n = recv(c.fd, first.data(), first.size(), MSG_PEEK);
    EXPECT_GE(n, 1);
    EXPECT_LT(n, 9);
    EXPECT_TRUE(is_read_reply_of_zero(c.recv()));
    ASSERT_EQ(sim.command("pace off"), "ok");
    for (const char *bad : {"pace 0", "pace 4:x", "pace"})
        EXPECT_EQ(sim.command(bad).rfind("error", 0), 0u) << bad;
}

// A burst changes the ids of its range in turn, one step up each time, and pushes every change in a
// frame of its own, back to back, to every program served.
TEST(sim_clients, BurstPushesEachChangeInAFrameOfItsOwn)
{
    sim_process_t sim;
    ASSERT_TRUE(sim.start({"--udp", "0", "--bind", "127.0.0.1"}));
    udp_client_t c;
    ASSERT_TRUE(c.send_to(READ_ZERO, sim.udp_port));  // served once it has spoken
    ASSERT_TRUE(is_read_reply_of_zero(c.recv()));
    // Each push is echoed as it comes, so that none is sent again.
    auto next_push = [&] {
        std::optional<bytes_t> f = c.recv();
        if (f)
            c.send_to(*f, sim.udp_port);
        return f;
    };
    ASSERT_EQ(sim.command("set 200 7"), "ok");
    ASSERT_EQ(sim.command("set 201 16383"), "ok");
    ASSERT_TRUE(next_push());
    ASSERT_TRUE(next_push());
    ASSERT_EQ(sim.command("burst 5 200-201"), "ok");
    const std::vector<std::vector<uint16_t>> pushed = {{200, 8}, {201, 0}, {200, 9}, {201, 1}, {200, 10}};
    for (const auto &pair : pushed)
        EXPECT_EQ(next_push(), make_frame(MSG_PARAM_PUSH, words(pair)));
    EXPECT_EQ(sim.command("get 200"), "value 200 10");
    // One id alone.
    ASSERT_EQ(sim.command("burst 2 201"), "ok");
    EXPECT_EQ(next_push(), make_frame(MSG_PARAM_PUSH, words({201, 2})));
    EXPECT_EQ(next_push(), make_frame(MSG_PARAM_PUSH, words({201, 3})));
    for (const char *bad : {"burst", "burst 0 1", "burst 5 3-1", "burst 5 4000", "burst x 1", "burst 100001 1"})
        EXPECT_EQ(sim.command(bad).rfind("error", 0), 0u) << bad;
    EXPECT_NE(sim.command("help").find("burst COUNT FIRST[-LAST]"), std::string::npos);
}

// A burst larger than a stream's line holds, while the program reads nothing: what the line cannot
// take waits in the simulator, and every frame arrives whole and in order once the program reads.
TEST(sim_clients, StreamBurstBeyondWhatTheLineHoldsArrivesWhole)
{
    constexpr int BURST = 20000;  // 180000 bytes
    for (const bool pty : {false, true}) {
        SCOPED_TRACE(pty ? "pty" : "tcp");
        sim_process_t sim;
        ASSERT_TRUE(sim.start(pty ? std::vector<std::string>{"--pty", "--heartbeat", "0"}
                                  : std::vector<std::string>{"--tcp", "0"}));
        stream_client_t c;
        if (pty) {
            ASSERT_TRUE(c.open_line(sim.pty_path));
        } else {
            // A small window, so that the line holds little of the burst.
            c.fd = socket(AF_INET, SOCK_STREAM, 0);
            const int small = 4096;
            setsockopt(c.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(sim.tcp_port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(connect(c.fd, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
            ASSERT_TRUE(c.send(READ_ZERO));  // the reply shows the simulator serves the client
            ASSERT_TRUE(is_read_reply_of_zero(c.recv()));
        }
        const std::string before = sim.command("get 100");
        const auto v100 = static_cast<uint16_t>(std::stoul(before.substr(before.rfind(' ') + 1)));
        ASSERT_EQ(sim.command("burst " + std::to_string(BURST) + " 100"), "ok");
        int whole = 0;
        for (int i = 0; i < BURST; ++i) {
            const std::optional<bytes_t> f = c.recv();
            if (f != make_frame(MSG_PARAM_PUSH, words({100, static_cast<uint16_t>((v100 + i + 1) & 0x3FFF)})))
                break;
            ++whole;
        }
        EXPECT_EQ(whole, BURST);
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

// A serial device at the rate asked for, also one without a B-constant such as the program's
// 128000 (a real line's two ends must agree): the test plays the device on a pseudo-terminal
// whose terminal side it gives the simulator, and reads the rate back from that side.
TEST(sim_serial, TalksOnADeviceAtTheRateAskedFor)
{
    for (const int32_t baud : {128000, 115200, 250000}) {
        SCOPED_TRACE(baud);
        stream_client_t device;
        device.fd = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(device.fd, 0);
        ASSERT_EQ(grantpt(device.fd), 0);
        ASSERT_EQ(unlockpt(device.fd), 0);
        std::array<char, 128> line_name{};
        ASSERT_EQ(ptsname_r(device.fd, line_name.data(), line_name.size()), 0);
        sim_process_t sim;
        ASSERT_TRUE(sim.start({"--serial", line_name.data(), "--baud", std::to_string(baud), "--heartbeat", "0"}));

        const int line = open(line_name.data(), O_RDWR | O_NOCTTY);
        ASSERT_GE(line, 0);
        termios2 tio{};
        const int got = ioctl(line, TCGETS2, &tio);
        close(line);
        ASSERT_EQ(got, 0);
        EXPECT_EQ(tio.c_ospeed, static_cast<speed_t>(baud));
        EXPECT_EQ(tio.c_ispeed, static_cast<speed_t>(baud));
        ASSERT_TRUE(device.send(READ_ZERO));
        EXPECT_TRUE(is_read_reply_of_zero(device.recv()));
    }
    std::string out;
    for (const char *bad : {"0", "99999999"})
        EXPECT_EQ(run_sim({"--serial", "/dev/null", "--baud", bad}, out), 1) << bad;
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

// Like a console program, the simulator ends at the end of its input (Ctrl-D, or the end of a
// file or pipe fed to it): the lines before it are answered, the last one even without its line
// end, and it exits with 0.
TEST(sim_console, EndOfInputRunsTheLastLineAndEndsTheSimulator)
{
    for (const char *last : {"get 76", "get 76\n"}) {
        sim_process_t sim;
        ASSERT_TRUE(sim.start({"--udp", "0", "--bind", "127.0.0.1"}));
        ASSERT_TRUE(sim.send(std::string("set 76 800\n") + last));
        sim.end_input();
        EXPECT_EQ(sim.answer_line().value_or("no answer"), "ok") << last;
        EXPECT_EQ(sim.answer_line().value_or("no answer"), "value 76 800") << last;
        EXPECT_EQ(sim.wait_exit(), 0) << last;
    }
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
    EXPECT_EQ(sim.command("set 3413 1"), "error: bad id '3413' (ids are 0-3412)");
    EXPECT_EQ(sim.command("kv NOPE=1"), "error: unknown setting NOPE=1");
    EXPECT_EQ(sim.command("quit"), "ok");
    EXPECT_EQ(sim.wait_exit(), 0);
}

} // namespace
} // namespace simtest
