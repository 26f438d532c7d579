// Cadence benchmark: the program's own main loop (window, GUI timers, app_tick with the
// window's wait) running offline with nothing answering, as in Demo mode. Measures how often
// the 20 ms senders run while they have work, how far apart an unacknowledged write is
// re-sent and how far apart the link watchdog's keep-alive read goes out while nothing else is
// pending (both against the retry time, which backs off while nothing answers), and how far
// apart an unanswered scene call is re-sent and when it is given up; then, connected to the
// mixer simulator on loopback, how far apart a write the mixer keeps refusing is re-sent while
// frames keep arriving (its answers, and the replies of about 2000 values asked for every
// 150 ms), so that passes that send also receive. Run it inside the network jail:
//   netjail bench_cadence
#include <QApplication>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/model/param_store.h"
#include "app/model/sync_state.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/link.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_pace.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/util.h"
#include "app/watchdog.h"
#include "bench/bench_check.h"
#include "bench/bench_program.h"
#include "tests/support/sim_harness.h"

namespace {

using bench_clock_t = std::chrono::steady_clock;

constexpr double BENCH_GROUP_GOAL_MS = 20.0;
constexpr double BENCH_RETRY_GOAL_MS = 120.0;      // the shortest retry time, a line that answers at once
constexpr double BENCH_SCENE_GAP_GOAL_MS = 2020.0; // 101 runs
constexpr double BENCH_SCENE_END_GOAL_MS = 4040.0; // the third send is the last
constexpr int BENCH_SETTLE_MS = 1500;              // start-up and the device list's first search
constexpr int BENCH_GROUP_MS = 3000;
// Writes tried offline, where each try waits the backed-off retry time, and connected.
constexpr int BENCH_WRITES_OFFLINE = 2;
constexpr int BENCH_WRITES = 10;
constexpr int BENCH_WRITE_SENDS = 4;
constexpr int BENCH_WRITE_LIMIT_MS = BENCH_WRITE_SENDS * static_cast<int>(SYNC_RTO_MAX_MS) + 1000;
// Long enough for three sends of the keep-alive read at the longest retry time.
constexpr int BENCH_KEEPALIVE_MS = 3 * static_cast<int>(SYNC_RTO_MAX_MS) + 1000;
constexpr int BENCH_SCENE_CALLS = 2;
constexpr int BENCH_SCENE_LIMIT_MS = 10000;
constexpr uint16_t BENCH_WRITE_ID = 100;
// The simulator cuts every write of BENCH_WRITE_ID to 0, so each write (1 or 2) is answered with
// another value and tried four times.
const std::vector<std::string> BENCH_SIM_ARGS = {"--udp", "0", "--bind", "127.0.0.1"};
constexpr int BENCH_CONNECT_LIMIT_MS = 5000;
constexpr int BENCH_READS_MS = 150;
constexpr uint16_t BENCH_READ_FIRST = 54;
constexpr uint16_t BENCH_READ_LAST = 2000;
constexpr uint32_t BENCH_SCENE = 3;

// When each frame of interest left: write frames carrying BENCH_WRITE_ID, read frames carrying
// the keep-alive id, scene calls.
struct bench_sent_t {
    std::vector<bench_clock_t::time_point> writes;
    std::vector<bench_clock_t::time_point> keepalives;
    std::vector<bench_clock_t::time_point> scene_calls;
};
bench_sent_t bench_sent;

void bench_record_send(const uint8_t *bytes, int32_t length)
{
    const auto now = bench_clock_t::now();
    if (length >= 5 && bytes[2] == MSG_PARAM_WRITE) {
        for (int32_t at = 3; at + 4 <= length - 2; at += 4)
            if (util_load16_be(bytes + at) == BENCH_WRITE_ID)
                bench_sent.writes.push_back(now);
    } else if (length >= 5 && bytes[2] == MSG_PARAM_READ) {
        for (int32_t at = 3; at + 2 <= length - 2; at += 2)
            if (util_load16_be(bytes + at) == APP_LINK_KEEPALIVE_ID)
                bench_sent.keepalives.push_back(now);
    } else if (length >= 5 && bytes[2] == MSG_SCENE_CALL) {
        bench_sent.scene_calls.push_back(now);
    }
    link_send(bytes, length);
}

double bench_ms(bench_clock_t::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// While connected, every BENCH_READS_MS the values BENCH_READ_FIRST..BENCH_READ_LAST are asked
// for: their replies (60 values a frame, answered at once) are handled by the passes that
// follow, among them passes that send.
struct bench_reads_t {
    bool on = false;
    bench_clock_t::time_point next;
};
bench_reads_t bench_reads;

void bench_ask_values()
{
    if (!bench_reads.on || bench_clock_t::now() < bench_reads.next)
        return;
    bench_reads.next += std::chrono::milliseconds(BENCH_READS_MS);
    param_request_range(BENCH_READ_FIRST, BENCH_READ_LAST);
}

// Main-loop passes, asking for values while that is on, until done() holds or limit_ms have
// passed.
bool bench_run(const std::function<bool()> &done, int limit_ms)
{
    return bench_run_until(done, limit_ms, bench_ask_values);
}

void bench_gaps(const std::vector<bench_clock_t::time_point> &times, std::vector<double> &gaps)
{
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(bench_ms(times[i] - times[i - 1]));
}

// Every figure is a time between two sends or runs that happened: samples there must be, and
// none of them zero.
void bench_print(const char *what, std::vector<double> gaps, double goal)
{
    if (!bench_check(!gaps.empty(), "%s no samples: what it names never happened", what)) {
        std::printf("%-32s no samples (goal: %.0f ms)\n", what, goal);
        return;
    }
    std::sort(gaps.begin(), gaps.end());
    std::printf("%-32s median %7.1f ms, min %7.1f, max %7.1f over %zu (goal: %.0f ms)\n", what,
                gaps[gaps.size() / 2], gaps.front(), gaps.back(), gaps.size(), goal);
    bench_check_time(gaps.front(), 0.0, what);
}

// Marks a write of BENCH_WRITE_ID unless one is pending.
void bench_keep_write_pending()
{
    if (!sync_bit_test(sync_write_bits, BENCH_WRITE_ID))
        param_set(BENCH_WRITE_ID, static_cast<uint16_t>(param_get(BENCH_WRITE_ID) ^ 1));
}

// The 20 ms senders' period while they have work (a write kept pending; with nothing pending
// the loop sleeps until something is due): the passes at which sync_last_send_tick moves.
std::vector<double> bench_group_period()
{
    std::vector<bench_clock_t::time_point> runs;
    bench_keep_write_pending();
    app_tick();
    uint32_t last = sync_last_send_tick;
    const auto end = bench_clock_t::now() + std::chrono::milliseconds(BENCH_GROUP_MS);
    while (bench_clock_t::now() < end) {
        bench_keep_write_pending();
        app_tick();
        if (sync_last_send_tick != last) {
            last = sync_last_send_tick;
            runs.push_back(bench_clock_t::now());
        }
    }
    std::vector<double> gaps;
    bench_gaps(runs, gaps);
    return gaps;
}

std::vector<double> bench_write_retries(int writes)
{
    std::vector<double> gaps;
    for (int i = 0; i < writes; ++i) {
        bench_sent.writes.clear();
        param_set(BENCH_WRITE_ID, param_get(BENCH_WRITE_ID) == 1 ? 2 : 1);
        bench_run([] { return !sync_bit_test(sync_write_bits, BENCH_WRITE_ID); }, BENCH_WRITE_LIMIT_MS);
        if (bench_sent.writes.size() == BENCH_WRITE_SENDS)
            bench_gaps(bench_sent.writes, gaps);
    }
    return gaps;
}

// The keep-alive read with nothing else pending: the watchdog asks for it every second, but
// an ask that is awaited goes out again only after the retry time.
std::vector<double> bench_keepalives()
{
    bench_sent.keepalives.clear();
    bench_run([] { return false; }, BENCH_KEEPALIVE_MS);
    std::vector<double> gaps;
    bench_gaps(bench_sent.keepalives, gaps);
    return gaps;
}

void bench_scene_calls(std::vector<double> &gaps, std::vector<double> &ends)
{
    for (int i = 0; i < BENCH_SCENE_CALLS; ++i) {
        bench_sent.scene_calls.clear();
        const auto t0 = bench_clock_t::now();
        scene_call(BENCH_SCENE);
        if (!bench_run([] { return scene_call_pending() == 0; }, BENCH_SCENE_LIMIT_MS))
            continue;
        ends.push_back(bench_ms(bench_clock_t::now() - t0));
        bench_gaps(bench_sent.scene_calls, gaps);
    }
}

// The write retries again, connected to the simulator; empty when it did not come up.
std::vector<double> bench_write_retries_receiving()
{
    simtest::sim_process_t sim;
    if (!sim.start(BENCH_SIM_ARGS) || sim.command("limit " + std::to_string(BENCH_WRITE_ID) + " 0") != "ok")
        return {};
    link_udp_port = sim.udp_port;
    link_target_ip.store(htonl(INADDR_LOOPBACK));
    sync_request_all();
    if (!bench_run([] { return app_link_alive != 0; }, BENCH_CONNECT_LIMIT_MS))
        return {};
    bench_reads = {true, bench_clock_t::now()};
    std::vector<double> gaps = bench_write_retries(BENCH_WRITES);
    bench_reads = {};
    link_target_ip.store(0);
    return gaps;
}

} // namespace

int main(int argc, char **argv)
{
    bench_program_env();
    QApplication qapp(argc, argv);
    bench_print_load();
    std::unique_ptr<QWidget> window = bench_program_window();
    app_init(argc, argv);
    sync_link_send = bench_record_send;
    bench_run([] { return false; }, BENCH_SETTLE_MS);

    bench_print("20 ms senders' period:", bench_group_period(), BENCH_GROUP_GOAL_MS);
    // Nothing answers: the retry time backs off to its longest, and the tries follow it.
    const std::vector<double> write_gaps = bench_write_retries(BENCH_WRITES_OFFLINE);
    bench_print("write retry spacing:", write_gaps, sync_pace_rto());
    const std::vector<double> keepalive_gaps = bench_keepalives();
    bench_print("keep-alive read spacing:", keepalive_gaps, sync_pace_rto());
    std::vector<double> scene_gaps, scene_ends;
    bench_scene_calls(scene_gaps, scene_ends);
    bench_print("scene call re-send spacing:", scene_gaps, BENCH_SCENE_GAP_GOAL_MS);
    bench_print("scene call given up after:", scene_ends, BENCH_SCENE_END_GOAL_MS);
    bench_print("write retry spacing, receiving:", bench_write_retries_receiving(), BENCH_RETRY_GOAL_MS);
    return bench_check_exit(0);
}
