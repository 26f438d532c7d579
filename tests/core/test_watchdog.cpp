// Link watchdog: keep-alive reads, the timeout, the up and down edges, the delayed full
// re-read and the reopening of the local transports, driven by an injected tick.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/base/app_timer.h"
#include "app/base/options.h"
#include "app/model/names.h"
#include "app/model/param_store.h"
#include "app/model/sync_state.h"
#include "app/protocol/link.h"
#include "app/protocol/link_events.h"
#include "app/protocol/notices.h"
#include "app/protocol/reply.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/sync.h"
#include "app/watchdog.h"
#include "platform/linux/posix/plat.h"
#include "tests/support/core_reset.h"
#include "tests/support/send_recorder.h"

namespace {

using bytes_t = std::vector<uint8_t>;

uint32_t fake_now = 0;
std::vector<uint8_t> icons;
bool devlist_open = false;

uint32_t fake_tick()
{
    return fake_now;
}

bool read_marked(uint16_t id)
{
    return sync_bit_test(sync_read_bits, id);
}

// A full re-read marks the last id, which the watchdog never asks for.
bool full_read_marked()
{
    return read_marked(PARAM_ID_LAST) && names_scene_read_any && names_chan_read_any;
}

class WatchdogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_now = 100000;
        plat_tick_set_source(fake_tick);
        app_timers_clear();
        icons.clear();
        devlist_open = false;
        saved_mode = link_mode;
        link_mode = LINK_MODE_NONE;
        saved_opts = {app_opt_heartbeat, app_opt_no_online_lock, app_opt_no_reconnect, app_local_device,
                      app_opt_no_spectrum};
        app_opt_heartbeat = 1;
        app_opt_no_online_lock = 0;
        app_opt_no_reconnect = 0;
        app_local_device = 0;
        app_opt_no_spectrum = 0;
        app_link_alive = 0;
        app_link_tick = 0;
        core_reset();
        const link_events_t events{.state_changed = [](uint8_t online) { icons.push_back(online); },
                                   .discovery_open = [] { return devlist_open; }};
        link_events_install(&events);
    }
    void TearDown() override
    {
        core_reset();
        app_timers_clear();
        link_mode = saved_mode;
        app_opt_heartbeat = saved_opts[0];
        app_opt_no_online_lock = saved_opts[1];
        app_opt_no_reconnect = saved_opts[2];
        app_local_device = saved_opts[3];
        app_opt_no_spectrum = saved_opts[4];
        app_link_alive = 0;
        plat_tick_set_source(nullptr);
    }

    // Lets ms milliseconds pass, running the core timers every 10 ms as the main loop would.
    void advance(uint32_t ms)
    {
        for (uint32_t i = 0; i < ms; i += 10) {
            fake_now += 10;
            app_timers_run(fake_now);
        }
    }
    // What the dispatcher does on every read reply.
    void read_reply()
    {
        app_link_alive = 1;
        app_link_tick = fake_now;
    }
    void run_at(uint32_t t)
    {
        fake_now = t;
        app_link_watchdog_cb(nullptr);
    }
    // A reply brings the link up, and it goes down when no other follows.
    void up_then_down()
    {
        read_reply();
        run_at(fake_now + 1000);
        run_at(fake_now + 5100);
        EXPECT_EQ(icons, (std::vector<uint8_t>{1, 0}));
    }

    send_recorder_t recorder;
    const std::vector<frame_bytes_t> &sent = recorder.frames();
    link_mode_t saved_mode = LINK_MODE_NONE;
    std::array<uint8_t, 5> saved_opts{};
};

TEST_F(WatchdogTest, KeepAliveAndStatusReads)
{
    struct read_case_t {
        const char *name;
        uint8_t heartbeat;
        uint8_t no_online_lock;
        uint8_t local_device;
        bool devlist;
        bool keepalive;
        bool status;
    };
    const read_case_t cases[] = {
        {"plain", 1, 0, 0, false, true, true},
        {"heartbeat off", 0, 0, 0, false, false, false},
        {"device list open", 1, 0, 0, true, true, false},
        {"local engine", 1, 0, 1, false, false, true},
        {"no online lock", 1, 1, 0, false, false, true},
    };
    for (const auto &c : cases) {
        sync_cancel_all();
        app_opt_heartbeat = c.heartbeat;
        app_opt_no_online_lock = c.no_online_lock;
        app_local_device = c.local_device;
        devlist_open = c.devlist;
        app_link_watchdog_cb(nullptr);
        EXPECT_EQ(read_marked(1), c.keepalive) << c.name;
        for (uint16_t id = 3073; id <= 3086; ++id)
            EXPECT_EQ(read_marked(id), c.status) << c.name << " id " << id;
        EXPECT_FALSE(read_marked(0)) << c.name;
        EXPECT_FALSE(read_marked(2)) << c.name;
        EXPECT_FALSE(read_marked(3072)) << c.name;
        EXPECT_FALSE(read_marked(3087)) << c.name;
        EXPECT_TRUE(sent.empty()) << c.name;
    }
}

