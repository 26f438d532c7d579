// Review tool: builds the user interface as start-up does (without opening the link) and
// saves a picture of the whole window, for a person to look at.
//   ui_review OUT.png
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <memory>

#include "app/app.h"
#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/model/preset.h"
#include "app/protocol/sync.h"
#include "app/ui/ui_start.h"
#include "platform/linux/asset_store.h"
#include "platform/linux/window.h"

namespace {
constexpr int UI_REVIEW_SETTLE_MS = 300;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    asset_store_mount(ASSET_STORE_ROOT);
    std::unique_ptr<QWidget> window = window_init(WINDOW_WIDTH, WINDOW_HEIGHT, false);

    param_desc_init();
    chan_layers_init();
    preset_factory_init();
    sync_init();
    ui_start_install();
    for (void (*step)() : {app_ui_start.lang_init, app_ui_start.fonts_init, app_ui_start.page_registry_init,
                           app_ui_start.res_init, app_ui_start.root_create, app_ui_start.first_pages})
        if (step)
            step();
    // Let deferred layouts and the first timer runs settle before the picture is taken.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < UI_REVIEW_SETTLE_MS)
        QCoreApplication::processEvents(QEventLoop::AllEvents, UI_REVIEW_SETTLE_MS);

    if (!window->grab().toImage().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
