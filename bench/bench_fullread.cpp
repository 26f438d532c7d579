// Full-read benchmark of the real program: its own main loop (window, GUI timers, app_tick with
// the window's wait) connected over TCP to the mixer simulator, as a TCP build runs against a
// local engine. Measures how long a full read of every value takes against reading one frame a
// round trip (the read frames it needs times the round trip of one 60-id read on the same link,
// measured by a plain client; with several frames on their way a read may take less), and when
// the window first draws after it; then, over TCP and over a serial pseudo-terminal to a second
// simulator, full reads over lines that deliver the replies in pieces at a set pace: whether each
// ends with the simulator's values, the values asked again, and its time against the line's own
// time for the reply bytes it received; and full reads over TCP lines on which every answer comes 30 to 400 ms
// later (the first on a new connection), each against twenty round trips and a second with nothing
// asked twice. Run it inside the network jail:
//   netjail bench_fullread
// With --fast-only the slow and delayed lines are left out (for a profiler, such as
// valgrind --tool=callgrind --toggle-collect='*bench_full_read*'); with --delayed-only the fast
// reads are followed by the delayed lines alone.
#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/base/options.h"
#include "app/model/names.h"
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
#include "tests/e2e/e2e_harness.h"
#include "tests/support/frames.h"
#include "tests/support/sim_harness.h"

namespace {

using bench_clock_t = std::chrono::steady_clock;

constexpr double BENCH_RATIO_GOAL = 3.0;
constexpr int BENCH_RUNS = 7;
constexpr int BENCH_RTT_SAMPLES = 200;
constexpr int BENCH_LIMIT_MS = 60000;
constexpr int BENCH_SETTLE_MS = 300;
// How long after a read's end the window may take to draw what it brought: two frame periods.
constexpr int BENCH_SHOWN_LIMIT_MS = 60;
// Lines that deliver the replies in pieces: over TCP each byte written on its own as fast as the
// simulator goes; over TCP and the pseudo-terminal 2, 4, 8 and 13 bytes a millisecond (13: about
// what 128000 baud delivers); and 4 bytes a millisecond with 5 % of the simulator's frames to the
// program lost.
struct bench_line_t {
    link_mode_t mode;
    int32_t piece;     // bytes written at once
    int32_t gap_ms;    // between pieces; 0: each piece written on its own at once
    int32_t drop_pct;  // of the simulator's frames to the program
};
constexpr bench_line_t BENCH_LINES[] = {
    {LINK_MODE_TCP, 1, 0, 0},    {LINK_MODE_TCP, 2, 1, 0},    {LINK_MODE_TCP, 4, 1, 0},    {LINK_MODE_TCP, 8, 1, 0},
    {LINK_MODE_TCP, 13, 1, 0},   {LINK_MODE_SERIAL, 2, 1, 0}, {LINK_MODE_SERIAL, 4, 1, 0}, {LINK_MODE_SERIAL, 8, 1, 0},
    {LINK_MODE_SERIAL, 13, 1, 0}, {LINK_MODE_SERIAL, 4, 1, 5},
};
// Full reads over each line; their median is shown.
constexpr int BENCH_LINE_READS = 3;
// Lines over TCP on which every answer of the simulator comes this much later: the first read on a
// new connection (the pacing starts afresh), then more on the same; each within this many round
// trips and a second, nothing asked twice.
constexpr std::array<int, 5> BENCH_DELAYS_MS = {30, 60, 100, 200, 400};
constexpr double BENCH_DELAYED_ROUND_TRIPS_GOAL = 20;
constexpr double BENCH_DELAYED_EXTRA_MS_GOAL = 1000;
// A full read over a paced line that lost nothing takes at most this much longer than the line
// needs for the reply bytes.
constexpr double BENCH_LINE_RATIO_GOAL = 1.3;
// No read takes less than this share of the line's own time for the bytes it received.
constexpr double BENCH_LINE_LEAST = 0.9;

// Read frames sent: all of them, and those asking for values other than the ones the pages and
// the link watchdog poll on their own (meters, keep-alive and status words); and how often each of
// those values was asked for. The answer to a serial line's poll has the read's type but asks
// for nothing: it is not counted.
long long bench_read_frames = 0;
long long bench_value_frames = 0;
std::array<uint16_t, PARAM_COUNT> bench_asked{};
// Bytes taken off the line.
long long bench_bytes_received = 0;
// When the first read frame asking for values went out since the counts were last cleared.
bench_clock_t::time_point bench_first_read_at;
bool bench_first_read_seen = false;

bool bench_polled(uint16_t id)
{
    return id == APP_LINK_KEEPALIVE_ID || (id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST) ||
           (id >= APP_LINK_STATUS_FIRST && id <= APP_LINK_STATUS_LAST);
}

void bench_count_send(const uint8_t *bytes, int32_t length)
{
    const bool poll_answer = length == static_cast<int32_t>(MSG_HEARTBEAT_REPLY.size()) &&
                             std::equal(MSG_HEARTBEAT_REPLY.begin(), MSG_HEARTBEAT_REPLY.end(), bytes);
    if (length > 2 && bytes[2] == MSG_PARAM_READ && !poll_answer) {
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
        if (values && !bench_first_read_seen) {
            bench_first_read_seen = true;
            bench_first_read_at = bench_clock_t::now();
        }
    }
    link_send(bytes, length);
}

int32_t bench_count_poll(ringbuf_t *ring)
{
    const int32_t n = link_poll(ring);
    bench_bytes_received += n;
    return n;
}

// The values a full read asks for beside the ones polled anyway.
int32_t bench_values_asked()
{
    int32_t values = 0;
    for (uint16_t id = 0; id < PARAM_COUNT; ++id)
        values += bench_polled(id) ? 0 : 1;
    return values;
}

// The read frames a full read needs for the values at least: one per SYNC_BATCH of them.
int32_t bench_value_frames_needed()
{
    return (bench_values_asked() + SYNC_BATCH - 1) / SYNC_BATCH;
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
    long long bytes;  // taken off the line meanwhile
    // Of them, the replies to the read's own asks of values (4 bytes a value, 5 a frame); the rest
    // answer the pages' and the watchdog's polls.
    long long value_bytes;
    // When the window first drew after the read's end, from the ask; -1 when it drew nothing
    // within BENCH_SHOWN_LIMIT_MS of the end.
    double shown_ms;
};

// Notes when the first widget is drawn while it is installed on the application.
class bench_paint_watch : public QObject {
public:
    bench_clock_t::time_point first{};
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            first = bench_clock_t::now();
        }
        return false;
    }
};

