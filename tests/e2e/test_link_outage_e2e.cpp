// End-to-end tests of a link a show can trust, against the mixer simulator: a change made on
// the mixer while its push is lost or late stands; values the mixer never answers do not keep a
// full read from ending; replies that come in pieces bring no retries; an engine restarted
// behind a TCP connection is read again; two programs on one mixer both end with its values.
// Most of their time is spent waiting out the link's own times (a reconnect, a give-up), so they
// run beside the other tests.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/base/app_timer.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/link.h"
#include "app/protocol/link_events.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_followup.h"
#include "app/protocol/sync_pace.h"
#include "app/watchdog.h"
#include "platform/linux/posix/plat.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/core_reset.h"

namespace {

// Upper bound for anything the link is expected to finish.
constexpr uint32_t E2E_WAIT_MS = 30000;
constexpr uint16_t E2E_NOT_READ = 0xDEAD;

std::string e2e_set(uint16_t id, uint16_t value)
{
    return "set " + std::to_string(id) + " " + std::to_string(value);
}

struct outage_e2e_test : ::testing::Test {
    e2e_sim_t sim;

    void start(link_mode_t mode, const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args = e2e_sim_link_args(mode);
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim.start(args));
        ASSERT_TRUE(e2e_link_attach(mode, sim));
        preset_build_defaults(param_values.data(), PARAM_COUNT);
    }
    // A read reply has come: the link counts as up.
    static bool link_up()
    {
        param_request(1);
        return e2e_run_until([] { return app_link_alive != 0 && !sync_read_any; }, E2E_WAIT_MS);
    }
    void TearDown() override
    {
        e2e_link_detach();
        core_reset();
    }
};

// ---------------------------------------------------------------------------------------------

struct mixer_change_row_t {
    const char *name;
    const char *before;  // console commands around the mixer's own change
    const char *after;
};

void PrintTo(const mixer_change_row_t &row, std::ostream *os)
{
    *os << row.name;
}

struct mixer_change_e2e_test : outage_e2e_test, ::testing::WithParamInterface<mixer_change_row_t> {};

// The program sends two values of one id less than a late window apart (a fader drag does), the
// mixer answers the newer, and then the value is changed on the mixer itself while the push of
// that change is lost or late: the mixer's change stands, and the store ends equal to it.
TEST_P(mixer_change_e2e_test, change_made_on_the_mixer_is_never_written_over)
{
    constexpr uint16_t FIRST = 300;
    constexpr uint16_t SECOND = 400;
    constexpr uint16_t MIXER = 777;
    start(LINK_MODE_UDP);
    ASSERT_TRUE(link_up());
    const uint16_t id = e2e_plain_ids().front();
    param_set(id, FIRST);
    ASSERT_TRUE(e2e_run_until([&] { return sync_state_tries(sync_write_state[id]) < SYNC_TRIES; }, E2E_WAIT_MS));
    param_set(id, SECOND);
    ASSERT_TRUE(e2e_run_until([&] { return !sync_write_pending(id); }, E2E_WAIT_MS));
    ASSERT_EQ(sim.command(GetParam().before), "ok");
    ASSERT_EQ(sim.command(e2e_set(id, MIXER)), "ok");
    ASSERT_EQ(sim.command(GetParam().after), "ok");
    ASSERT_TRUE(e2e_run_until([&] { return e2e_link_quiet(sim) && param_get(id) == MIXER; }, E2E_WAIT_MS))
        << "stored " << param_get(id);
    EXPECT_EQ(sim.values()[id], MIXER);
    EXPECT_EQ(param_get(id), MIXER);
}

INSTANTIATE_TEST_SUITE_P(pushes, mixer_change_e2e_test,
                         ::testing::Values(mixer_change_row_t{"lost", "drop 100 out", "drop 0 out"},
                                           mixer_change_row_t{"late", "delay 300 out", "delay 0 out"}),
                         [](const ::testing::TestParamInfo<mixer_change_row_t> &row_info) {
                             return std::string(row_info.param.name);
                         });

// ---------------------------------------------------------------------------------------------

