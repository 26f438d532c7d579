// Process entry: prepares the platform in a fixed order (preset file, first command-line pass,
// the GUI, the asset store, the window), hands over to the application's start-up and runs the main loop until
// the window is closed or the program is asked to stop.
#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <QScreen>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "app/app.h"
#include "app/model/preset.h"
#include "app/options.h"
#include "app/ui/res.h"
#include "app/ui/ui_start.h"
#include "platform/linux/asset_store.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"

namespace {

volatile std::sig_atomic_t quit_requested = 0;

void on_quit_signal(int)
{
    quit_requested = 1;
    app_wake();
}

// Normal when the primary screen holds the whole client area, else maximised.
bool main_window_maximised()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen && (screen->size().width() < WINDOW_WIDTH || screen->size().height() < WINDOW_HEIGHT);
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGINT, on_quit_signal);
    std::signal(SIGTERM, on_quit_signal);

    preset_file_write(APP_PRESET_FILE);
    app_early_cmdline(argc, argv);

    // The screen's pixels are the window's pixels: no scaling by the desktop's density.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
        app_opt_shift_held = 1;

    asset_store_mount(ASSET_STORE_ROOT);
    std::srand(plat_tick_ms());
    QApplication::setWindowIcon(QIcon(QString::fromUtf8(RES_WINDOW_ICON)));
    std::unique_ptr<QWidget> window = window_init(WINDOW_WIDTH, WINDOW_HEIGHT, main_window_maximised());
    if (!window)
        return -1;

    ui_start_install();
    app_init(argc, argv);
    while (!window_quit() && !quit_requested)
        app_tick();
    return 0;
}
