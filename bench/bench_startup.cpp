// Start-up benchmark: time from process entry to the first frame of the window on the
// offscreen platform (the same start-up as the program: GUI, window, app_init with the link
// opened, first pages), and the process's peak memory once started. Run inside the network jail:
//   netjail bench_startup
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

#include "app/app.h"
#include "app/shell/ui_start.h"
#include "platform/linux/asset_store.h"
#include "platform/linux/window.h"

namespace {

// Notes the first paint of the window.
class first_frame_probe : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

constexpr int BENCH_FRAME_LIMIT_MS = 10000;

} // namespace

int main(int argc, char **argv)
{
    const auto start = std::chrono::steady_clock::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    asset_store_mount(ASSET_STORE_ROOT);
    std::unique_ptr<QWidget> window = window_init(WINDOW_WIDTH, WINDOW_HEIGHT, false);
    first_frame_probe probe;
    window->installEventFilter(&probe);
    ui_start_install();
    app_init(argc, argv);

    QElapsedTimer limit;
    limit.start();
    while (!probe.painted && limit.elapsed() < BENCH_FRAME_LIMIT_MS)
        app_tick();
    const auto first_frame = std::chrono::steady_clock::now();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double ms = std::chrono::duration<double, std::milli>(first_frame - start).count();
    std::printf("first frame: %s after %.1f ms (goal: under 500 ms)\n", probe.painted ? "shown" : "NOT shown", ms);
    std::printf("peak memory: %.1f MB (goal: under 120 MB)\n", usage.ru_maxrss / 1024.0);
    return probe.painted ? 0 : 1;
}