TEST_F(WatchdogTest, TimeoutBoundary)
{
    read_reply();
    const uint32_t last = fake_now;
    run_at(last + 1000);
    EXPECT_EQ(icons, std::vector<uint8_t>{1});
    run_at(last + 5099);
    EXPECT_EQ(app_link_alive, 1);
    EXPECT_EQ(icons.size(), 1u);
    run_at(last + 5100);
    EXPECT_EQ(app_link_alive, 0);
    EXPECT_EQ(icons, (std::vector<uint8_t>{1, 0}));
    run_at(last + 6100);
    EXPECT_EQ(icons.size(), 2u);
}

TEST_F(WatchdogTest, RepliesLessThanTheLimitApartKeepTheLinkUp)
{
    app_opt_heartbeat = 0;
    app_link_watchdog_start();
    read_reply();
    for (int i = 0; i < 12; ++i) {
        advance(5090);
        read_reply();
    }
    EXPECT_EQ(icons, std::vector<uint8_t>{1});
    EXPECT_EQ(app_link_watchdog_state().was_alive, 1);

    // Silence: down within 5.1 to 6.1 s of the last reply.
    advance(5090);
    EXPECT_EQ(icons.size(), 1u);
    advance(1010);
    EXPECT_EQ(icons, (std::vector<uint8_t>{1, 0}));
}

// A Connect whose mixer does not answer is told once, at the first watchdog run at least the
// link's limit after it; a reply since the Connect, or another target, keeps it quiet; the link
// goes on asking and comes up when the mixer answers after all.
TEST_F(WatchdogTest, AConnectWithoutAnAnswerIsToldOnce)
{
    static std::vector<app_notice_t> told;
    const app_notices_t notices{.notice = [](app_notice_t what) { told.push_back(what); }};
    struct case_t {
        const char *what;
        std::vector<std::function<void()>> after_connect;  // one step before each watchdog run
        int32_t told_at_run;                               // the run that tells, -1 for none
    };
    const auto reply = [this] { read_reply(); };
    const auto nothing = [] {};
    const auto other_target = [] { link_target_ip.store(inet_addr("10.77.0.9")); };
    const auto no_target = [] { link_target_ip.store(0); };
    const auto connect_again = [] { app_link_connect_watch(); };
    const case_t cases[] = {
        {"nobody answers", {nothing, nothing, nothing, nothing, nothing, nothing, nothing, nothing}, 5},
        {"the mixer answers", {nothing, reply, nothing, nothing, nothing, nothing, nothing, nothing}, -1},
        {"another mixer is chosen", {nothing, other_target, nothing, nothing, nothing, nothing, nothing}, -1},
        {"the device list opens again", {no_target, nothing, nothing, nothing, nothing, nothing, nothing}, -1},
        {"a second Connect starts the wait again",
         {nothing, nothing, connect_again, nothing, nothing, nothing, nothing, nothing, nothing}, 7},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        core_reset();
        const link_events_t events{.state_changed = [](uint8_t online) { icons.push_back(online); },
                                   .discovery_open = [] { return devlist_open; }};
        link_events_install(&events);
        app_notices_install(&notices);
        told.clear();
        // A reply of the mixer shown before the dialog opened is no answer to this Connect.
        read_reply();
        fake_now += 500;
        link_target_ip.store(inet_addr("10.77.0.5"));
        app_link_connect_watch();
        const uint32_t connect_at = fake_now;
        for (size_t run = 0; run < c.after_connect.size(); ++run) {
            c.after_connect[run]();
            // Runs 1000 ms apart, the first 100 ms after the Connect: run 5 is 5100 ms after it.
            run_at(connect_at + 100 + 1000 * static_cast<uint32_t>(run));
            const bool due = c.told_at_run >= 0 && static_cast<int32_t>(run) >= c.told_at_run;
            EXPECT_EQ(told, due ? std::vector<app_notice_t>{APP_NOTICE_NO_ANSWER} : std::vector<app_notice_t>{})
                << "after run " << run;
        }
    }
    // Told, and the link still asks: the mixer that answers then brings it up.
    EXPECT_EQ(link_target_ip.load(), inet_addr("10.77.0.5"));
    icons.clear();
    read_reply();
    run_at(fake_now + 1000);
    EXPECT_EQ(icons, std::vector<uint8_t>{1});
    EXPECT_EQ(told.size(), 1u);
    link_target_ip.store(0);
}

