// Paint benchmark: how cheaply the screen keeps up.
//  - The full repaint of the 1280x800 window on the busiest pages (the fader bank with its
//    meters, the CH1-8 overview with meters and send bars, the input editor's PEQ view), and
//    the frame after one meter step (every meter of the page at a new level), as medians. Each
//    goes the way a frame of the program goes, once the window's frame period is over (a repaint
//    asked for sooner is held back until then), and counts only when the window painted it: the
//    whole window for a repaint, the meters for a step.
//  - The share of a core that a 30 Hz meter stream costs: the program's own start-up and main
//    loop against the mixer simulator pushing every meter word 30 times a second, process CPU
//    time over wall time for 10 s, on the first page and on the fader bank, with the frames a
//    second the window drew meanwhile.
// A figure that cannot be right (nothing painted, a time below what writing the pixels takes, no
// frame while the meters move, more frames than the frame period allows) ends it with a non-zero
// exit.
// Usage: netjail bench_paint [--repaints [STOP]]. The stream runs in a child process of its own
// (bench_paint --stream PAGE), so that each measures a program as it starts; --repaints leaves
// the streams out (for a profiler: the frames are drawn in bench_draw_frame), and with a tour
// stop (brief_channel.ch1-8) repaints only that page.
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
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
#include "bench/bench_check.h"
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

// Hands out what was posted, the window's update request among it: the frame that request asks
// for is drawn (once the frame period is over). Out of line, so that a profiler can collect the
// frames alone (valgrind --tool=callgrind --toggle-collect='*bench_draw_frame*').
[[gnu::noinline]] void bench_draw_frame()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // A request the window held back before (a page's timer asked for a frame too soon) comes
    // again from its frame timer, which has just run.
    QCoreApplication::sendPostedEvents();
}

// What the window painted: its frames (update requests of the window that painted something),
// the part of the window its widgets painted, and the paint events of its meters with the pixels
// they cover.
class bench_paint_probe : public QObject {
public:
    explicit bench_paint_probe(QWidget *watched) : window(watched) { qApp->installEventFilter(this); }
    ~bench_paint_probe() override { qApp->removeEventFilter(this); }

    void reset()
    {
        frames = 0;
        painted.clear();
        meter_paints = 0;
        meter_pixels = 0;
    }
    // Whether every pixel of the window was painted. Worked out here, after the timing: joining
    // the regions as they come costs more than some widgets' own painting.
    bool whole() const
    {
        QRegion left(window->rect());
        for (const QRect &r : painted)
            left -= r;
        return left.isEmpty();
    }

    QWidget *window;
    int64_t frames = 0;
    std::vector<QRect> painted;  // in the window's coordinates, as the paint events came
    int64_t meter_paints = 0;
    int64_t meter_pixels = 0;

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (target == window && event->type() == QEvent::UpdateRequest) {
            ++requests;
        } else if (event->type() == QEvent::Paint) {
            auto *w = qobject_cast<QWidget *>(target);
            if (!w || w->window() != window)
                return false;
            if (counted != requests) {
                counted = requests;
                ++frames;
            }
            const QRegion &region = static_cast<QPaintEvent *>(event)->region();
            const QPoint at = w->mapTo(window, QPoint(0, 0));
            for (const QRect &r : region)
                painted.push_back(r.translated(at));
            if (dynamic_cast<meter_widget_t *>(w)) {
                ++meter_paints;
                for (const QRect &r : region)
                    meter_pixels += static_cast<int64_t>(r.width()) * r.height();
            }
        }
        return false;
    }

private:
    int64_t requests = 0;
    int64_t counted = -1;
};

// A frame may be drawn: the window's frame period since the previous one is over.
void bench_frame_period()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(WINDOW_FRAME_MS + 1));
}

constexpr double BENCH_PIXEL_BYTES = 4.0;  // the screen's 32-bit pixels

// Processor time of the calling thread in ms: its own work, whatever else the machine is busy with.
double bench_thread_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct bench_full_t {
    double ms;      // median; -1 when a repaint was not painted whole
    double cpu_ms;  // median of the main thread's processor time
};

