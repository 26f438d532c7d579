// Paint benchmark: how cheaply the screen keeps up.
//  - The full repaint of the 1280x800 window on the busiest pages (the fader bank with its
//    meters, the CH1-8 overview with meters and send bars, the input editor's PEQ view), and
//    the repaint after one meter step (every meter of the page at a new level), as medians.
//  - The share of a core that a 30 Hz meter stream costs: the program's own start-up and main
//    loop against the mixer simulator pushing every meter word 30 times a second, process CPU
//    time over wall time for 10 s, on the first page and on the fader bank.
// Usage: netjail bench_paint [--repaints [STOP]]. The stream runs in a child process of its own
// (bench_paint --stream PAGE), so that each measures a program as it starts; --repaints leaves
// the streams out (for a profiler), and with a tour stop (brief_channel.ch1-8) repaints only
// that page.
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <arpa/inet.h>

#include "app/app.h"
#include "app/watchdog.h"
#include "app/protocol/discovery.h"
#include "app/protocol/link.h"
#include "app/protocol/sync.h"
#include "app/ui/i18n.h"
#include "app/shell/ui_start.h"
#include "app/widgets/button.h"
#include "app/widgets/meter.h"
#include "platform/linux/asset_store.h"
#include "platform/linux/window.h"
#include "tests/support/sim_harness.h"
#include "tools/ui_review/screen_tour.h"