TEST_F(outage_e2e_test, full_read_ends_when_the_mixer_never_answers_some_ids)
{
    constexpr uint16_t FIRST = 100;
    constexpr uint16_t LAST = 179;
    start(LINK_MODE_UDP);
    ASSERT_EQ(sim.command("ignore " + std::to_string(FIRST) + "-" + std::to_string(LAST)), "ok");
    ASSERT_TRUE(link_up());
    // The link watchdog keeps the link alive with its status reads, as in the program; its
    // full read a second after the link came up goes first.
    app_link_watchdog_start();
    testing::internal::CaptureStdout();
    e2e_run_until([] { return false; }, APP_LINK_WATCHDOG_PERIOD_MS + APP_SYNC_AFTER_CONNECT_MS + 100);
    testing::internal::GetCapturedStdout();
    param_values.fill(E2E_NOT_READ);
    testing::internal::CaptureStdout();
    const uint32_t t0 = plat_tick_ms();
    sync_request_all();
    const bool ended = e2e_run_until([] { return reply_state().read_done == 1; }, E2E_WAIT_MS);
    const uint32_t took = plat_tick_ms() - t0;
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended) << "the full read never ended";
    EXPECT_LE(took, sync_owed_span_ms(sync_pace_report().rto_ms) + 2000);
    EXPECT_NE(said.find("read incomplete: 80 values missing!\n"), std::string::npos) << said;
    EXPECT_NE(said.find("80 values given up (no answer received): 100 101"), std::string::npos) << said;
    // The end-of-read work ran: the device name was asked for.
    EXPECT_GE(e2e_traffic.frames_sent_of_type[MSG_KV_READ], 1);
    // Every other value is the mixer's; the ones never answered kept what the store had.
    std::vector<uint16_t> unlike = e2e_unlike(sim.values(), param_values.data());
    EXPECT_EQ(unlike.size(), static_cast<size_t>(LAST - FIRST + 1));
    EXPECT_EQ(unlike.front(), FIRST);
    EXPECT_EQ(unlike.back(), LAST);
}

// ---------------------------------------------------------------------------------------------

struct pace_row_t {
    const char *name;
    link_mode_t mode;
    const char *pace;
    bool full_frames;  // the line takes a whole frame within half a retry time
};

void PrintTo(const pace_row_t &row, std::ostream *os)
{
    *os << row.name;
}

struct pieces_e2e_test : outage_e2e_test, ::testing::WithParamInterface<pace_row_t> {};

// The simulator sends its replies a few bytes at a time, as a slow serial line delivers them: the
// full read ends with nothing asked twice, the retry time and the window following what the line
// shows (on a line that delivers a frame's replies in less than half a retry time, one read frame
// per 60 ids). A machine so loaded that the simulator stalls for longer than a retry time may cost
// a frame of ids asked again; a storm of re-asks is thousands.
TEST_P(pieces_e2e_test, full_read_over_a_line_that_delivers_replies_in_pieces_asks_nothing_twice)
{
    // The serial engine's polls are answered with a values frame: none are counted here.
    start(GetParam().mode, GetParam().mode == LINK_MODE_SERIAL ? std::vector<std::string>{"--heartbeat", "0"}
                                                               : std::vector<std::string>{});
    // Over TCP the new connection starts a full read of its own: it ends first.
    if (GetParam().mode == LINK_MODE_TCP) {
        ASSERT_TRUE(e2e_run_until([] { return reply_state().read_done == 1; }, E2E_WAIT_MS));
    }
    ASSERT_EQ(sim.command(std::string("pace ") + GetParam().pace), "ok");
    const long long frames_before = e2e_traffic.frames_sent_of_type[MSG_PARAM_READ];
    e2e_traffic.reads_of.fill(0);
    param_values.fill(E2E_NOT_READ);
    sync_request_all_values();
    ASSERT_TRUE(e2e_run_until([] { return reply_state().read_done == 1; }, E2E_WAIT_MS)) << "no \"read finished!\"";
    const long long frames = e2e_traffic.frames_sent_of_type[MSG_PARAM_READ] - frames_before;
    EXPECT_LE(e2e_traffic.asked_again(), SYNC_BATCH);
    if (GetParam().full_frames) {
        EXPECT_LE(frames, (PARAM_COUNT + SYNC_BATCH - 1) / SYNC_BATCH + 2);
    }
    EXPECT_EQ(e2e_unlike(sim.values(), param_values.data()), std::vector<uint16_t>{});
}