// The full repaints of the window, each the only frame of its frame period. The window asks to
// be drawn whole, and so does each widget that paints all its pixels itself (the meters): drawing
// the window leaves those as they are. The frame that draws them is timed.
bench_full_t bench_full_repaints(QWidget *window, bench_paint_probe &probe, const char *title)
{
    QElapsedTimer t;
    std::vector<double> full;
    std::vector<double> cpu;
    QList<QWidget *> opaque = window->findChildren<QWidget *>();
    opaque.removeIf([](const QWidget *w) { return !w->testAttribute(Qt::WA_OpaquePaintEvent); });
    for (int32_t i = 0; i < BENCH_WARM_REPAINTS + BENCH_REPAINTS; ++i) {
        bench_frame_period();
        window->update();
        for (QWidget *w : opaque)
            w->update();
        probe.reset();
        const double cpu0 = bench_thread_cpu_ms();
        t.start();
        bench_draw_frame();
        const double ms = t.nsecsElapsed() / 1e6;
        const double cpu_ms = bench_thread_cpu_ms() - cpu0;
        if (!bench_check(probe.frames == 1 && probe.whole(), "%s: full repaint %d drew %s", title, i + 1,
                         probe.frames == 0 ? "no frame" : "a frame without the whole window"))
            return {-1.0, 0.0};
        if (i >= BENCH_WARM_REPAINTS) {
            full.push_back(ms);
            cpu.push_back(cpu_ms);
        }
    }
    const bench_full_t r{bench_median(full), bench_median(cpu)};
    const double pixels = static_cast<double>(window->width()) * window->height();
    bench_check_time(r.ms, bench_bytes_min_ms(pixels * BENCH_PIXEL_BYTES), "a full repaint");
    bench_check_time(r.cpu_ms, bench_bytes_min_ms(pixels * BENCH_PIXEL_BYTES), "the main thread's work for a full repaint");
    return r;
}

struct bench_steps_t {
    double ms;       // median; -1 when a step drew no meter
    int64_t drawn;   // meters the last step drew (those of the page shown)
};

// The meter steps, each the meters set and the frame that draws them.
bench_steps_t bench_meter_steps(const QList<meter_widget_t *> &meters, bench_paint_probe &probe, const char *title)
{
    QElapsedTimer t;
    std::vector<double> step;
    for (int32_t i = 1; i <= BENCH_METER_STEPS; ++i) {
        bench_frame_period();
        probe.reset();
        t.start();
        bench_set_meters(meters, i);
        bench_draw_frame();
        const double ms = t.nsecsElapsed() / 1e6;
        if (!bench_check(probe.frames == 1 && probe.meter_paints > 0, "%s: meter step %d drew %s", title, i,
                         probe.frames == 0 ? "no frame" : "no meter"))
            return {-1.0, 0};
        // Each step at least writes the pixels of the meters it painted.
        if (!bench_check_time(ms, bench_bytes_min_ms(static_cast<double>(probe.meter_pixels) * BENCH_PIXEL_BYTES),
                              "a meter step"))
            return {-1.0, 0};
        step.push_back(ms);
    }
    return {bench_median(step), probe.meter_paints};
}

void bench_repaint_page(QWidget *window, const bench_page_t &page)
{
    const screen_tour_stop_t *stop = bench_stop(page.stop);
    if (!stop) {
        bench_fail("%s: no such screen", page.title);
        return;
    }
    screen_tour_show(*stop);
    // Found once: what a step costs is the meters' own work, as when the link sets them.
    const QList<meter_widget_t *> meters = window->findChildren<meter_widget_t *>();
    bench_set_meters(meters, 0);
    bench_draw_frame();

    bench_paint_probe probe(window);
    const bench_full_t full = bench_full_repaints(window, probe, page.title);
    const bench_steps_t step = meters.isEmpty() ? bench_steps_t{-1.0, 0} : bench_meter_steps(meters, probe, page.title);
    std::printf("%s: full repaint ", page.title);
    if (full.ms >= 0)
        std::printf("%.2f ms, %.2f ms of the main thread's processor time (goal: under %.0f ms)", full.ms, full.cpu_ms,
                    BENCH_REPAINT_GOAL_MS);
    else
        std::printf("NOT measured");
    if (meters.isEmpty())
        std::printf(", no meters\n");
    else if (step.ms >= 0)
        std::printf(", one meter step (%lld meters drawn) %.2f ms\n", static_cast<long long>(step.drawn), step.ms);
    else
        std::printf(", one meter step NOT measured\n");
    screen_tour_leave(*stop);
}