double bench_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The counts of a read cleared.
void bench_counts_clear()
{
    bench_read_frames = 0;
    bench_bytes_received = 0;
    bench_value_frames = 0;
    bench_asked.fill(0);
    bench_first_read_seen = false;
}

bench_read_t bench_full_read()
{
    // What the previous read's end asked for (names, settings) is answered first, then the line
    // rests a while.
    bench_run_until([] { return !names_chan_read_any; }, BENCH_LIMIT_MS);
    bench_run_until([] { return false; }, BENCH_SETTLE_MS);
    bench_counts_clear();
    const auto t0 = bench_clock_t::now();
    const double cpu0 = bench_cpu_ms();
    sync_request_all_values();
    const bool ended = bench_run_until([] { return reply_state().read_done == 1; }, BENCH_LIMIT_MS);
    const double ms = bench_ms_since(t0);
    const double cpu_pct = (bench_cpu_ms() - cpu0) / ms * 100.0;
    bench_paint_watch paint;
    qApp->installEventFilter(&paint);
    bench_run_until([&] { return paint.seen; }, BENCH_SHOWN_LIMIT_MS);
    qApp->removeEventFilter(&paint);
    const double shown_ms = paint.seen ? std::chrono::duration<double, std::milli>(paint.first - t0).count() : -1.0;
    const auto again = std::count_if(bench_asked.begin(), bench_asked.end(), [](uint16_t n) { return n > 1; });
    long long asks = 0;
    for (uint16_t n : bench_asked)
        asks += n;
    const bench_read_t r{ended, ms, bench_read_frames, bench_value_frames, static_cast<int32_t>(again),
                         cpu_pct, bench_bytes_received, 4 * asks + 5 * bench_value_frames, shown_ms};
    // A read that ended has a time, asked for every value and worked meanwhile.
    if (bench_check(r.ended, "a full read did not end within %d ms: its time is no figure", BENCH_LIMIT_MS)) {
        bench_check_time(r.ms, 0.0, "a full read");
        bench_check(r.value_frames >= bench_value_frames_needed(),
                    "a full read sent %lld read frames for the values, fewer than the %d that ask for all of them",
                    r.value_frames, bench_value_frames_needed());
        bench_check_share(r.cpu_pct, "a full read");
        // Every value asked came back in 4 bytes.
        bench_check(r.bytes >= 4LL * bench_values_asked(),
                    "a full read ended with %lld bytes received, fewer than the replies of the %d values it asked for",
                    r.bytes, bench_values_asked());
    }
    return r;
}

