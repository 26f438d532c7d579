// Review tool: pictures of the window, for a person to look at.
//   ui_review OUT.png      the window as start-up builds it (without opening the link), in the
//                          language of ./nativecfg.ini
//   ui_review --all OUTDIR every screen of the screen tour in English and in Simplified Chinese,
//                          saved as OUTDIR/<screen>.<language>.png; each picture is told on
//                          standard output as it is saved ("N/TOTAL PATH"), followed by the
//                          layout problems found on its screen (texts that do not fit, widgets
//                          cut off). Nothing is sent: the device list shows sample devices.
//   Anything else is refused with the reason (the option it does not know, say) and the usage
//   line on standard error, exit code 2.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/model/preset.h"
#include "app/protocol/sync.h"
#include "app/shell/ui_start.h"
#include "platform/linux/asset_store.h"
#include "platform/linux/window.h"
#include "tools/ui_review/screen_allowed.h"
#include "tools/ui_review/screen_check.h"
#include "tools/ui_review/screen_tour.h"

namespace {

constexpr int UI_REVIEW_SETTLE_MS = 300;

void ui_review_usage(std::FILE *out, const char *self)
{
    std::fprintf(out, "usage: %s OUT.png | %s --all OUTDIR | %s --help\n", self, self, self);
}

// Why a command line that is neither "OUT.png", "--all OUTDIR" nor "--help" is refused: the
// option it does not know, the folder --all lacks or the argument too many; empty for no argument.
std::string ui_review_refusal(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && std::strcmp(argv[i], "--all") != 0 && std::strcmp(argv[i], "--help") != 0)
            return std::string("unknown option '") + argv[i] + "'";
    if (argc == 2 && std::strcmp(argv[1], "--all") == 0)
        return "--all needs a folder";
    const int taken = argc > 1 && std::strcmp(argv[1], "--all") == 0 ? 3 : 2;
    if (argc > taken)
        return std::string("one argument too many: '") + argv[taken] + "'";
    return "";
}

int ui_review_save(QWidget *window, const QString &path)
{
    if (!window->grab().toImage().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

int ui_review_start_up(QWidget *window, const char *out)
{
    param_desc_init();
    chan_layers_init();
    preset_factory_init();
    sync_init();
    ui_start_install();
    const app_ui_t &ui = app_ui();
    for (void (*step)() : {ui.lang_init, ui.fonts_init, ui.page_registry_init, ui.res_init, ui.root_create,
                           ui.first_pages})
        step();
    // Let deferred layouts and the first timer runs settle before the picture is taken.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < UI_REVIEW_SETTLE_MS)
        QCoreApplication::processEvents(QEventLoop::AllEvents, UI_REVIEW_SETTLE_MS);
    return ui_review_save(window, QString::fromLocal8Bit(out));
}

int ui_review_all(QWidget *window, const char *out_dir)
{
    QDir dir(QString::fromLocal8Bit(out_dir));
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "cannot make %s\n", out_dir);
        return 1;
    }
    int rc = 0;
    const size_t total = std::size(SCREEN_TOUR_LANGS) * screen_tour_stops().size();
    size_t done = 0;
    for (const char *lang : SCREEN_TOUR_LANGS) {
        screen_tour_begin(lang);
        for (const screen_tour_stop_t &stop : screen_tour_stops()) {
            screen_tour_show(stop);
            const QString file = dir.filePath(QString("%1.%2.png").arg(stop.name, lang));
            // The whole tour takes a while: each picture is told as it is saved (one that cannot
            // be written was told on standard error instead).
            ++done;
            const int failed = ui_review_save(window, file);
            rc |= failed;
            if (!failed)
                std::printf("%zu/%zu %s\n", done, total, file.toLocal8Bit().constData());
            for (const screen_issue_t &issue : screen_check(window))
                if (!screen_issue_allowed(issue))
                    std::printf("%s.%s: %s\n", stop.name, lang, screen_issue_describe(issue).c_str());
            std::fflush(stdout);
            screen_tour_leave(stop);
        }
        screen_tour_end();
    }
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    // A picture's name never starts with '-' (write ./-x.png for one that does), so that an
    // option this tool does not know is refused instead of becoming the picture's name.
    const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    const bool all = argc == 3 && std::strcmp(argv[1], "--all") == 0;
    const bool one = argc == 2 && argv[1][0] != '-';
    if (!help && !all && !one) {
        const std::string why = ui_review_refusal(argc, argv);
        if (!why.empty())
            std::fprintf(stderr, "ui_review: %s\n", why.c_str());
        ui_review_usage(stderr, argv[0]);
        return 2;
    }
    if (help) {
        ui_review_usage(stdout, argv[0]);
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    asset_store_mount(ASSET_STORE_ROOT);
    std::unique_ptr<QWidget> window = window_init(WINDOW_WIDTH, WINDOW_HEIGHT, false);
    return all ? ui_review_all(window.get(), argv[2]) : ui_review_start_up(window.get(), argv[1]);
}
