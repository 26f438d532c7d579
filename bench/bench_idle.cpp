// Idle benchmark: the program's own main loop (window, GUI timers, app_tick with the window's
// wait) left alone on its first page, in three states: the device list open as at start, offline
// after "Demo", and connected to an idle mixer simulator (a child process, so its work is not
// counted). For each it measures how often the process's threads wake up (voluntary context
// switches), how often the main loop passes, and the share of one core the process uses, as
// medians over several windows. Run it inside the network jail:
//   netjail bench_idle
#include <QApplication>

#include <arpa/inet.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/dialogs/devlist.h"
#include "app/model/param_store.h"
#include "app/protocol/link.h"
#include "app/protocol/sync.h"
#include "app/watchdog.h"
#include "bench/bench_check.h"
#include "bench/bench_program.h"
#include "tests/support/sim_harness.h"

namespace {

using bench_clock_t = std::chrono::steady_clock;

constexpr double BENCH_CPU_GOAL_PCT = 2.0;
// What the cadences need per second, as main-loop passes and as wake-ups of the process (the
// main loop sleeps until the next thing is due, so nothing else makes a pass):
// - offline, the watchdog's run (1 s), whose pass asks for its keep-alive and status reads, which
//   nobody answers: an ask that is awaited goes out again only after the retry time, which backs
//   off to its longest (3 s) while nothing answers, so a run now and then has a pass that sends
//   and one that sees the ask fall overdue (about 2 passes); besides, the first page's and the
//   meter bridge's 100 ms meter timers (10 wake-ups when they fire together, none of them a
//   main-loop pass);
// - connected, ten meter polls a second (the meter bridge's timer), each a pass that sends the
//   reads, the reply (a wake-up of the receive thread and of the main loop) and the pass the
//   reply wakes at once (read batches at reply speed); the watchdog's reads alike, and the media
//   unit's status frame.
struct bench_goal_t {
    double passes;   // about what the cadences need
    double wakeups;  // at most
};
constexpr bench_goal_t BENCH_GOAL_OFFLINE = {2.0, 15.0};
constexpr bench_goal_t BENCH_GOAL_CONNECTED = {35.0, 35.0};

constexpr int BENCH_START_MS = 1500;    // start-up and the device list's first search
constexpr int BENCH_SETTLE_MS = 2000;   // after a change of state
constexpr int BENCH_WINDOW_MS = 2000;   // one measurement
constexpr int BENCH_WINDOWS = 5;
constexpr int BENCH_CONNECT_LIMIT_MS = 20000;

long long bench_passes = 0;

// Voluntary context switches of every thread of this process, those that have ended included:
// how often they went to sleep and were woken; -1 when they cannot be read.
long long bench_wakeups()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return usage.ru_nvcsw;
}

double bench_cpu_s()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Main-loop passes, counted, until done() holds or limit_ms have passed.
bool bench_run_counted(const std::function<bool()> &done, int limit_ms)
{
    return bench_run_until(done, limit_ms, [] { ++bench_passes; });
}

void bench_run_for(int ms)
{
    bench_run_counted([] { return false; }, ms);
}

struct bench_window_t {
    double passes;   // per second
    double wakeups;  // per second
    double cpu_pct;  // of one core
};

// One measurement. The loop passes at least once a second (the link watchdog's run), and each
// pass waits, so in a window of two seconds it passes, sleeps and works.
bench_window_t bench_window(const char *state)
{
    const long long passes0 = bench_passes;
    const long long wakeups0 = bench_wakeups();
    const double cpu0 = bench_cpu_s();
    const auto t0 = bench_clock_t::now();
    bench_run_for(BENCH_WINDOW_MS);
    const double s = std::chrono::duration<double>(bench_clock_t::now() - t0).count();
    const long long wakeups1 = bench_wakeups();
    const bench_window_t w{static_cast<double>(bench_passes - passes0) / s,
                           static_cast<double>(wakeups1 - wakeups0) / s, (bench_cpu_s() - cpu0) / s * 100.0};
    bench_check(w.passes > 0, "%s: no main-loop pass in %.1f s", state, s);
    bench_check(wakeups0 >= 0 && wakeups1 >= 0 && w.wakeups > 0, "%s: %s", state,
                wakeups0 < 0 || wakeups1 < 0 ? "the threads' context switches could not be read" : "no wake-up in a window");
    bench_check_share(w.cpu_pct, state);
    return w;
}

double bench_median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void bench_measure(const char *state, const bench_goal_t &goal)
{
    bench_run_for(BENCH_SETTLE_MS);
    std::vector<double> passes, wakeups, cpu;
    for (int i = 0; i < BENCH_WINDOWS; ++i) {
        const bench_window_t w = bench_window(state);
        passes.push_back(w.passes);
        wakeups.push_back(w.wakeups);
        cpu.push_back(w.cpu_pct);
    }
    std::printf("%s:\n", state);
    std::printf("  main-loop passes: %6.1f /s (the cadences need about %.0f /s)\n", bench_median(passes), goal.passes);
    std::printf("  wake-ups:         %6.1f /s (goal: at most %.0f /s)\n", bench_median(wakeups), goal.wakeups);
    std::printf("  CPU:              %6.2f %% of a core, min %.2f, max %.2f (goal: under %.0f %%)\n", bench_median(cpu),
                *std::min_element(cpu.begin(), cpu.end()), *std::max_element(cpu.begin(), cpu.end()),
                BENCH_CPU_GOAL_PCT);
}

} // namespace

int main(int argc, char **argv)
{
    bench_program_env();
    QApplication qapp(argc, argv);
    bench_print_load();
    std::unique_ptr<QWidget> window = bench_program_window();
    app_init(argc, argv);
    bench_run_for(BENCH_START_MS);

    bench_measure("device list open (start)", BENCH_GOAL_OFFLINE);

    if (!bench_close_devlist(BENCH_SETTLE_MS)) {
        std::printf("the device list did not close\n");
        return 1;
    }
    bench_measure("offline (Demo)", BENCH_GOAL_OFFLINE);

    simtest::sim_process_t sim;
    if (!sim.start({"--udp", "0", "--bind", "127.0.0.1"})) {
        std::printf("the mixer simulator did not start\n");
        return 1;
    }
    link_udp_port = sim.udp_port;
    devlist_open();
    link_target_ip.store(htonl(INADDR_LOOPBACK));
    sync_request_all();
    // With a target set first, as "Connect" does.
    if (!bench_close_devlist(BENCH_SETTLE_MS) ||
        !bench_run_counted([] { return app_link_alive && !sync_read_any && !sync_write_any; }, BENCH_CONNECT_LIMIT_MS)) {
        std::printf("the link to the simulator did not come up\n");
        return 1;
    }
    bench_measure("connected to an idle simulator", BENCH_GOAL_CONNECTED);
    bench_check(app_link_alive != 0, "the link to the simulator went down while it was measured as connected");
    return bench_check_exit(0);
}