double bench_median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

std::string bench_line_name(const bench_line_t &line)
{
    std::string name = line.mode == LINK_MODE_SERIAL ? "serial (pty)" : "tcp";
    if (line.gap_ms == 0)
        name += ", each byte on its own";
    else
        name += ", " + std::to_string(line.piece / line.gap_ms) + " bytes a millisecond";
    if (line.drop_pct > 0)
        name += ", " + std::to_string(line.drop_pct) + " % of the simulator's frames lost";
    return name;
}

// Full reads over the line at its pace: whether each ended with the simulator's values, the values
// asked again, and the time against the line's own time for the reply bytes received.
void bench_line_reads(e2e_sim_t &sim, const bench_line_t &line)
{
    const std::string name = bench_line_name(line);
    const std::string pace = "pace " + std::to_string(line.piece) + ":" + std::to_string(line.gap_ms);
    const std::string drop = "drop " + std::to_string(line.drop_pct) + " out";
    const long long dropped_before = sim.stat("dropped_out");
    if (sim.command(pace) != "ok" || sim.command(drop) != "ok") {
        bench_fail("%s: the simulator took no pace or loss", name.c_str());
        return;
    }
    // Bytes a millisecond; 0: pieces written at once, the line's own time is not known.
    const double rate = line.gap_ms > 0 ? static_cast<double>(line.piece) / line.gap_ms : 0.0;
    int complete = 0;
    std::string again;
    std::vector<double> times;
    std::vector<double> line_times;
    std::vector<double> ratios;
    std::vector<double> bytes;
    std::vector<double> value_bytes;
    std::vector<double> value_ratios;
    bench_read_t r{};
    for (int run = 0; run < BENCH_LINE_READS; ++run) {
        r = bench_full_read();
        const std::vector<uint16_t> unlike = e2e_unlike(sim.values(), param_values.data());
        if (!unlike.empty() && unlike.front() == 0xFFFF)
            bench_fail("%s: the simulator's values could not be read", name.c_str());
        complete += r.ended && unlike.empty() ? 1 : 0;
        again += (run ? " " : "") + std::to_string(r.asked_again);
        times.push_back(r.ms);
        bytes.push_back(static_cast<double>(r.bytes));
        if (rate > 0 && r.ended) {
            const double line_ms = static_cast<double>(r.bytes) / rate;
            line_times.push_back(line_ms);
            ratios.push_back(r.ms / line_ms);
            value_bytes.push_back(static_cast<double>(r.value_bytes));
            value_ratios.push_back(r.ms * rate / static_cast<double>(r.value_bytes));
            // Every ask answered once: its replies are among the bytes received.
            bench_check(line.drop_pct > 0 || r.asked_again > 0 || r.value_bytes <= r.bytes,
                        "%s: the replies to the read's own asks (%lld bytes) exceed the %lld bytes received",
                        name.c_str(), r.value_bytes, r.bytes);
            // The simulator writes a piece every gap at most: the bytes cannot have come much sooner
            // than the line delivers them (pieces queued before the read may leave together late on a
            // loaded machine, hence a tenth of slack).
            bench_check_time(r.ms, BENCH_LINE_LEAST * static_cast<double>(r.bytes - line.piece) / rate,
                             (name + ": a full read").c_str());
        }
    }
    const long long dropped = sim.stat("dropped_out") - dropped_before;
    std::printf("%s (%s%s%s): %d reads, complete %d of %d (store equal to the simulator's values), values asked again "
                "%s%s; median time %.0f ms",
                name.c_str(), pace.c_str(), line.drop_pct > 0 ? ", " : "", line.drop_pct > 0 ? drop.c_str() : "",
                BENCH_LINE_READS, complete, BENCH_LINE_READS, again.c_str(), line.drop_pct > 0 ? "" : " (goal 0)",
                bench_median(times));
    if (!ratios.empty()) {
        std::string each;
        for (double q : ratios) {
            char text[16];
            std::snprintf(text, sizeof text, "%s%.2f", each.empty() ? "" : " ", q);
            each += text;
        }
        std::printf("; the line's own time for the %.0f reply bytes received %.0f ms, ratio %.2f (each %s)",
                    bench_median(bytes), bench_median(line_times), bench_median(ratios), each.c_str());
        if (line.drop_pct == 0)
            std::printf(" (goal within %.1fx)", BENCH_LINE_RATIO_GOAL);
        std::printf("; for the %.0f bytes of the replies to the read's own asks alone %.0f ms, ratio %.2f",
                    bench_median(value_bytes), bench_median(value_bytes) / rate, bench_median(value_ratios));
    }
    std::printf("; last read: read frames %lld, of them %lld for the values (at least %d), CPU %.0f %% of a core",
                r.frames, r.value_frames, bench_value_frames_needed(), r.cpu_pct);
    if (line.drop_pct > 0)
        std::printf("; frames lost by the simulator %lld", dropped);
    std::printf("\n");
    // A line that loses frames lost some over these reads' dozens of frames.
    bench_check(line.drop_pct == 0 || dropped > 0, "%s: the simulator lost no frame over %d full reads", name.c_str(),
                BENCH_LINE_READS);
    sim.command("pace off");
    sim.command("drop 0 out");
}

