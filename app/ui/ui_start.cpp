// The user interface's start-up steps and the core's UI hooks.
#include "app/ui/ui_start.h"

#include <QCoreApplication>
#include <QEvent>

#include "app/app.h"
#include "app/protocol/surface_in.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/ui_hooks.h"
#include "platform/linux/window.h"

namespace {

// The ids go to the top container together with their count from std::size, so the list can grow
// without any other edit here.
constexpr int32_t UI_TOP_PAGES[] = {PAGE_ID_HOME};
constexpr int32_t UI_FIRST_SLOT = 0;
constexpr int32_t UI_FIRST_PLAYER_SOURCE = 0;
constexpr uint16_t UI_ENCODER_DESKTOP = 0;
// Toasts of the core: the 20-pixel UI font, input blocked while shown.
constexpr int32_t UI_CORE_TOAST_FONT_PX = 20;

// Looks up the current page at the moment of the call, as the other page hooks here do, so nothing
// is queued for a page opened later. With no page, no widget, or no handler in the page's
// descriptor, the change is dropped.
void ui_page_param_changed(uint16_t id, uint16_t value, uint8_t pushed)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = page_get_current(&obj);
    if (desc && obj && desc->param_changed)
        desc->param_changed(obj, id, value, pushed);
}

// The scene number is narrowed to 8 bits for the handler: 256 would arrive as 0.
void ui_page_scene_name_changed(int32_t scene, const char *name)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = page_get_current(&obj);
    if (desc && obj && desc->scene_name_changed)
        desc->scene_name_changed(obj, static_cast<uint8_t>(scene), name);
}

void ui_page_chan_name_changed(int32_t index, const char *name)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = page_get_current(&obj);
    if (desc && obj && desc->chan_name_changed)
        desc->chan_name_changed(obj, static_cast<uint8_t>(index), name);
}

bool ui_page_top_exists()
{
    QWidget *obj = nullptr;
    return page_get_current(&obj) && obj;
}

void ui_page_key(int32_t key)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = page_get_current(&obj);
    if (desc && obj && desc->key)
        desc->key(obj, key);
}

void ui_page_encoder(int32_t encoder, int32_t delta)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = page_get_current(&obj);
    if (desc && obj && desc->encoder)
        desc->encoder(obj, static_cast<uint16_t>(encoder), static_cast<int16_t>(delta));
}

void ui_core_toast(const char *text, uint16_t color, uint32_t ms)
{
    toast_show(text, color, ms, res_font_get(UI_CORE_TOAST_FONT_PX, false), true);
}

// The UI fonts; the 20-pixel font becomes the screen's default text font.
void ui_fonts_init()
{
    res_fonts_init();
    // The font pointer is dereferenced here, so this has to come after the fonts are set up.
    window_screen()->setFont(*res_font_20);
}

} // namespace

// Only stores function pointers and calls none of them, so the order of the assignments is free,
// but the whole of it must run before the core uses a hook.
void ui_start_install()
{
    app_ui.gui_timers = ui_gui_timers;
    app_ui.page_param_changed = ui_page_param_changed;
    app_ui.page_scene_name_changed = ui_page_scene_name_changed;
    app_ui.page_chan_name_changed = ui_page_chan_name_changed;
    app_ui.model_mismatch_notice = model_mismatch_notice;
    app_ui.toast_show = ui_core_toast;
    app_ui.page_open_player = page_open_player;
    app_ui.page_open_setting = page_open_setting;
    app_ui.page_open_layer_view = page_open_layer_view;
    app_ui.page_open_chan_editor = page_open_chan_editor;
    app_ui.page_is_edit_input = page_is_edit_input;
    app_ui.page_is_edit_efx = page_is_edit_efx;
    app_ui.page_is_edit_output = page_is_edit_output;
    app_ui.page_is_player = page_is_player;
    app_ui.page_is_setting = page_is_setting;
    app_ui.page_top_exists = ui_page_top_exists;
    app_ui.page_key = ui_page_key;
    app_ui.page_encoder = ui_page_encoder;

    app_ui_start.lang_init = i18n_start;
    app_ui_start.fonts_init = ui_fonts_init;
    app_ui_start.page_registry_init = page_registry_init;
    app_ui_start.res_init = res_init;
    app_ui_start.root_create = ui_root_create;
    app_ui_start.first_pages = ui_first_pages;
    app_ui_start.encoder_init = app_encoder_init;
    app_tick_wait = window_wait;
}

void ui_root_create()
{
    QWidget *screen = window_screen();
    // Called for its side effect: the screen gets a style holder, whose Resize handling sizes the
    // root, set in per cent below, again whenever the screen changes size.
    ui_style(screen);
    app_root = page_root_create(screen);
    ui_set_box(app_root, UI_PCT(100), UI_PCT(100), UI_ROOT_PAD, UI_OPA_COVER, UI_ROOT_BG, 0, 0);
    ui_set_flex(app_root, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
    app_root->show();
    busy_create();
    app_top_container = page_container_create(app_root, UI_TOP_PAGES, std::size(UI_TOP_PAGES));
    // Gives the container a share of the height left over in the root's column.
    ui_set_grow(app_top_container, 1);
    // The root takes its containers as an array, here the address of one pointer, so the container
    // must already be created.
    page_root_set_containers(app_root, &app_top_container, 1);
}

void ui_first_pages()
{
    page_open_player(UI_FIRST_PLAYER_SOURCE);
    page_open_layer_view(UI_FIRST_SLOT);
}

void ui_gui_timers()
{
    QCoreApplication::processEvents();
    // processEvents leaves DeferredDelete events waiting when no event loop runs, so widgets
    // released with deleteLater would pile up without this second call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void app_encoder_init()
{
    // Without a window the callback is not registered, and nothing here tries again later.
    if (window_get())
        window_set_encoder_cb(app_encoder_key_cb);
}

void app_encoder_key_cb(uint32_t key)
{
    const int16_t step = app_encoder_step(key);
    if (step != 0)
        surface_on_encoder(UI_ENCODER_DESKTOP, step);
}

// Left counts up and Right counts down; 0 marks a key that does not turn the encoder, for which
// app_encoder_key_cb sends nothing.
int16_t app_encoder_step(uint32_t key)
{
    if (key == WINDOW_KEY_LEFT)
        return 1;
    if (key == WINDOW_KEY_RIGHT)
        return -1;
    return 0;
}
