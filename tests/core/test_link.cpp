// Link transport over real sockets on loopback: the UDP sender filter and receive
// thread, the FIFO drain in passes of what the ring holds, datagrams that wait in the socket
// for room, the TCP connection states with their retry timing on an injected tick, the modes
// without a transport, the traces and the local-engine probes, also the one started ahead of
// the start-up. The test plays the mixer and the local engine.
#include <gtest/gtest.h>

#include <chrono>

#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/base/options.h"
#include "app/base/wake.h"
#include "app/protocol/link.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr int WAIT_MS = 2000;    // upper bound for anything that is expected to happen
constexpr int ABSENT_MS = 100;   // how long to look for something that must not happen
constexpr int FRESH_CONNECT_MS = 500;  // a connect on loopback, well before a SYN retransmission
const bytes heartbeat(LINK_HEARTBEAT.begin(), LINK_HEARTBEAT.end());
const bytes value_reply = {0x80, 0x07, 0x06, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x13};

std::atomic<uint32_t> fake_now{0};
uint32_t fake_tick()
{
    return fake_now.load();
}

bytes pattern(size_t n, uint8_t seed)
{
    bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

bytes ring_bytes(ringbuf_t *ring)
{
    bytes b(static_cast<size_t>(ringbuf_count(ring)));
    ringbuf_read_at(ring, b.data(), static_cast<int32_t>(b.size()), 0);
    return b;
}

// A socket of the test, closed with it.
class test_socket_t {
public:
    explicit test_socket_t(int fd = -1) : fd_(fd) {}
    test_socket_t(test_socket_t &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    test_socket_t &operator=(test_socket_t &&other) noexcept
    {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~test_socket_t() { reset(); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

sockaddr_in address(const char *ip, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

uint32_t ip_of(const char *ip)
{
    return address(ip, 0).sin_addr.s_addr;
}

test_socket_t bound_socket(int type, const char *ip, uint16_t port)
{
    test_socket_t s(socket(AF_INET, type, 0));
    int one = 1;
    if (type == SOCK_STREAM)
        setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = address(ip, port);
    if (bind(s.fd(), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        s.reset();
    return s;
}

uint16_t port_of(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

// A loopback UDP port that nobody holds right now.
uint16_t free_udp_port()
{
    return port_of(bound_socket(SOCK_DGRAM, "127.0.0.1", 0).fd());
}

bool readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

test_socket_t accept_within(int listener, int ms)
{
    return test_socket_t(readable(listener, ms) ? accept(listener, nullptr, nullptr) : -1);
}

// Reads until n bytes came or the wait ran out.
bytes read_stream(int fd, size_t n)
{
    bytes all;
    while (all.size() < n && readable(fd, WAIT_MS)) {
        uint8_t buf[1024];
        ssize_t got = recv(fd, buf, sizeof buf, 0);
        if (got <= 0)
            break;
        all.insert(all.end(), buf, buf + got);
    }
    return all;
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_mode = link_mode;
        saved_udp_port = link_udp_port;
        saved_tcp_port = link_tcp_port;
        saved_probe_port = link_probe_port;
        saved_tx = app_opt_print_tx;
        saved_rx = app_opt_print_rx;
        app_opt_print_tx = 0;
        app_opt_print_rx = 0;
        fake_now = 1000;
        plat_tick_set_source(fake_tick);
        app_wake_sem = plat_sem_create();
        ring = ringbuf_create(1024, 0);
    }

    void TearDown() override
    {
        link_mode = opened_mode;
        link_close();
        link_mode = saved_mode;
        link_target_ip = 0;
        link_udp_port = saved_udp_port;
        link_tcp_port = saved_tcp_port;
        link_probe_port = saved_probe_port;
        app_opt_print_tx = saved_tx;
        app_opt_print_rx = saved_rx;
        plat_tick_set_source(nullptr);
        plat_sem_destroy(app_wake_sem);
        app_wake_sem = nullptr;
    }

    void open_link(link_mode_t mode)
    {
        link_mode = mode;
        opened_mode = mode;
        link_open();
    }

    bool woken(int ms = WAIT_MS) { return plat_sem_wait(app_wake_sem, static_cast<uint32_t>(ms)) == -1; }

    link_mode_t saved_mode = LINK_MODE_UDP;
    link_mode_t opened_mode = LINK_MODE_NONE;
    uint16_t saved_udp_port = 0, saved_tcp_port = 0, saved_probe_port = 0;
    uint8_t saved_tx = 0, saved_rx = 0;
    ringbuf_ptr ring;
};

TEST_F(LinkTest, DrainTracesItsChunkAndTakesNoMoreThanTheRingHolds)
{
    std::array<uint8_t, 1024> storage{};
    fifo_t fifo;
    fifo_init(&fifo, storage.data(), 1024);
    const bytes first = {0x01, 0x02, 0x03, 0xAB, 0x80};
    fifo_write(&fifo, first.data(), 5);
    app_opt_print_rx = 1;
    fake_now = 7;
    testing::internal::CaptureStdout();
    EXPECT_EQ(link_drain_fifo(ring.get(), &fifo), 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "R: 010203AB80 ts: 7\n");
    EXPECT_EQ(ring_bytes(ring.get()), first);
    EXPECT_EQ(link_drain_fifo(ring.get(), &fifo), 0);

    // The rest waits in the FIFO until the ring has room again.
    app_opt_print_rx = 0;
    ringbuf_ptr small = ringbuf_create(8, 0);
    ringbuf_write(small.get(), pattern(5, 1).data(), 5);
    const bytes next = pattern(5, 0xE0);
    fifo_write(&fifo, next.data(), 5);
    EXPECT_EQ(link_drain_fifo(small.get(), &fifo), 3);
    EXPECT_EQ(fifo_count(&fifo), 2);
    EXPECT_EQ(link_drain_fifo(small.get(), &fifo), 0);
    ringbuf_drop(small.get(), 5);
    EXPECT_EQ(link_drain_fifo(small.get(), &fifo), 2);
    EXPECT_EQ(ring_bytes(small.get()), next);
    EXPECT_EQ(fifo_count(&fifo), 0);
}

TEST_F(LinkTest, ModesWithoutTransportNeitherSendNorReceiveButStillTrace)
{
    for (link_mode_t mode : {LINK_MODE_NONE, LINK_MODE_STOPPED}) {
        SCOPED_TRACE(static_cast<int>(mode));
        open_link(mode);
        app_opt_print_tx = 1;
        testing::internal::CaptureStdout();
        link_send(heartbeat.data(), 7);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "S: 800506000013C5 ts: 1000\n");
        EXPECT_EQ(link_poll(ring.get()), 0);
        link_close();
    }
}

// UDP: the test's "mixer" socket stands at the target address; the link's own address
// is learnt from its first datagram.
class LinkUdpTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        mixer = bound_socket(SOCK_DGRAM, "127.0.0.1", 0);
        ASSERT_GE(mixer.fd(), 0);
        link_udp_port = port_of(mixer.fd());
        link_target_ip = ip_of("127.0.0.1");
        open_link(LINK_MODE_UDP);
        link_send(heartbeat.data(), 7);
        ASSERT_TRUE(readable(mixer.fd(), WAIT_MS));
        uint8_t buf[64];
        socklen_t len = sizeof link_addr;
        ssize_t n = recvfrom(mixer.fd(), buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&link_addr), &len);
        ASSERT_EQ(bytes(buf, buf + (n > 0 ? n : 0)), heartbeat);
    }

    void send_to_link(int from, const bytes &data)
    {
        sendto(from, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&link_addr), sizeof link_addr);
    }

    test_socket_t mixer;
    sockaddr_in link_addr{};
};

TEST_F(LinkUdpTest, DatagramFromTheTargetReachesTheRingAndWakesTheLoop)
{
    send_to_link(mixer.fd(), value_reply);
    ASSERT_TRUE(woken());
    EXPECT_EQ(link_poll(ring.get()), 9);
    EXPECT_EQ(ring_bytes(ring.get()), value_reply);
    EXPECT_EQ(link_poll(ring.get()), 0);
}

// The sender is judged by its address alone; a datagram from anywhere else is dropped
// before it wakes anybody. The accepted datagram comes second, so once it has arrived
// the rejected one has been handled.
TEST_F(LinkUdpTest, OnlyTheTargetAddressIsAccepted)
{
    struct sender_case_t {
        const char *target;
        const char *rejected;
        const char *accepted;
    };
    const sender_case_t cases[] = {
        {"127.0.0.1", "127.0.0.2", "127.0.0.1"},
        {"127.0.0.2", "127.0.0.1", "127.0.0.2"},
        {"127.0.0.1", "127.0.0.3", "127.0.0.1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.target) + " <- " + c.rejected);
        link_target_ip = ip_of(c.target);
        test_socket_t bad = bound_socket(SOCK_DGRAM, c.rejected, 0);
        test_socket_t good = bound_socket(SOCK_DGRAM, c.accepted, 0);
        ASSERT_GE(bad.fd(), 0);
        ASSERT_GE(good.fd(), 0);
        send_to_link(bad.fd(), pattern(20, 0x40));
        send_to_link(good.fd(), value_reply);
        ASSERT_TRUE(woken());
        EXPECT_FALSE(woken(0));
        EXPECT_EQ(link_poll(ring.get()), 9);
        EXPECT_EQ(ring_bytes(ring.get()), value_reply);
        ringbuf_clear(ring.get());
    }

    link_target_ip = 0;
    send_to_link(mixer.fd(), value_reply);
    EXPECT_FALSE(woken(ABSENT_MS));
    EXPECT_EQ(link_poll(ring.get()), 0);
}

// Each pass takes what the ring has room for; the parser frees it between passes.
// Another mixer chosen is another stream; the same one chosen again (after the device list took the
// choice away) goes on with its own.
TEST_F(LinkUdpTest, AnotherMixerIsANewStreamAndTheSameOneAgainIsNot)
{
    const uint32_t streams = link_streams();
    struct step_t {
        const char *target;
        uint32_t begun;
    };
    const step_t steps[] = {{"127.0.0.1", 0}, {"0.0.0.0", 0}, {"127.0.0.1", 0}, {"127.0.0.2", 1}, {"127.0.0.1", 2}};
    for (const step_t &step : steps) {
        SCOPED_TRACE(step.target);
        link_target_ip = ip_of(step.target);
        link_poll(ring.get());
        EXPECT_EQ(link_streams(), streams + step.begun);
    }
}

TEST_F(LinkUdpTest, LargeDatagramReachesTheRingWholeOverPassesOfTheRingsRoom)
{
    bytes big = pattern(3000, 3);
    send_to_link(mixer.fd(), big);
    ASSERT_TRUE(woken());
    bytes got;
    std::vector<int32_t> passes;
    for (int32_t n; (n = link_poll(ring.get())) > 0;) {
        passes.push_back(n);
        bytes part = ring_bytes(ring.get());
        got.insert(got.end(), part.begin(), part.end());
        ringbuf_clear(ring.get());
    }
    EXPECT_EQ(passes, (std::vector<int32_t>{1024, 1024, 952}));
    EXPECT_EQ(got, big);
}

// Datagrams of more than the FIFO holds at once, each larger than the receive buffer of old:
// what does not fit waits in the socket, and every datagram reaches the ring whole and in order
// while the main loop drains slowly.
TEST_F(LinkUdpTest, DatagramsBeyondTheFifoWaitInTheSocketAndArriveWhole)
{
    constexpr size_t DATAGRAM = 40000;
    constexpr int COUNT = 5;  // 200000 bytes, the FIFO holds 131071
    bytes sent;
    for (int i = 0; i < COUNT; ++i) {
        const bytes d = pattern(DATAGRAM, static_cast<uint8_t>(i * 31));
        send_to_link(mixer.fd(), d);
        sent.insert(sent.end(), d.begin(), d.end());
    }
    bytes got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS * 5);
    while (got.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
        if (link_poll(ring.get()) == 0) {
            woken(ABSENT_MS);
            continue;
        }
        bytes part = ring_bytes(ring.get());
        got.insert(got.end(), part.begin(), part.end());
        ringbuf_clear(ring.get());
    }
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

// A receive thread that waits for room ends at once when the link closes.
TEST_F(LinkUdpTest, CloseEndsAReceiveThreadThatWaitsForRoom)
{
    for (int i = 0; i < 5; ++i)  // 200000 bytes, the FIFO holds 131071
        send_to_link(mixer.fd(), pattern(40000, static_cast<uint8_t>(i)));
    ASSERT_TRUE(woken());
    link_close();
    EXPECT_FALSE(link_udp_is_running());
    EXPECT_EQ(link_poll(ring.get()), 0);
}

TEST_F(LinkUdpTest, WithoutTargetNothingIsSentButTheSendIsTraced)
{
    link_target_ip = 0;
    app_opt_print_tx = 1;
    fake_now = 4242;
    testing::internal::CaptureStdout();
    link_send(heartbeat.data(), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "S: 800506000013C5 ts: 4242\n");
    EXPECT_FALSE(readable(mixer.fd(), ABSENT_MS));
}

TEST_F(LinkUdpTest, StoppedModeLeavesTheTransportUnused)
{
    send_to_link(mixer.fd(), value_reply);
    ASSERT_TRUE(woken());
    link_mode = LINK_MODE_STOPPED;
    EXPECT_EQ(link_poll(ring.get()), 0);
    link_send(heartbeat.data(), 7);
    EXPECT_FALSE(readable(mixer.fd(), ABSENT_MS));
    link_mode = LINK_MODE_UDP;
    EXPECT_EQ(link_poll(ring.get()), 9);
}

// TCP: the test's listener stands for the local engine.
class LinkTcpTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        listen_on(0, 4);
        link_tcp_port = port_of(listener.fd());
    }

    void listen_on(uint16_t port, int backlog)
    {
        listener.reset();
        listener = bound_socket(SOCK_STREAM, "127.0.0.1", port);
        ASSERT_GE(listener.fd(), 0);
        ASSERT_EQ(listen(listener.fd(), backlog), 0);
    }

    // Polls the link until it reaches the state, for at most WAIT_MS.
    bool reaches(link_tcp_state_t state)
    {
        for (int i = 0; i < WAIT_MS / 5; ++i) {
            link_poll(ring.get());
            if (link_tcp_state() == state)
                return true;
            plat_sleep_ms(5);
        }
        return false;
    }

    // Polls the link until it takes bytes in, for at most WAIT_MS.
    int32_t poll_bytes()
    {
        for (int i = 0; i < WAIT_MS / 5; ++i) {
            int32_t n = link_poll(ring.get());
            if (n != 0)
                return n;
            plat_sleep_ms(5);
        }
        return 0;
    }

    test_socket_t connect_link()
    {
        open_link(LINK_MODE_TCP);
        EXPECT_EQ(link_tcp_state(), LINK_TCP_CONNECTING);
        test_socket_t peer = accept_within(listener.fd(), WAIT_MS);
        EXPECT_GE(peer.fd(), 0);
        EXPECT_TRUE(reaches(LINK_TCP_CONNECTED));
        return peer;
    }

    test_socket_t listener;
};

TEST_F(LinkTcpTest, ConnectsReceivesExactlyWhatCameAndSends)
{
    test_socket_t peer = connect_link();
    app_opt_print_rx = 1;
    ASSERT_EQ(send(peer.fd(), heartbeat.data(), 7, 0), 7);
    testing::internal::CaptureStdout();
    EXPECT_EQ(poll_bytes(), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "R: 800506000013C5 ts: 1000\n");
    EXPECT_EQ(ring_bytes(ring.get()), heartbeat);

    link_send(value_reply.data(), 9);
    EXPECT_EQ(read_stream(peer.fd(), 9), value_reply);
}

TEST_F(LinkTcpTest, ReceivedBytesEndTheMainLoopsWaitEarly)
{
    EXPECT_EQ(link_wake_fd(), -1);
    test_socket_t peer = connect_link();
    ASSERT_GE(link_wake_fd(), 0);
    plat_sem_t sem = plat_sem_create();
    ASSERT_EQ(send(peer.fd(), heartbeat.data(), 7, 0), 7);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app_wait(sem, WAIT_MS * 4), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(WAIT_MS * 4));
    plat_sem_post(sem);
    EXPECT_EQ(app_wait(sem, WAIT_MS), -1);
    plat_sem_destroy(sem);
}

TEST_F(LinkTcpTest, PeerCloseReconnectsMoreThanFiveSecondsLater)
{
    test_socket_t peer = connect_link();
    peer.reset();
    fake_now = 3000;
    ASSERT_TRUE(reaches(LINK_TCP_IDLE));

    fake_now = 8000;
    link_poll(ring.get());
    EXPECT_EQ(link_tcp_state(), LINK_TCP_IDLE);
    EXPECT_LT(accept_within(listener.fd(), ABSENT_MS).fd(), 0);

    fake_now = 8001;
    link_poll(ring.get());
    EXPECT_EQ(link_tcp_state(), LINK_TCP_CONNECTING);
    test_socket_t again = accept_within(listener.fd(), WAIT_MS);
    EXPECT_GE(again.fd(), 0);
    EXPECT_TRUE(reaches(LINK_TCP_CONNECTED));
}

// Each connection is a stream of its own: what is left of a frame the engine cut off when the old
// connection ended is not read in front of the new connection's first frame.
TEST_F(LinkTcpTest, NewConnectionStartsItsStreamWithNothingOfTheOldInFront)
{
    const uint32_t streams = link_streams();
    test_socket_t peer = connect_link();
    EXPECT_EQ(link_streams(), streams + 1);
    const bytes cut = {0x80, 0xC8, 0x06, 0x00, 0x01};  // the first bytes of a 200-byte frame
    ASSERT_EQ(send(peer.fd(), cut.data(), cut.size(), 0), static_cast<ssize_t>(cut.size()));
    ASSERT_EQ(poll_bytes(), static_cast<int32_t>(cut.size()));
    peer.reset();
    fake_now = 3000;
    ASSERT_TRUE(reaches(LINK_TCP_IDLE));
    fake_now = 8001;
    link_poll(ring.get());
    test_socket_t again = accept_within(listener.fd(), WAIT_MS);
    ASSERT_GE(again.fd(), 0);
    ASSERT_TRUE(reaches(LINK_TCP_CONNECTED));
    EXPECT_EQ(link_streams(), streams + 2);
    ASSERT_EQ(send(again.fd(), value_reply.data(), value_reply.size(), 0), 9);
    EXPECT_EQ(poll_bytes(), 9);
    EXPECT_EQ(ring_bytes(ring.get()), value_reply);
}

TEST_F(LinkTcpTest, WithoutEngineRetriesEveryFiveSeconds)
{
    uint16_t port = port_of(listener.fd());
    listener.reset();
    fake_now = 0;
    open_link(LINK_MODE_TCP);
    ASSERT_TRUE(reaches(LINK_TCP_IDLE));

    listen_on(port, 4);
    fake_now = 5000;
    link_poll(ring.get());
    EXPECT_EQ(link_tcp_state(), LINK_TCP_IDLE);
    EXPECT_LT(accept_within(listener.fd(), ABSENT_MS).fd(), 0);

    fake_now = 5001;
    link_poll(ring.get());
    EXPECT_EQ(link_tcp_state(), LINK_TCP_CONNECTING);
    EXPECT_GE(accept_within(listener.fd(), WAIT_MS).fd(), 0);
}

// A listener whose one-place accept queue is taken drops the link's SYN, so its
// connect hangs. The engine then comes back with room; the hanging attempt would only
// find it at its SYN retransmission about a second later, but the link abandons it after
// more than 2000 ms and its fresh attempt connects at once.
TEST_F(LinkTcpTest, HangingConnectIsAbandonedAfterTwoSeconds)
{
    uint16_t port = port_of(listener.fd());
    listen_on(port, 0);
    test_socket_t filler(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in to = address("127.0.0.1", port);
    ASSERT_EQ(connect(filler.fd(), reinterpret_cast<sockaddr *>(&to), sizeof to), 0);

    fake_now = 0;
    open_link(LINK_MODE_TCP);
    link_poll(ring.get());
    EXPECT_EQ(link_tcp_state(), LINK_TCP_CONNECTING);
    listen_on(port, 4);

    fake_now = 2000;
    link_poll(ring.get());
    EXPECT_EQ(link_tcp_state(), LINK_TCP_CONNECTING);
    EXPECT_LT(accept_within(listener.fd(), ABSENT_MS).fd(), 0);

    fake_now = 2001;
    link_poll(ring.get());
    EXPECT_EQ(link_tcp_state(), LINK_TCP_CONNECTING);
    EXPECT_GE(accept_within(listener.fd(), FRESH_CONNECT_MS).fd(), 0);
    EXPECT_TRUE(reaches(LINK_TCP_CONNECTED));
}

// Bytes beyond the ring's room stay in the socket instead of being lost.
TEST_F(LinkTcpTest, TakesNoMoreThanTheRingHoldsAndLosesNothing)
{
    test_socket_t peer = connect_link();
    ring = ringbuf_create(16, 0);
    ringbuf_write(ring.get(), pattern(10, 9).data(), 10);
    bytes data = pattern(12, 100);
    ASSERT_EQ(send(peer.fd(), data.data(), 12, 0), 12);
    EXPECT_EQ(poll_bytes(), 6);
    EXPECT_EQ(link_poll(ring.get()), 0);
    ringbuf_drop(ring.get(), 16);
    EXPECT_EQ(poll_bytes(), 6);
    EXPECT_EQ(ring_bytes(ring.get()), bytes(data.begin() + 6, data.end()));
}

// A mixer that stops reading for a while: the socket fills up, and what the link sends meanwhile
// arrives as whole frames, those the full socket could not take left out whole, never the start
// of one followed by another.
TEST_F(LinkTcpTest, FramesGoOutWholeOrNotAtAllWhileTheMixerStopsReading)
{
    const int small = 4096;  // the mixer's receive buffer: the line fills sooner
    ASSERT_EQ(setsockopt(listener.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    test_socket_t peer = connect_link();
    constexpr size_t FRAME = 245;
    constexpr uint32_t FRAMES = 20000;
    const auto frame_of = [](uint32_t k) {
        bytes f = pattern(FRAME, static_cast<uint8_t>(k));
        std::memcpy(f.data(), &k, sizeof k);
        return f;
    };
    for (uint32_t k = 0; k < FRAMES; ++k)
        link_send(frame_of(k).data(), FRAME);

    // The mixer reads again while the link's passes go on.
    bytes got;
    while (readable(peer.fd(), 200)) {
        uint8_t buf[65536];
        const ssize_t n = recv(peer.fd(), buf, sizeof buf, 0);
        ASSERT_GT(n, 0);
        got.insert(got.end(), buf, buf + n);
        link_poll(ring.get());
    }
    ASSERT_EQ(got.size() % FRAME, 0u);
    int64_t last = -1;
    for (size_t at = 0; at < got.size(); at += FRAME) {
        uint32_t k = 0;
        std::memcpy(&k, &got[at], sizeof k);
        ASSERT_TRUE(k < FRAMES && k > last) << "byte " << at << " starts no frame in order";
        ASSERT_EQ(bytes(got.begin() + static_cast<ptrdiff_t>(at), got.begin() + static_cast<ptrdiff_t>(at + FRAME)),
                  frame_of(k))
            << "frame " << k << " at byte " << at;
        last = k;
    }
    EXPECT_LT(got.size() / FRAME, FRAMES) << "the socket never filled";
    EXPECT_GT(got.size(), 0u);

    link_send(frame_of(FRAMES).data(), FRAME);
    EXPECT_EQ(read_stream(peer.fd(), FRAME), frame_of(FRAMES));
}

// The local engine for the probes: answers each heartbeat as its script says.
enum reply_t { REPLY_NONE, REPLY_VALID, REPLY_SHORT };

class engine_t {
public:
    explicit engine_t(std::vector<reply_t> script)
        : script_(std::move(script)), sock_(bound_socket(SOCK_DGRAM, "127.0.0.1", 0))
    {
        port = port_of(sock_.fd());
        thread_ = std::thread([this] { run(); });
    }
    ~engine_t()
    {
        stop_ = true;
        thread_.join();
    }

    uint16_t port = 0;
    std::atomic<int> heard{0};           // heartbeats received
    std::atomic<int> from_elsewhere{0};  // datagrams that were not a heartbeat from the probe port

    // True once n heartbeats have been handled (answered as the script says); false after limit_ms.
    bool wait_handled(int n, int limit_ms)
    {
        std::unique_lock lock(handled_mutex_);
        return handled_cv_.wait_for(lock, std::chrono::milliseconds(limit_ms), [&] { return handled_ >= n; });
    }

private:
    void run()
    {
        while (!stop_) {
            if (!readable(sock_.fd(), 10))
                continue;
            uint8_t buf[64];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(sock_.fd(), buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n <= 0)
                continue;
            if (bytes(buf, buf + n) != heartbeat || ntohs(from.sin_port) != link_probe_port ||
                from.sin_addr.s_addr != ip_of("127.0.0.1"))
                ++from_elsewhere;
            size_t i = static_cast<size_t>(heard++);
            reply_t r = i < script_.size() ? script_[i] : REPLY_NONE;
            if (r != REPLY_NONE) {
                size_t size = r == REPLY_VALID ? value_reply.size() : value_reply.size() - 2;
                sendto(sock_.fd(), value_reply.data(), size, 0, reinterpret_cast<sockaddr *>(&from), len);
            }
            {
                std::lock_guard lock(handled_mutex_);
                ++handled_;
            }
            handled_cv_.notify_all();
        }
    }

    std::vector<reply_t> script_;
    test_socket_t sock_;
    std::atomic<bool> stop_{false};
    std::mutex handled_mutex_;
    std::condition_variable handled_cv_;
    int handled_ = 0;
    std::thread thread_;
};

TEST_F(LinkTest, ProbeLocalCountsOnlyAValidReplyWithinThreeTries)
{
    struct probe_case_t {
        std::vector<reply_t> script;
        bool found;
        int heartbeats;
    };
    const probe_case_t cases[] = {
        {{REPLY_VALID}, true, 1},
        {{REPLY_NONE, REPLY_VALID}, true, 2},
        {{REPLY_SHORT, REPLY_NONE, REPLY_VALID}, true, 3},
        {{REPLY_SHORT, REPLY_SHORT, REPLY_SHORT}, false, 3},
        {{}, false, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.heartbeats);
        link_probe_port = free_udp_port();
        engine_t engine(c.script);
        link_udp_port = engine.port;
        EXPECT_EQ(link_probe_local(), c.found);
        EXPECT_EQ(engine.heard.load(), c.heartbeats);
        EXPECT_EQ(engine.from_elsewhere.load(), 0);
    }
}

// The probe started ahead of the start-up (while the splash is shown) sends its heartbeat on its
// own, and the start-up takes its answer instead of probing again; without it the start-up
// probes itself.
TEST_F(LinkTest, ProbeStartedAheadRunsOnItsOwnAndHandsOverItsAnswer)
{
    link_probe_port = free_udp_port();
    {
        engine_t engine({REPLY_VALID});
        link_udp_port = engine.port;
        app_probe_start();
        ASSERT_TRUE(engine.wait_handled(1, WAIT_MS)) << "the heartbeat went out while the caller went on";
    }
    EXPECT_TRUE(app_probe_result()) << "the answer of the probe made ahead, though the engine is gone now";
    engine_t silent({});
    link_udp_port = silent.port;
    EXPECT_FALSE(app_probe_result());
    // The engine's thread may still be taking the heartbeats from its socket.
    EXPECT_TRUE(silent.wait_handled(LINK_PROBE_TRIES, WAIT_MS));
    EXPECT_EQ(silent.heard.load(), LINK_PROBE_TRIES) << "a probe of its own when none was started";
}

TEST_F(LinkTest, WaitDatacenterReturnsAfterThreeValidReplies)
{
    link_probe_port = free_udp_port();
    engine_t engine({REPLY_VALID, REPLY_NONE, REPLY_SHORT, REPLY_VALID, REPLY_VALID});
    link_udp_port = engine.port;
    EXPECT_TRUE(link_wait_datacenter());
    EXPECT_EQ(engine.heard.load(), 5);
    EXPECT_EQ(engine.from_elsewhere.load(), 0);
}

TEST_F(LinkTest, ProbesFailAtOnceWhenTheirPortIsTaken)
{
    test_socket_t holder = bound_socket(SOCK_DGRAM, "127.0.0.1", 0);
    link_probe_port = port_of(holder.fd());
    engine_t engine({REPLY_VALID, REPLY_VALID, REPLY_VALID});
    link_udp_port = engine.port;
    EXPECT_FALSE(link_probe_local());
    EXPECT_FALSE(link_wait_datacenter());
    EXPECT_EQ(engine.heard.load(), 0);
}

} // namespace