void bench_repaints(QWidget *window, std::string_view only)
{
    screen_tour_begin("en");
    int32_t pages = 0;
    for (const bench_page_t &page : BENCH_PAGES)
        if (only.empty() || only == page.stop) {
            bench_repaint_page(window, page);
            ++pages;
        }
    screen_tour_end();
    bench_check(pages > 0, "no page repainted: %.*s is none of the measured tour stops", static_cast<int>(only.size()),
                only.data());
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

    bench_paint_probe probe(window.get());
    const double cpu0 = bench_cpu_s();
    const auto t0 = bench_clock_t::now();
    bench_run_ticks(BENCH_STREAM_MS);
    const double cpu = bench_cpu_s() - cpu0;
    const double wall = std::chrono::duration<double>(bench_clock_t::now() - t0).count();
    const double pct = 100.0 * cpu / wall;
    const double fps = static_cast<double>(probe.frames) / wall;
    // Meters that move are drawn, and no faster than the frame period lets the window draw.
    bench_check_share(pct, "the meter stream");
    bench_check(probe.frames > 0 && probe.meter_paints > 0, "the meter stream drew %lld frames, %lld meters",
                static_cast<long long>(probe.frames), static_cast<long long>(probe.meter_paints));
    bench_check(fps <= 1000.0 / WINDOW_FRAME_MS + 1.0 / wall, "the meter stream drew %.1f frames a second, more than one per %d ms",
                fps, WINDOW_FRAME_MS);
    bench_check(app_link_alive != 0, "the link to the simulator went down during the meter stream");
    std::printf("%.1f %.1f\n", pct, fps);
    return bench_check_exit(0);
}

struct bench_stream_t {
    double pct;  // of a core; -1 when the stream failed
    double fps;  // frames the window drew a second
};

// Runs this program with --stream in a child process; the CPU share and frame rate it printed.
bench_stream_t bench_stream_child(const bench_page_t &page)
{
    int out[2];
    if (pipe(out) != 0)
        return {-1, 0};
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
    // The share and the frame rate are the last line; anything before it is the program's own
    // console output.
    const size_t end = text.find_last_not_of('\n');
    const size_t start = end == std::string::npos ? std::string::npos : text.find_last_of('\n', end);
    const std::string last = end == std::string::npos ? "" : text.substr(start == std::string::npos ? 0 : start + 1);
    bench_stream_t r{-1, 0};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(last.c_str(), "%lf %lf", &r.pct, &r.fps) != 2) {
        bench_fail("%s: stream failed: %s", page.title, last.c_str());
        return {-1, 0};
    }
    return r;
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

    bench_print_load();
    {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        asset_store_mount(ASSET_STORE_ROOT);
        std::unique_ptr<QWidget> window = window_init(WINDOW_WIDTH, WINDOW_HEIGHT, false);
        bench_repaints(window.get(), only);
    }
    if (repaints_only)
        return bench_check_exit(0);
    for (const bench_page_t &page : BENCH_STREAM_PAGES) {
        const bench_stream_t r = bench_stream_child(page);
        if (r.pct >= 0)
            std::printf("30 Hz meter stream on the %s: %.1f %% of a core (goal: under %.0f %%), %.1f frames a second\n",
                        page.title, r.pct, BENCH_STREAM_GOAL_PCT, r.fps);
    }
    return bench_check_exit(0);
}