TEST_F(WatchdogTest, LinkUpChecksIdentityAndRereadsOneSecondLater)
{
    app_link_watchdog_start();
    read_reply();
    advance(1000);
    EXPECT_EQ(icons, std::vector<uint8_t>{1});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (bytes_t{0x80, 0x04, 0x00, 0x00, 0x25, 0x68}));
    EXPECT_EQ(sent[1][2], 57);
    EXPECT_EQ(std::string(sent[1].begin() + 3, sent[1].end() - 2), "LAYER=");
    EXPECT_FALSE(full_read_marked());

    advance(990);
    EXPECT_FALSE(full_read_marked());
    advance(10);
    EXPECT_TRUE(full_read_marked());
    EXPECT_EQ(app_link_watchdog_state().synced_once, 1);

    // Down, then a reply brings it up again with a new identity check and re-read.
    sync_cancel_all();
    advance(6000);
    EXPECT_EQ(icons, (std::vector<uint8_t>{1, 0}));
    recorder.clear();
    read_reply();
    advance(1000);
    EXPECT_EQ(icons, (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_EQ(sent.size(), 2u);
    advance(1000);
    EXPECT_TRUE(full_read_marked());
}

TEST_F(WatchdogTest, FullReadOfTheConnectIsNotRepeatedAtLinkUpButAfterAnOutage)
{
    app_link_watchdog_start();
    // The device list's Connect: a full read, answered in full before the watchdog sees the link.
    sync_request_all();
    sync_cancel_all();
    sync_last_id_seen = 1;
    testing::internal::CaptureStdout();
    reply_read_finished();
    read_reply();
    advance(3000);
    EXPECT_EQ(icons, std::vector<uint8_t>{1});
    EXPECT_FALSE(full_read_marked());
    EXPECT_EQ(app_link_watchdog_state().synced_once, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read finished!\n");

    // Down and up again: what the mixer holds may have changed meanwhile, so all is read again.
    advance(6000);
    read_reply();
    advance(2000);
    EXPECT_EQ(icons, (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_TRUE(full_read_marked());
}

// On a slow line the full read of the Connect (or of a new TCP connection) is still running when
// the watchdog's re-read comes due: it goes on as it is instead of starting over. After an outage
// all is read again.
TEST_F(WatchdogTest, FullReadStillRunningAtLinkUpIsNotStartedOver)
{
    app_link_watchdog_start();
    sync_request_all();
    for (uint16_t id = 0; id < SYNC_BATCH; ++id)  // the first batch is answered
        sync_bit_clear(sync_read_bits, id);
    read_reply();
    advance(3000);
    EXPECT_EQ(icons, std::vector<uint8_t>{1});
    EXPECT_FALSE(read_marked(0));
    EXPECT_TRUE(read_marked(PARAM_ID_LAST));
    EXPECT_EQ(reply_state().read_running, 1);
    EXPECT_EQ(app_link_watchdog_state().synced_once, 1);

    advance(6000);
    read_reply();
    advance(2000);
    EXPECT_EQ(icons, (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_TRUE(read_marked(0));
}

TEST_F(WatchdogTest, NoReconnectOptionRereadsOnlyAfterTheFirstLinkUp)
{
    app_opt_no_reconnect = 1;
    app_link_watchdog_start();
    read_reply();
    advance(2000);
    EXPECT_TRUE(full_read_marked());

    sync_cancel_all();
    advance(6000);
    read_reply();
    advance(3000);
    EXPECT_EQ(icons, (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_FALSE(full_read_marked());
}

TEST_F(WatchdogTest, UdpDownEdgeOnlyChangesTheIcons)
{
    link_mode = LINK_MODE_UDP;
    link_open();
    ASSERT_TRUE(link_udp_is_running());
    read_reply();
    run_at(fake_now + 1000);
    run_at(fake_now + 5100);
    EXPECT_EQ(icons, (std::vector<uint8_t>{1, 0}));
    for (int i = 0; i < 25; ++i)
        run_at(fake_now + 1000);
    EXPECT_TRUE(link_udp_is_running());
    EXPECT_EQ(app_link_watchdog_state().reconnect_countdown, APP_RECONNECT_RUNS);
    link_close();
}

TEST_F(WatchdogTest, NoneModeCountsDownToEachReopen)
{
    read_reply();
    run_at(fake_now + 1000);
    run_at(fake_now + 5100);
    EXPECT_EQ(app_link_watchdog_state().reconnect_countdown, 9);
    for (int32_t run = 1; run <= 8; ++run) {
        run_at(fake_now + 1000);
        EXPECT_EQ(app_link_watchdog_state().reconnect_countdown, 9 - run);
    }
    run_at(fake_now + 1000);
    EXPECT_EQ(app_link_watchdog_state().reconnect_countdown, APP_RECONNECT_RUNS);
}

// A loopback listener standing in for the local engine: counts the connections made to it.
class engine_listener_t {
public:
    explicit engine_listener_t(uint16_t at = 0)
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(at);
        bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        listen(fd, 16);
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~engine_listener_t()
    {
        for (int c : accepted)
            close(c);
        close(fd);
    }
    engine_listener_t(const engine_listener_t &) = delete;
    engine_listener_t &operator=(const engine_listener_t &) = delete;

    // Connections that arrived; wait_ms bounds the wait for the first one.
    int take(int wait_ms)
    {
        int n = 0;
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, n == 0 ? wait_ms : 0) > 0) {
            int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                break;
            accepted.push_back(c);
            ++n;
        }
        return n;
    }

    int fd = -1;
    uint16_t port = 0;
    std::vector<int> accepted;
};

// An engine that keeps its connection but no longer answers: the down edge gives the connection
// up for a new one at once, and while the link stays down a new one is made every ten runs.
TEST_F(WatchdogTest, TcpDownEdgeConnectsAgainAtOnceThenEveryTenRuns)
{
    engine_listener_t engine;
    ASSERT_NE(engine.port, 0);
    const uint16_t saved_port = link_tcp_port;
    link_tcp_port = engine.port;
    link_mode = LINK_MODE_TCP;
    link_open();
    EXPECT_EQ(engine.take(2000), 1);

    up_then_down();
    EXPECT_EQ(link_tcp_state(), LINK_TCP_CONNECTING);
    EXPECT_EQ(engine.take(2000), 1);

    std::vector<int32_t> reopen_runs;
    for (int32_t run = 1; run <= 29; ++run) {
        run_at(fake_now + 1000);
        bool expected = run == 9 || run == 19 || run == 29;
        int n = engine.take(expected ? 2000 : 0);
        if (n > 0)
            reopen_runs.push_back(run);
    }
    EXPECT_EQ(reopen_runs, (std::vector<int32_t>{9, 19, 29}));

    // Replies stop the reopening.
    for (int32_t run = 0; run < 12; ++run) {
        read_reply();
        run_at(fake_now + 1000);
    }
    EXPECT_EQ(icons, (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_EQ(engine.take(0), 0);

    link_close();
    link_tcp_port = saved_port;
}

// The engine is gone when the link goes down and comes back later: the transport keeps trying on
// its own, so it connects within its retry period of the engine's return, not at the watchdog's
// next reopen.
TEST_F(WatchdogTest, TcpEngineBackAfterTheDownEdgeIsConnectedWithinTheRetryPeriod)
{
    const uint16_t saved_port = link_tcp_port;
    uint16_t port = 0;
    {
        engine_listener_t engine;
        port = engine.port;
        link_tcp_port = port;
        link_mode = LINK_MODE_TCP;
        link_open();
        ASSERT_EQ(engine.take(2000), 1);
    }
    up_then_down();
    ringbuf_ptr ring = ringbuf_create(64, 0);
    link_poll(ring.get());
    ASSERT_EQ(link_tcp_state(), LINK_TCP_IDLE);  // refused: nothing listens

    run_at(fake_now + 1000);
    engine_listener_t back(port);
    ASSERT_EQ(back.port, port);
    const uint32_t idle_since = fake_now - 1000;
    fake_now = idle_since + LINK_TCP_RETRY_MS;
    link_poll(ring.get());
    EXPECT_EQ(back.take(0), 0);
    fake_now = idle_since + LINK_TCP_RETRY_MS + 1;
    link_poll(ring.get());
    EXPECT_EQ(link_tcp_state(), LINK_TCP_CONNECTING);
    EXPECT_EQ(back.take(2000), 1);

    link_close();
    link_tcp_port = saved_port;
}

} // namespace