INSTANTIATE_TEST_SUITE_P(lines, pieces_e2e_test,
                         ::testing::Values(pace_row_t{"tcp_1_byte_at_a_time", LINK_MODE_TCP, "1", true},
                                           pace_row_t{"tcp_64_bytes_2_ms_apart", LINK_MODE_TCP, "64:2", true},
                                           pace_row_t{"tcp_8_bytes_a_ms", LINK_MODE_TCP, "8:1", true},
                                           pace_row_t{"pty_1_byte_at_a_time", LINK_MODE_SERIAL, "1", true},
                                           pace_row_t{"pty_2_bytes_a_ms", LINK_MODE_SERIAL, "2:1", false},
                                           pace_row_t{"pty_64_bytes_2_ms_apart", LINK_MODE_SERIAL, "64:2", true},
                                           pace_row_t{"pty_8_bytes_a_ms", LINK_MODE_SERIAL, "8:1", true}),
                         [](const ::testing::TestParamInfo<pace_row_t> &row_info) { return std::string(row_info.param.name); });

// ---------------------------------------------------------------------------------------------

struct restart_row_t {
    const char *name;
    uint32_t outage_ms;  // the engine is gone this long
    bool mid_read;       // it goes away in the middle of a full read
};

void PrintTo(const restart_row_t &row, std::ostream *os)
{
    *os << row.name;
}

struct restart_e2e_test : outage_e2e_test, ::testing::WithParamInterface<restart_row_t> {};

// The engine behind the TCP connection goes away and comes back with other values before the
// link watchdog calls the link down: the new connection is a new link, read again, and the store
// ends equal to the engine.
TEST_P(restart_e2e_test, engine_restarted_behind_a_tcp_connection_is_read_again)
{
    constexpr int32_t CHANGED = 40;
    const restart_row_t row = GetParam();
    start(LINK_MODE_TCP);
    ASSERT_TRUE(e2e_run_until([] { return reply_state().read_done == 1; }, E2E_WAIT_MS));
    const uint16_t port = sim.tcp_port;
    const uint32_t connections = link_connections();
    if (row.mid_read) {
        param_values.fill(E2E_NOT_READ);
        sync_request_all_values();
        ASSERT_TRUE(e2e_run_until(
            [] { return std::count(param_values.begin(), param_values.end(), E2E_NOT_READ) < PARAM_COUNT / 2; },
            E2E_WAIT_MS));
    }
    kill(sim.pid, SIGKILL);
    sim.wait_exit();
    e2e_run_until([] { return false; }, row.outage_ms);

    e2e_sim_t engine;
    ASSERT_TRUE(engine.start({"--tcp", std::to_string(port), "--bind", "127.0.0.1"}));
    const std::vector<uint16_t> ids = e2e_spread_ids(CHANGED);
    for (int32_t i = 0; i < CHANGED; ++i)
        ASSERT_EQ(engine.command(e2e_set(ids[static_cast<size_t>(i)], static_cast<uint16_t>(1000 + i))), "ok");
    ASSERT_TRUE(e2e_run_until([&] { return link_connections() > connections && reply_state().read_done == 1; },
                              E2E_WAIT_MS))
        << "no full read over the new connection";
    const std::vector<uint16_t> unlike = e2e_unlike(engine.values(), param_values.data());
    EXPECT_EQ(unlike, std::vector<uint16_t>{});
}

INSTANTIATE_TEST_SUITE_P(outages, restart_e2e_test,
                         ::testing::Values(restart_row_t{"gone_300_ms", 300, false},
                                           restart_row_t{"gone_2_s", 2000, false},
                                           restart_row_t{"gone_4_s", 4000, false},
                                           restart_row_t{"gone_during_a_full_read", 300, true}),
                         [](const ::testing::TestParamInfo<restart_row_t> &row_info) { return std::string(row_info.param.name); });