// Full reads over a TCP line on which every answer comes delay ms later: the first on a new
// connection, timed from its first read frame to its end, as a user who connects sees it; then more
// on the same connection. Each against the goal, with the values asked more than once.
void bench_delayed_reads(e2e_sim_t &sim, int delay)
{
    const std::string name = "tcp, every answer " + std::to_string(delay) + " ms later";
    if (sim.command("delay " + std::to_string(delay) + " out") != "ok") {
        bench_fail("%s: the simulator took no delay", name.c_str());
        return;
    }
    const double goal = BENCH_DELAYED_ROUND_TRIPS_GOAL * delay + BENCH_DELAYED_EXTRA_MS_GOAL;
    std::string each;
    for (int run = 0; run < BENCH_LINE_READS; ++run) {
        bench_read_t r{};
        if (run == 0) {
            // A new connection: the engine's values are read again at once, as after any connect.
            bench_run_until([] { return !names_chan_read_any; }, BENCH_LIMIT_MS);
            bench_counts_clear();
            const uint32_t connections = link_connections();
            link_close();
            link_open();
            const bool connected = bench_run_until([&] { return link_connections() != connections; }, BENCH_LIMIT_MS);
            const bool ended = connected && bench_run_until(
                [] { return reply_state().read_asked && reply_state().read_done == 1; }, BENCH_LIMIT_MS);
            r.ended = ended && bench_first_read_seen;
            r.ms = r.ended ? bench_ms_since(bench_first_read_at) : 0;
            r.frames = bench_read_frames;
            r.value_frames = bench_value_frames;
            r.asked_again = static_cast<int32_t>(
                std::count_if(bench_asked.begin(), bench_asked.end(), [](uint16_t n) { return n > 1; }));
        } else {
            r = bench_full_read();
        }
        const std::vector<uint16_t> unlike = e2e_unlike(sim.values(), param_values.data());
        const bool complete = r.ended && unlike.empty();
        char text[160];
        std::snprintf(text, sizeof text, "%s%s %.0f ms (%.1f round trips), asked again %d, read frames %lld%s",
                      run ? "; " : "", run ? "then" : "first, on a new connection,", r.ms, r.ms / delay, r.asked_again,
                      r.frames, complete ? "" : ", NOT complete");
        each += text;
        const std::string read = name + ", read " + std::to_string(run + 1);
        if (bench_check(complete, "%s: did not end with the simulator's values", read.c_str())) {
            bench_check_time(r.ms, static_cast<double>(delay), read.c_str());
            bench_check(r.asked_again == 0, "%s: %d values asked more than once (goal 0)", read.c_str(), r.asked_again);
            bench_check(r.ms <= goal, "%s: took %.0f ms, more than the goal of %.0f ms", read.c_str(), r.ms, goal);
        }
    }
    std::printf("%s: %s (goal each: complete, 0 asked again, within %.0f round trips + %.0f ms = %.0f ms)\n",
                name.c_str(), each.c_str(), BENCH_DELAYED_ROUND_TRIPS_GOAL, BENCH_DELAYED_EXTRA_MS_GOAL, goal);
    sim.command("delay 0 out");
}