namespace {

using bench_clock_t = std::chrono::steady_clock;

constexpr double BENCH_REPAINT_GOAL_MS = 5.0;
constexpr double BENCH_STREAM_GOAL_PCT = 10.0;
constexpr int32_t BENCH_REPAINTS = 60;
constexpr int32_t BENCH_WARM_REPAINTS = 5;
constexpr int32_t BENCH_METER_STEPS = 60;
constexpr const char *BENCH_METER_RATE = "30";
constexpr int32_t BENCH_STREAM_MS = 10000;
// Time for the full read after connecting and for the page to settle before the stream is measured.
constexpr int32_t BENCH_STREAM_SETTLE_MS = 3000;

struct bench_page_t {
    const char *title;
    const char *stop;  // the screen tour's stop that shows it
};

constexpr std::array<bench_page_t, 3> BENCH_PAGES = {{
    {"FADER (brief_fader) with meters", "brief_fader.ch1-16"},
    {"CH1-8 overview (brief_channel) with meters and send bars", "brief_channel.ch1-8"},
    {"input editor (edit_input) PEQ view", "edit_input.ch1.peq"},
}};

// The stream's pages: where the program starts, and the fader bank.
constexpr std::array<bench_page_t, 2> BENCH_STREAM_PAGES = {{
    {"first page (CH1-8 overview)", ""},
    {"FADER (brief_fader)", "brief_fader.ch1-16"},
}};

double bench_median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

const screen_tour_stop_t *bench_stop(std::string_view name)
{
    for (const screen_tour_stop_t &stop : screen_tour_stops())
        if (name == stop.name)
            return &stop;
    return nullptr;
}

// Every meter of the window at a level of its own between about half and full scale, moved
// on by step.
void bench_set_meters(const QList<meter_widget_t *> &meters, int32_t step)
{
    int32_t i = 0;
    for (meter_widget_t *w : meters) {
        const int32_t level = 60 + ((i * 7 + step * 10) % 60);
        meter_set_value(w, level);
        ++i;
    }
}

void bench_flush_updates()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void bench_repaint_page(QWidget *window, const bench_page_t &page)
{
    const screen_tour_stop_t *stop = bench_stop(page.stop);
    if (!stop) {
        std::printf("%s: no such screen\n", page.title);
        return;
    }
    screen_tour_show(*stop);
    // Found once: what a step costs is the meters' own work, as when the link sets them.
    const QList<meter_widget_t *> meters = window->findChildren<meter_widget_t *>();
    bench_set_meters(meters, 0);
    bench_flush_updates();

    QElapsedTimer t;
    std::vector<double> full;
    for (int32_t i = 0; i < BENCH_WARM_REPAINTS + BENCH_REPAINTS; ++i) {
        t.start();
        window->repaint();
        if (i >= BENCH_WARM_REPAINTS)
            full.push_back(t.nsecsElapsed() / 1e6);
    }
    std::vector<double> step;
    for (int32_t i = 1; i <= BENCH_METER_STEPS; ++i) {
        t.start();
        bench_set_meters(meters, i);
        bench_flush_updates();
        step.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("%s: full repaint %.2f ms (goal: under %.0f ms), one meter step %.2f ms\n", page.title,
                bench_median(full), BENCH_REPAINT_GOAL_MS, bench_median(step));
    screen_tour_leave(*stop);
}

int bench_repaints(QWidget *window, std::string_view only)
{
    screen_tour_begin("en");
    for (const bench_page_t &page : BENCH_PAGES)
        if (only.empty() || only == page.stop)
            bench_repaint_page(window, page);
    screen_tour_end();
    return 0;
}

double bench_cpu_s()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

void bench_run_ticks(int32_t ms)
{
    const auto end = bench_clock_t::now() + std::chrono::milliseconds(ms);
    while (bench_clock_t::now() < end && !window_quit())
        app_tick();
}

// What the user does in the device list to work with the simulator: its address becomes the
// link's target, a full read starts, the dialog closes.
bool bench_connect()
{
    link_target_ip.store(htonl(INADDR_LOOPBACK));
    sync_request_all();
    for (button_t *w : window_screen()->findChildren<button_t *>()) {
        if (std::strcmp(button_get_text(w), i18n_get_text("Demo")) == 0) {
            w->click();
            return true;
        }
    }
    return false;
}

// The child: the program against a simulator that pushes every meter word 30 times a second.
int bench_stream(int argc, char **argv, const char *stop_name)
{
    if (!discovery_broadcast_addrs().empty()) {
        std::printf("run inside the network jail: the device list would broadcast on this machine's adapters\n");
        return 1;
    }
    simtest::sim_process_t sim;
    if (!sim.start({"--udp", "0", "--bind", "127.0.0.1", "--meter-rate", BENCH_METER_RATE})) {
        std::printf("the mixer simulator did not start\n");
        return 1;
    }
    link_udp_port = sim.udp_port;

    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    asset_store_mount(ASSET_STORE_ROOT);
    std::unique_ptr<QWidget> window = window_init(WINDOW_WIDTH, WINDOW_HEIGHT, false);
    ui_start_install();
    const std::array<char *, 1> app_argv = {argv[0]};
    app_init(1, const_cast<char **>(app_argv.data()));
    bench_run_ticks(BENCH_STREAM_SETTLE_MS / 10);
    if (!bench_connect()) {
        std::printf("the device list was not found\n");
        return 1;
    }
    if (*stop_name) {
        const screen_tour_stop_t *stop = bench_stop(stop_name);
        if (!stop)
            return 1;
        screen_tour_show(*stop);
    }
    bench_run_ticks(BENCH_STREAM_SETTLE_MS);
    if (!app_link_alive) {
        std::printf("the link to the simulator did not come up\n");
        return 1;
    }

    const double cpu0 = bench_cpu_s();
    const auto t0 = bench_clock_t::now();
    bench_run_ticks(BENCH_STREAM_MS);
    const double cpu = bench_cpu_s() - cpu0;
    const double wall = std::chrono::duration<double>(bench_clock_t::now() - t0).count();
    std::printf("%.1f\n", 100.0 * cpu / wall);
    return app_link_alive ? 0 : 1;
}

// Runs this program with --stream in a child process; the CPU share it printed, or -1.
double bench_stream_child(const bench_page_t &page)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl("/proc/self/exe", "bench_paint", "--stream", page.stop, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The share is the last line; anything before it is the program's own console output.
    const size_t end = text.find_last_not_of('\n');
    const size_t start = end == std::string::npos ? std::string::npos : text.find_last_of('\n', end);
    const std::string last = end == std::string::npos ? "" : text.substr(start == std::string::npos ? 0 : start + 1);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("%s: stream failed: %s\n", page.title, last.c_str());
        return -1;
    }
    return std::atof(last.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--stream") == 0)
        return bench_stream(argc, argv, argv[2]);
    const bool repaints_only = (argc == 2 || argc == 3) && std::strcmp(argv[1], "--repaints") == 0;
    const std::string_view only = repaints_only && argc == 3 ? argv[2] : "";

    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        asset_store_mount(ASSET_STORE_ROOT);
        std::unique_ptr<QWidget> window = window_init(WINDOW_WIDTH, WINDOW_HEIGHT, false);
        bench_repaints(window.get(), only);
    }
    if (repaints_only)
        return 0;
    for (const bench_page_t &page : BENCH_STREAM_PAGES) {
        const double pct = bench_stream_child(page);
        if (pct >= 0)
            std::printf("30 Hz meter stream on the %s: %.1f %% of a core (goal: under %.0f %%)\n", page.title, pct,
                        BENCH_STREAM_GOAL_PCT);
    }
    return 0;
}
