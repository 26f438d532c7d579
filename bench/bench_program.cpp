// The real program in its window for the benchmarks.
#include "bench/bench_program.h"

#include <QByteArray>

#include <chrono>
#include <clocale>
#include <cstring>

#include "app/app.h"
#include "app/dialogs/devlist.h"
#include "app/shell/ui_start.h"
#include "app/widgets/button.h"
#include "platform/linux/asset_store.h"
#include "platform/linux/window.h"

void bench_program_env()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set even when the environment already has a value, unlike the platform above, so a desktop's
    // scaling cannot change how many pixels are painted.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

std::unique_ptr<QWidget> bench_program_window()
{
    // On Linux the QApplication constructor adopts the environment's locale, so this has to come
    // after it to get the decimal point back.
    std::setlocale(LC_NUMERIC, "C");
    asset_store_mount(ASSET_STORE_ROOT);
    std::unique_ptr<QWidget> window = window_init(WINDOW_WIDTH, WINDOW_HEIGHT, false);
    ui_start_install();
    return window;
}

bool bench_run_until(const std::function<bool()> &done, int limit_ms, const std::function<void()> &each)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    // The condition is tested before the clock: if it already holds, the result is true without a
    // pass, even with a limit of 0. A slow pass can overrun the limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        if (each)
            each();
        app_tick();
    }
    return true;
}

bool bench_close_devlist(int limit_ms)
{
    // Matches the untranslated label, so in another language this may find nothing and return
    // false at once.
    for (button_t *b : window_get()->findChildren<button_t *>())
        if (std::strcmp(button_get_text(b), "Demo") == 0) {
            emit b->short_clicked();
            return bench_run_until([] { return !devlist_is_open(); }, limit_ms);
        }
    return false;
}