// Moves the program's link to the serial line of a simulator started with --pty, and reads
// everything once at the line's own speed.
bool bench_link_to_pty(const e2e_sim_t &sim)
{
    link_close();
    link_mode = LINK_MODE_SERIAL;
    std::snprintf(app_opt_com_name, sizeof app_opt_com_name, "%s", sim.pty_path.c_str());
    link_open();
    const bench_read_t r = bench_full_read();
    std::printf("serial (pty), the line's own speed: full read %s in %.0f ms, read frames %lld\n",
                r.ended ? "finished" : "NOT finished", r.ms, r.frames);
    return r.ended;
}

} // namespace

int main(int argc, char **argv)
{
    bench_program_env();
    QApplication qapp(argc, argv);
    const bool fast_only = argc == 2 && std::strcmp(argv[1], "--fast-only") == 0;
    const bool delayed_only = argc == 2 && std::strcmp(argv[1], "--delayed-only") == 0;
    if (argc > 2 || (argc == 2 && !fast_only && !delayed_only)) {
        std::fprintf(stderr, "usage: bench_fullread [--fast-only | --delayed-only]\n");
        return 2;
    }
    bench_print_load();

    e2e_sim_t sim;
    if (!sim.start({"--tcp", "0", "--bind", "127.0.0.1"})) {
        std::printf("the mixer simulator did not start\n");
        return 1;
    }
    std::unique_ptr<QWidget> window = bench_program_window();
    link_mode = LINK_MODE_TCP;
    link_tcp_port = sim.tcp_port;
    app_init(1, argv);
    sync_link_send = bench_count_send;
    sync_link_poll = bench_count_poll;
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
    std::vector<double> shown;
    for (int run = 1; run <= BENCH_RUNS; ++run) {
        const bench_read_t r = bench_full_read();
        const double limit = static_cast<double>(r.frames) * rtt;
        ratios.push_back(r.ms / limit);
        char on_screen[48] = "not drawn after it";
        if (r.shown_ms >= 0) {
            std::snprintf(on_screen, sizeof on_screen, "drawn at %.1f ms", r.shown_ms);
            shown.push_back(r.shown_ms);
        }
        std::printf("  full read %d: %s in %.1f ms, %s, read frames %lld; one frame a round trip %.1f ms, ratio %.2f\n",
                    run, r.ended ? "finished" : "NOT finished", r.ms, on_screen, r.frames, limit, r.ms / limit);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("  median ratio %.2f, worst %.2f (goal: within %.0fx of one frame a round trip); the window drew the "
                "read's end %d times of %d within %d ms of it",
                ratios[ratios.size() / 2], ratios.back(), BENCH_RATIO_GOAL, static_cast<int>(shown.size()), BENCH_RUNS,
                BENCH_SHOWN_LIMIT_MS);
    if (!shown.empty())
        std::printf(", at %.1f ms from the ask (median)", bench_median(shown));
    std::printf("\n");

    if (fast_only) {
        app_shutdown();
        return bench_check_exit(0);
    }
    if (delayed_only) {
        for (int delay : BENCH_DELAYS_MS)
            bench_delayed_reads(sim, delay);
        app_shutdown();
        return bench_check_exit(0);
    }
    for (const bench_line_t &line : BENCH_LINES)
        if (line.mode == LINK_MODE_TCP)
            bench_line_reads(sim, line);
    for (int delay : BENCH_DELAYS_MS)
        bench_delayed_reads(sim, delay);
    e2e_sim_t pty_sim;
    if (!pty_sim.start({"--pty"}) || !bench_link_to_pty(pty_sim)) {
        bench_fail("the simulator on a pseudo-terminal did not start or was not read");
        app_shutdown();
        return bench_check_exit(1);
    }
    for (const bench_line_t &line : BENCH_LINES)
        if (line.mode == LINK_MODE_SERIAL)
            bench_line_reads(pty_sim, line);
    app_shutdown();
    return bench_check_exit(0);
}