// The engine behind the TCP connection is gone longer than the link watchdog waits, so the link
// goes down, and it comes back behind a slow line. The link connects again within the
// transport's retry period of the engine's return, and the new connection's full read is the only
// one: the watchdog's re-read after the link comes up does not start it over.
TEST_F(outage_e2e_test, engine_back_after_a_long_outage_is_connected_within_the_retry_period_and_read_once)
{
    constexpr uint32_t OUTAGE_MS = 6000;
    // Time for the pass that connects once the retry is due.
    constexpr uint32_t PASS_MS = 500;
    start(LINK_MODE_TCP);
    ASSERT_TRUE(e2e_run_until([] { return reply_state().read_done == 1; }, E2E_WAIT_MS));
    static std::vector<uint32_t> ups;
    ups.clear();
    const link_events_t events{.state_changed = [](uint8_t online) {
        if (online)
            ups.push_back(plat_tick_ms());
    }};
    link_events_install(&events);
    app_link_watchdog_start();
    ASSERT_TRUE(e2e_run_until([] { return !ups.empty(); }, E2E_WAIT_MS));

    const uint16_t port = sim.tcp_port;
    const uint32_t connections = link_connections();
    kill(sim.pid, SIGKILL);
    sim.wait_exit();
    e2e_run_until([] { return false; }, OUTAGE_MS);
    ASSERT_EQ(app_link_alive, 0) << "the link never went down";

    e2e_sim_t engine;
    ASSERT_TRUE(engine.start({"--tcp", std::to_string(port), "--bind", "127.0.0.1"}));
    // Four bytes a millisecond: the full read takes longer than the watchdog's re-read waits.
    ASSERT_EQ(engine.command("pace 4:1"), "ok");
    const uint32_t back = plat_tick_ms();
    ASSERT_TRUE(e2e_run_until([&] { return link_connections() > connections; }, E2E_WAIT_MS));
    const uint32_t reconnect_ms = plat_tick_ms() - back;
    RecordProperty("reconnect_ms_after_engine_back", static_cast<int>(reconnect_ms));
    EXPECT_LE(reconnect_ms, LINK_TCP_RETRY_MS + PASS_MS);

    // A full read starts with id 0 asked for: count how often that happens until the read has
    // finished and a pass has run since the watchdog's re-read came due.
    ups.clear();
    int32_t starts = 0;
    bool asked = false;
    bool reread_due = false;
    const bool done = e2e_run_until(
        [&] {
            const bool now_asked = sync_bit_test(sync_read_bits, 0);
            starts += now_asked && !asked ? 1 : 0;
            asked = now_asked;
            const bool finished = reply_state().read_done == 1 && reread_due;
            reread_due = !ups.empty() && plat_tick_ms() - ups.front() > APP_SYNC_AFTER_CONNECT_MS;
            return finished;
        },
        E2E_WAIT_MS);
    app_timers_clear();
    ASSERT_TRUE(done) << "read done " << int{reply_state().read_done} << ", link up " << ups.size();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(e2e_unlike(engine.values(), param_values.data()), std::vector<uint16_t>{});
}

// ---------------------------------------------------------------------------------------------

TEST_F(outage_e2e_test, two_programs_on_one_mixer_both_end_with_its_values)
{
    constexpr int32_t IDS = 60;
    constexpr int32_t WRITES = 400;
    ASSERT_TRUE(sim.start(e2e_sim_link_args(LINK_MODE_UDP)));
    // Both programs edit the same ids.
    const std::vector<uint16_t> ids = e2e_spread_ids(IDS);
    const std::vector<e2e_write_t> mine = e2e_random_writes(1, WRITES, ids);
    const std::vector<e2e_write_t> theirs = e2e_random_writes(2, WRITES, ids);
    e2e_second_program_t second;
    ASSERT_TRUE(second.start(sim, theirs));

    ASSERT_TRUE(e2e_link_attach(LINK_MODE_UDP, sim));
    preset_build_defaults(param_values.data(), PARAM_COUNT);
    size_t next = 0;
    const bool settled = e2e_run_until(
        [&] {
            for (int32_t i = 0; i < 10 && next < mine.size(); ++i, ++next)
                param_set(mine[next].id, mine[next].value);
            return next == mine.size() && e2e_link_quiet(sim, second);
        },
        E2E_WAIT_MS);
    const std::vector<uint16_t> mixer = sim.values();
    const std::vector<uint16_t> their_store = second.store();
    const bool ended_well = second.stop();
    ASSERT_TRUE(settled);
    EXPECT_TRUE(ended_well);
    EXPECT_EQ(e2e_unlike(mixer, param_values.data()), std::vector<uint16_t>{});
    EXPECT_EQ(e2e_unlike(mixer, their_store.data()), std::vector<uint16_t>{});
    // The mixer pushed each program's writes to the other.
    EXPECT_GT(sim.stat("pushes_sent"), 0);
}

} // namespace
