// Process entry: refuses a command line with an option it does not know before anything starts,
// then prepares the platform in a fixed order (the removal of what writers killed halfway left,
// the first command-line pass, which keeps the preset file current, the GUI, the debug dialog
// when the settings file asks for it, the splash with the probe for a local engine running beside
// it, the asset store, the window), hands over to the application's start-up and runs the main
// loop until the window is closed or the program is asked to stop, and then ends every thread it
// started before it returns. A write past the file-size limit fails and is told instead of ending
// the program.
#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <QScreen>
#include <QTimer>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/base/options.h"
#include "app/base/wake.h"
#include "app/cmdline.h"
#include "app/model/preset.h"
#include "app/pages/system/player.h"
#include "app/shell/ui_start.h"
#include "app/ui/res.h"
#include "platform/linux/asset_store.h"
#include "platform/linux/debugdlg.h"
#include "platform/linux/posix/ini.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/posix/plat_file.h"
#include "platform/linux/scnfile.h"
#include "platform/linux/splash.h"
#include "platform/linux/window.h"

namespace {

// How often the start-up dialogs look for a quit request.
constexpr int QUIT_WATCH_MS = 50;

void on_quit_signal(int)
{
    plat_quit_request();
    app_wake();
}

// A run killed while it wrote one of the files the program keeps at fixed names may have left
// its new file beside it; such leftovers go at every start, each told (only the writer's own
// marked new files, not ones another copy of the program may be writing right now, and for a
// bounded time per file: plat_file_remove_leftovers).
void remove_leftovers()
{
    plat_file_remove_leftovers(INI_WHAT, INI_DEFAULT_PATH);
    plat_file_remove_leftovers(PLAYER_LIST_WHAT, PLAYER_LIST_FILE);
    if (const std::string preset = preset_file_path(APP_PRESET_FILE); !preset.empty())
        plat_file_remove_leftovers(PRESET_FILE_WHAT, preset.c_str());
}

// Normal when the primary screen holds the whole client area, else maximised.
bool main_window_maximised()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen && (screen->size().width() < WINDOW_WIDTH || screen->size().height() < WINDOW_HEIGHT);
}

// DEBUG = "yes" in the settings file runs the debug dialog first. False when the dialog was
// cancelled or closed: the program then ends before any window opens.
bool debug_mode_accepted()
{
    char debug[12] = {};
    if (!ini_read("DEBUG", debug, sizeof debug) || std::strcmp(debug, "yes") != 0)
        return true;
    return debugdlg_run() != 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Every console line reaches a pipe or a file when it is printed, as on a terminal,
    // whichever thread prints it.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // An option the program does not know ends it with its usage line before any file is written
    // or any window opens.
    if (!app_cmdline_check(argc, argv))
        return 1;
    std::signal(SIGINT, on_quit_signal);
    std::signal(SIGTERM, on_quit_signal);
    // A write past the file-size limit (ulimit -f, a service's limit) fails with EFBIG and is
    // told like any other failed write, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    remove_leftovers();
    app_early_cmdline(argc, argv);

    // The screen's pixels are the window's pixels: no scaling by the desktop's density.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
        app_opt_shift_held = 1;

    // The debug dialog and the splash run their own event loops; a quit request ends them (the
    // dialog as if cancelled, the splash early). Debug mode's console is the standard output.
    QTimer quit_watch;
    QObject::connect(&quit_watch, &QTimer::timeout, [] {
        if (plat_quit_requested())
            QCoreApplication::exit(0);
    });
    quit_watch.start(QUIT_WATCH_MS);
    if (!debug_mode_accepted())
        return 0;
    // The probe for a local engine waits for its answers and the UI font is read while the
    // splash is shown.
    asset_store_mount(ASSET_STORE_ROOT);
    app_probe_start();
    res_font_preload_start();
    splash_show();
    res_font_preload_finish();
    quit_watch.stop();

    std::srand(plat_tick_ms());
    QApplication::setWindowIcon(QIcon(QString::fromUtf8(RES_WINDOW_ICON)));
    std::unique_ptr<QWidget> window = window_init(WINDOW_WIDTH, WINDOW_HEIGHT, main_window_maximised());
    if (!window) {
        app_shutdown();
        return -1;
    }

    ui_start_install();
    app_init(argc, argv);
    while (!window_quit() && !plat_quit_requested())
        app_tick();
    // Every thread the program started has ended before the process tears down what they use.
    scnfile_shutdown();
    app_shutdown();
    return 0;
}
