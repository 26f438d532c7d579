// The shared set-up of the page and editor tests.
#include "tests/support/ui_fixture.h"

#include <QCoreApplication>

#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/model/names.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/surface.h"
#include "app/protocol/surface_in.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"

// Builds and removes what a test stands on: the model at its factory defaults with either a bare
// page box or the program's whole page tree. For the page tree, fonts, resources and tables are
// loaded once per suite; each test then resets the core, fills the model and only after that
// builds the root. TearDown goes the other way, root first and core second. ui_receive feeds in
// one frame and settles its events, so the widgets can be checked right after it.
QWidget *shown_leaf_page()
{
    QWidget *obj = nullptr;
    page_get_current(&obj);
    for (int level = 0; level < 2 && obj; ++level) {
        // Starts as null on each level, so a container that reports no page ends the walk with
        // null, not with the outer page.
        QWidget *inner = nullptr;
        page_root_get_current(obj, 0, &inner);
        obj = inner;
    }
    return obj;
}

void ui_root_destroy()
{
    delete app_root;
    delete busy_overlay;
    busy_overlay = nullptr;
    app_root = nullptr;
    app_top_container = nullptr;
    page_registry_init();
}

void editor_test_t::SetUp()
{
    core_reset();
    param_desc_init();
    chan_layers_init();
    preset_factory_init();
    preset_build_defaults(param_values.data(), PARAM_COUNT);
    page = ui_box_create(window_screen());
    page->setGeometry(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
}

void editor_test_t::TearDown()
{
    delete page;
    page = nullptr;
    core_reset();
}

void program_pages_test_t::SetUpTestSuite()
{
    param_desc_init();
    chan_layers_init();
    res_fonts_init();
    res_init();
}

void program_pages_test_t::SetUp()
{
    core_reset();
    preset_factory_init();
    preset_build_defaults(param_values.data(), PARAM_COUNT);
    names_init();
    ui_layer = 0;
    surface_layer = 0;
    surface_state_reset();
    ui_start_install();
    page_registry_init();
    ui_root_create();
    window_screen()->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    page_open_layer_view(0);
    QCoreApplication::processEvents();
}

void program_pages_test_t::TearDown()
{
    ui_root_destroy();
    core_reset();
    surface_state_reset();
    ui_layer = 0;
    surface_layer = 0;
}

void ui_settle()
{
    QCoreApplication::processEvents();
    // processEvents leaves deleteLater requests pending, so they are sent here explicitly, for all
    // objects (null receiver). Coming second, this also catches the deletions that the handlers
    // above have just asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ui_receive(const frame_bytes_t &frame)
{
    sync_dispatch_frame(frame.data(), static_cast<int32_t>(frame.size()), 0);
    ui_settle();
}
