// Start-up benchmark: the program's own start-up on the offscreen platform, as main runs it
// (the local-engine probe and the UI font's loading started, the splash for its three seconds,
// then the window and app_init with the link opened, the first pages and the device list with
// its first discovery). Measures how long after the splash the window's first frame is drawn (and how
// much of that the main thread spent working), how long the main loop goes without handling
// events from then until the first discovery has ended (how late the screen can answer a tap),
// and the process's peak memory. Run it inside the
// network jail:
//   netjail bench_startup
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <ctime>
#include <sys/resource.h>

#include "app/app.h"
#include "app/dialogs/devlist.h"
#include "app/shell/ui_start.h"
#include "app/ui/res.h"
#include "bench/bench_check.h"
#include "platform/linux/asset_store.h"
#include "platform/linux/splash.h"
#include "platform/linux/window.h"

namespace {

using bench_clock_t = std::chrono::steady_clock;

constexpr double BENCH_FRAME_GOAL_MS = 200.0;
constexpr double BENCH_PAUSE_GOAL_MS = 100.0;
constexpr int BENCH_FRAME_LIMIT_MS = 10000;
// From the first frame: the device list's first discovery starts 100 ms after the dialog and
// takes at least 400 ms.
constexpr int BENCH_WATCH_MS = 1500;
constexpr int BENCH_PULSE_MS = 5;
// A precise timer keeps to the millisecond; the thread's processor time and the steady clock are
// read a moment apart.
constexpr double BENCH_TIMER_SLACK_MS = 1.0;
constexpr double BENCH_CPU_CLOCK_SLACK_MS = 0.5;

double bench_ms(bench_clock_t::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time of the calling thread in ms: the main thread's own work, whatever else the
// machine is busy with.
double bench_thread_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The platform plugin's notes on what it cannot do (the offscreen one has no window opacity
// for the splash's fade) are left out; everything else is printed.
void bench_message(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (!text.startsWith(QStringLiteral("This plugin does not support")))
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Notes when the window's first frame has been drawn (the pass that handles the first paint
// event ends before a zero-time timer posted from it runs), and from then on beats a steady
// pulse of the GUI's timers: the longest gap between two beats is the longest time the main
// loop did not handle events.
class first_frame_probe : public QObject {
public:
    first_frame_probe()
    {
        pulse.setTimerType(Qt::PreciseTimer);
        connect(&pulse, &QTimer::timeout, this, [this] { beat(); });
    }

    bool painted = false;
    bench_clock_t::time_point drawn{};
    double drawn_cpu_ms = 0.0;
    double longest_pause_ms = 0.0;
    bool discovered = false;  // a discovery ran while the pulse was beating

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            QTimer::singleShot(0, this, [this] {
                drawn = bench_clock_t::now();
                drawn_cpu_ms = bench_thread_cpu_ms();
                last_beat = drawn;
                pulse.start(BENCH_PULSE_MS);
            });
        }
        return false;
    }

private:
    void beat()
    {
        const auto now = bench_clock_t::now();
        longest_pause_ms = std::max(longest_pause_ms, bench_ms(now - last_beat));
        last_beat = now;
        discovered = discovered || devlist_is_searching();
    }

    QTimer pulse;
    bench_clock_t::time_point last_beat{};
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    qInstallMessageHandler(bench_message);
    bench_print_load();

    const auto splash_start = bench_clock_t::now();
    asset_store_mount(ASSET_STORE_ROOT);
    app_probe_start();
    res_font_preload_start();
    splash_show();
    const auto splash_end = bench_clock_t::now();
    const double cpu_at_splash_end = bench_thread_cpu_ms();
    res_font_preload_finish();

    std::unique_ptr<QWidget> window = window_init(WINDOW_WIDTH, WINDOW_HEIGHT, false);
    first_frame_probe probe;
    window->installEventFilter(&probe);
    ui_start_install();
    app_init(argc, argv);

    QElapsedTimer limit;
    limit.start();
    while (probe.drawn == bench_clock_t::time_point{} && limit.elapsed() < BENCH_FRAME_LIMIT_MS)
        app_tick();
    const auto watch_end = probe.drawn + std::chrono::milliseconds(BENCH_WATCH_MS);
    while (bench_clock_t::now() < watch_end)
        app_tick();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double splash_ms = bench_ms(splash_end - splash_start);
    std::printf("splash: %.0f ms (about 3000 ms as specified)\n", splash_ms);
    // The splash fades in and holds for fixed times: it cannot end sooner.
    bench_check(splash_ms >= SPLASH_FADE_MS + SPLASH_HOLD_MS, "the splash ended after %.0f ms, before its own %u ms",
                splash_ms, SPLASH_FADE_MS + SPLASH_HOLD_MS);
    const bool shown = probe.drawn != bench_clock_t::time_point{};
    if (!shown) {
        std::printf("first frame: NOT shown (goal: under %.0f ms after the splash)\n", BENCH_FRAME_GOAL_MS);
    } else {
        const double wall_ms = bench_ms(probe.drawn - splash_end);
        const double cpu_ms = probe.drawn_cpu_ms - cpu_at_splash_end;
        std::printf("first frame: drawn %.1f ms after the splash, %.1f ms of the main thread's processor time "
                    "(goal: under %.0f ms)\n",
                    wall_ms, cpu_ms, BENCH_FRAME_GOAL_MS);
        // Building the window and its pages is work of the main thread, which cannot take more of
        // its processor time than the time that passed.
        bench_check_time(wall_ms, 0.0, "the first frame");
        bench_check_time(cpu_ms, 0.0, "the main thread's work for the first frame");
        bench_check(cpu_ms <= wall_ms + BENCH_CPU_CLOCK_SLACK_MS,
                    "the main thread worked %.1f ms for the first frame in %.1f ms", cpu_ms, wall_ms);
    }
    std::printf("answering: the main loop paused at most %.1f ms in the %d ms after the first frame%s "
                "(goal: under %.0f ms)\n",
                probe.longest_pause_ms, BENCH_WATCH_MS, probe.discovered ? ", the first discovery included" : "",
                BENCH_PAUSE_GOAL_MS);
    if (shown) {
        // The pulse beats every BENCH_PULSE_MS at the soonest, and the watch is to include the
        // first discovery.
        bench_check(probe.longest_pause_ms >= BENCH_PULSE_MS - BENCH_TIMER_SLACK_MS,
                    "the longest pause, %.1f ms, is shorter than the %d ms pulse that measures it",
                    probe.longest_pause_ms, BENCH_PULSE_MS);
        bench_check(probe.discovered, "no discovery ran while the pauses were measured");
    }
    const double peak_mb = usage.ru_maxrss / 1024.0;
    std::printf("peak memory: %.1f MB (goal: under 120 MB)\n", peak_mb);
    // The window's own pixels are held at least once.
    const double window_mb = static_cast<double>(WINDOW_WIDTH) * WINDOW_HEIGHT * 4 / (1024.0 * 1024.0);
    bench_check(peak_mb >= window_mb, "peak memory %.1f MB is less than the window's %.1f MB of pixels", peak_mb,
                window_mb);
    bench_check(shown, "the first frame was never drawn");
    return bench_check_exit(0);
}
