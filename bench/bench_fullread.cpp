// Full-read benchmark of the real program: its own main loop (window, GUI timers, app_tick with
// the window's wait) connected over TCP to the mixer simulator, as a TCP build runs against a
// local engine. Measures how long a full read of every value takes against the wire limit (the
// read frames it needs times the round trip of one 60-id read on the same link, measured by a
// plain client), and that a full read ends, asking nothing twice, over a link that delivers the
// replies a byte at a time. Run it inside the network jail:
//   netjail bench_fullread
// With --fast-only the slow line is left out (for a profiler, such as
// valgrind --tool=callgrind --toggle-collect='*bench_full_read*').
#include <QApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/model/param_store.h"
#include "app/protocol/link.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/util.h"
#include "app/watchdog.h"
#include "bench/bench_check.h"
#include "bench/bench_program.h"
#include "tests/support/frames.h"
#include "tests/support/sim_harness.h"

namespace {

using bench_clock_t = std::chrono::steady_clock;

constexpr double BENCH_RATIO_GOAL = 3.0;
constexpr int BENCH_RUNS = 7;
constexpr int BENCH_RTT_SAMPLES = 200;
constexpr int BENCH_LIMIT_MS = 60000;
constexpr int BENCH_SETTLE_MS = 300;
// Lines that deliver the replies in pieces: each byte written on its own as fast as the
// simulator goes, and 13 bytes a millisecond (about what 128000 baud delivers).
struct bench_line_t {
    const char *pace;
    const char *what;
};
constexpr bench_line_t BENCH_LINES[] = {
    {"pace 1:0", "each byte on its own"},
    {"pace 13:1", "13 bytes a millisecond"},
};

// Read frames sent: all of them, and those asking for values other than the ones the pages and
// the link watchdog poll on their own (meters, keep-alive and status words); and how often each of
// those values was asked for.
long long bench_read_frames = 0;
long long bench_value_frames = 0;
std::array<uint16_t, PARAM_COUNT> bench_asked{};

bool bench_polled(uint16_t id)
{
    return id == APP_LINK_KEEPALIVE_ID || (id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST) ||
           (id >= APP_LINK_STATUS_FIRST && id <= APP_LINK_STATUS_LAST);
}

void bench_count_send(const uint8_t *bytes, int32_t length)
{
    if (length > 2 && bytes[2] == MSG_PARAM_READ) {
        ++bench_read_frames;
        bool values = false;
        for (int32_t at = 3; at + 2 <= length - 2; at += 2) {
            const uint16_t id = util_load16_be(bytes + at);
            if (bench_polled(id) || id >= PARAM_COUNT)
                continue;
            values = true;
            ++bench_asked[id];
        }
        bench_value_frames += values ? 1 : 0;
    }
    link_send(bytes, length);
}

// The read frames a full read needs for the values at least: one per SYNC_BATCH of them.
int32_t bench_value_frames_needed()
{
    int32_t values = 0;
    for (uint16_t id = 0; id < PARAM_COUNT; ++id)
        values += bench_polled(id) ? 0 : 1;
    return (values + SYNC_BATCH - 1) / SYNC_BATCH;
}

double bench_ms_since(bench_clock_t::time_point t0)
{
    return std::chrono::duration<double, std::milli>(bench_clock_t::now() - t0).count();
}

// Median round trip of a read of 60 ids (the size of a full read's frames) by a plain client.
double bench_wire_rtt_ms(uint16_t port)
{
    simtest::stream_client_t client;
    if (!client.connect_tcp(port))
        return -1.0;
    std::vector<uint16_t> ids;
    for (uint16_t id = 100; id < 160; ++id)
        ids.push_back(id);
    const frame_bytes_t request = make_frame(MSG_PARAM_READ, words(ids));
    std::vector<double> samples;
    for (int i = 0; i < BENCH_RTT_SAMPLES; ++i) {
        const auto t0 = bench_clock_t::now();
        if (!client.send(request) || !client.recv_type(MSG_PARAM_READ))
            return -1.0;
        samples.push_back(bench_ms_since(t0));
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

struct bench_read_t {
    bool ended;
    double ms;
    long long frames;
    long long value_frames;
    int32_t asked_again;  // values asked for more than once
    double cpu_pct;  // of one core, the whole process
};

double bench_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

bench_read_t bench_full_read()
{
    bench_run_until([] { return false; }, BENCH_SETTLE_MS);
    bench_read_frames = 0;
    bench_value_frames = 0;
    bench_asked.fill(0);
    const auto t0 = bench_clock_t::now();
    const double cpu0 = bench_cpu_ms();
    sync_request_all_values();
    const bool ended = bench_run_until([] { return reply_state().read_done == 1; }, BENCH_LIMIT_MS);
    const double ms = bench_ms_since(t0);
    const auto again = std::count_if(bench_asked.begin(), bench_asked.end(), [](uint16_t n) { return n > 1; });
    const bench_read_t r{ended, ms, bench_read_frames, bench_value_frames, static_cast<int32_t>(again),
                         (bench_cpu_ms() - cpu0) / ms * 100.0};
    // A read that ended has a time, asked for every value and worked meanwhile.
    if (bench_check(r.ended, "a full read did not end within %d ms: its time is no figure", BENCH_LIMIT_MS)) {
        bench_check_time(r.ms, 0.0, "a full read");
        bench_check(r.value_frames >= bench_value_frames_needed(),
                    "a full read sent %lld read frames for the values, fewer than the %d that ask for all of them",
                    r.value_frames, bench_value_frames_needed());
        bench_check_share(r.cpu_pct, "a full read");
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    bench_program_env();
    QApplication qapp(argc, argv);
    const bool fast_only = argc == 2 && std::strcmp(argv[1], "--fast-only") == 0;
    if (argc > 2 || (argc == 2 && !fast_only)) {
        std::fprintf(stderr, "usage: bench_fullread [--fast-only]\n");
        return 2;
    }
    bench_print_load();

    simtest::sim_process_t sim;
    if (!sim.start({"--tcp", "0", "--bind", "127.0.0.1"})) {
        std::printf("the mixer simulator did not start\n");
        return 1;
    }
    std::unique_ptr<QWidget> window = bench_program_window();
    link_mode = LINK_MODE_TCP;
    link_tcp_port = sim.tcp_port;
    app_init(1, argv);
    sync_link_send = bench_count_send;
    // The connection reads everything once; the measured reads come after it.
    if (!bench_close_devlist(BENCH_LIMIT_MS) || !bench_run_until([] { return reply_state().read_done == 1; }, BENCH_LIMIT_MS)) {
        std::printf("the program did not read the simulator\n");
        return 1;
    }

    const double rtt = bench_wire_rtt_ms(sim.tcp_port);
    std::printf("tcp: round trip of a 60-id read by a plain client (median of %d): %.3f ms\n", BENCH_RTT_SAMPLES, rtt);
    if (rtt < 0) {
        bench_fail("the plain client's reads were not answered");
        return bench_check_exit(1);
    }
    if (!bench_check_time(rtt, 0.0, "a round trip over loopback TCP"))
        return bench_check_exit(1);
    std::vector<double> ratios;
    for (int run = 1; run <= BENCH_RUNS; ++run) {
        const bench_read_t r = bench_full_read();
        const double limit = static_cast<double>(r.frames) * rtt;
        ratios.push_back(r.ms / limit);
        std::printf("  full read %d: %s in %.1f ms, read frames %lld; wire limit %.1f ms, ratio %.2f\n", run,
                    r.ended ? "finished" : "NOT finished", r.ms, r.frames, limit, r.ms / limit);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("  median ratio %.2f, worst %.2f (goal: within %.0fx of the wire limit)\n", ratios[ratios.size() / 2],
                ratios.back(), BENCH_RATIO_GOAL);

    if (fast_only) {
        app_shutdown();
        return bench_check_exit(0);
    }
    for (const bench_line_t &line : BENCH_LINES) {
        if (sim.command(line.pace) != "ok") {
            std::printf("the simulator took no pace\n");
            return 1;
        }
        const bench_read_t slow = bench_full_read();
        std::printf("tcp, replies in pieces, %s (%s): %s in %.0f ms, read frames %lld, of them %lld for the values "
                    "(at least one per 60 ids: %d; more while the pages' polls wait in the same table), "
                    "values asked again %d (goal 0), the others the pages' and the watchdog's polls; "
                    "CPU %.0f %% of a core\n",
                    line.what, line.pace, slow.ended ? "finished" : "NOT finished", slow.ms, slow.frames,
                    slow.value_frames, (PARAM_COUNT + SYNC_BATCH - 1) / SYNC_BATCH, slow.asked_again, slow.cpu_pct);
    }
    sim.command("pace off");
    app_shutdown();
    return bench_check_exit(0);
}
