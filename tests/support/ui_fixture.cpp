// The shared set-up of the page and editor tests.
#include "tests/support/ui_fixture.h"

#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/shell/page_table.h"
#include "app/ui/overlay.h"
#include "app/ui/ui_util.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"

QWidget *shown_leaf_page()
{
    QWidget *obj = nullptr;
    page_get_current(&obj);
    for (int level = 0; level < 2 && obj; ++level) {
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
