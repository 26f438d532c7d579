// The user interface's start-up steps and the installation of the core's interfaces to the screen.
#include "app/shell/ui_start.h"

#include <QCoreApplication>
#include <QEvent>

#include "app/app.h"
#include "app/base/options.h"
#include "app/dialogs/devlist.h"
#include "app/model/model_events.h"
#include "app/pages/mixing/edit_cont.h"
#include "app/pages/mixing/home.h"
#include "app/pages/mixing/navbar.h"
#include "app/pages/system/network.h"
#include "app/pages/system/player.h"
#include "app/pages/system/scene_xfer.h"
#include "app/pages/system/set_scene.h"
#include "app/pages/system/set_sys.h"
#include "app/protocol/link_events.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/notices.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/surface_in.h"
#include "app/protocol/surface_out.h"
#include "app/shell/page_table.h"
#include "app/shell/shell_core.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/res.h"
#include "app/ui/ui_modal.h"
#include "app/ui/ui_util.h"
#include "platform/linux/window.h"

// Connects the core to the screen by filling tables of function pointers and installing them, then
// builds the widget tree when those hooks are called. ui_start_install has to run before app_init.
// Later ui_root_create makes the root, the optional navigation bar and the top container, and
// ui_first_pages opens pages in it. The handlers above all share app_navbar, which is null until
// the bar is created and again after it is destroyed.
QWidget *app_navbar = nullptr;

namespace {

constexpr int32_t UI_TOP_PAGES[] = {PAGE_ID_HOME};
constexpr int32_t UI_FIRST_SLOT = 0;
constexpr int32_t UI_FIRST_PLAYER_SOURCE = 0;
constexpr uint16_t UI_ENCODER_DESKTOP = 0;

// The link state in its three places: the navigation bar and both container pages.
void ui_link_state_changed(uint8_t online)
{
    navbar_set_online(app_navbar, online);
    brief_cont_set_wifi(online);
    edit_cont_set_wifi(online);
}

// Installed as level_changed by ui_navbar_create alone, so a run without the bar gets no level
// calls here.
void ui_navbar_set_level(uint8_t chan_type, uint8_t chan_index, float db)
{
    navbar_set_level(app_navbar, chan_type, chan_index, db);
}

// After every page shown: the navigation bar's lit button and the panel's page LEDs name the
// page on screen.
void ui_page_shown()
{
    // The callback is set before the bar is created and also when there is none, so the pointer
    // can be null; the page LEDs are updated either way.
    if (app_navbar)
        navbar_set_lit(app_navbar, shell_navbar_lit());
    surface_page_leds_update();
}

// The UI fonts; the 20-pixel font becomes the screen's default text font.
void ui_fonts_init()
{
    // Has to come first, since the next line dereferences res_font_20.
    res_fonts_init();
    window_screen()->setFont(*res_font_20);
}

} // namespace

void ui_start_install()
{
    scnfile_set_outcome_handler(scene_xfer_file_outcome);
    window_set_modal_handlers(ui_modal_shown, ui_modal_hidden);
    // Starts from the set already installed and changes three fields, so handlers in its other
    // fields survive the install.
    model_events_t events = model_events();
    events.param_changed = page_top_forward<&page_desc_t::param_changed, uint16_t, uint16_t, uint8_t>;
    events.scene_name_changed = page_top_forward<&page_desc_t::scene_name_changed, int32_t, const char *>;
    events.chan_name_changed = page_top_forward<&page_desc_t::chan_name_changed, int32_t, const char *>;
    model_events_install(&events);
    const link_events_t link{.state_changed = ui_link_state_changed, .discovery_open = devlist_is_open};
    link_events_install(&link);
    const app_notices_t notices{.notice = shell_notice};
    app_notices_install(&notices);
    const mixer_reports_t reports{
        .lock_state = shell_lock_state,
        .device_name = set_sys_set_device_name,
        .firmware = set_sys_set_firmware,
        .scene_key_lock = set_scene_set_key_lock,
        .ssid_list = network_set_ssid_list,
        .setting = network_on_reply,
    };
    mixer_reports_install(&reports);
    const panel_ui_t panel{
        .screen = shell_panel_screen,
        .open_player = page_open_player,
        .open_setting = page_open_setting,
        .open_layer_view = page_open_layer_view,
        .select_channel = shell_select_channel,
        .page_key = page_top_forward<&page_desc_t::key, int32_t>,
        .page_encoder = page_top_forward<&page_desc_t::encoder, int32_t, int32_t>,
        .phones_notice = shell_phones_notice,
        .lock_key = shell_lock_key,
        .scene_key = shell_scene_key,
    };
    panel_ui_install(&panel);
    const app_ui_t ui{
        .lang_init = i18n_start,
        .fonts_init = ui_fonts_init,
        .page_registry_init = page_registry_init,
        .res_init = res_init,
        .media_callbacks = player_media_callbacks_install,
        .root_create = ui_root_create,
        .first_pages = ui_first_pages,
        .devlist_open = devlist_open,
        .encoder_init = app_encoder_init,
        .gui_timers = ui_gui_timers,
        .tick_wait = window_wait,
    };
    app_ui_install(&ui);
}

void ui_root_create()
{
    QWidget *screen = window_screen();
    ui_style(screen);
    // Stored before anything else is built, because the bar and the top container both take
    // app_root as their parent.
    app_root = page_root_create(screen);
    ui_set_box(app_root, UI_PCT(100), UI_PCT(100), UI_ROOT_PAD, UI_OPA_COVER, UI_ROOT_BG, 0, 0);
    ui_set_flex(app_root, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
    app_root->show();
    busy_create();
    // Set before the top container exists, so no page shown in it is missed by the lit button and
    // the LEDs.
    page_set_shown_cb(ui_page_shown);
    // The root is a column filled from the start, so creating the bar ahead of the container puts
    // it above the pages.
    if (app_opt_navbar)
        ui_navbar_create();
    app_top_container = page_container_create(app_root, UI_TOP_PAGES, std::size(UI_TOP_PAGES));
    // Lets the container take the height that the bar leaves, or all of it without a bar.
    ui_set_grow(app_top_container, 1);
    page_root_set_containers(app_root, &app_top_container, 1);
}

void ui_navbar_create()
{
    app_navbar = navbar_create(app_root);
    // The bar can be deleted along with its parent; resetting the pointer keeps the null check in
    // ui_page_shown meaningful.
    QObject::connect(app_navbar, &QObject::destroyed, [] { app_navbar = nullptr; });
    // Adds one handler to the current set; installing a fresh struct instead would drop the
    // parameter and name handlers from ui_start_install.
    model_events_t events = model_events();
    events.level_changed = ui_navbar_set_level;
    model_events_install(&events);
}

void ui_first_pages()
{
    // The order matters: the layer view is opened second, so it and not the player is the page
    // left on screen.
    page_open_player(UI_FIRST_PLAYER_SOURCE);
    page_open_layer_view(UI_FIRST_SLOT);
}

void ui_gui_timers()
{
    QCoreApplication::processEvents();
    // processEvents leaves deleteLater requests pending when no Qt event loop is running, as in
    // the program's own main loop. Without this call widgets deleted that way would pile up; the
    // null receiver covers all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void app_encoder_init()
{
    if (window_get())
        window_set_encoder_cb(app_encoder_key_cb);
}

void app_encoder_key_cb(uint32_t key)
{
    // Keys other than the two encoder keys give step 0 and are dropped, so the surface gets only
    // +1 or -1 from here.
    const int16_t step = app_encoder_step(key);
    if (step != 0)
        surface_on_encoder(UI_ENCODER_DESKTOP, step);
}

int16_t app_encoder_step(uint32_t key)
{
    if (key == WINDOW_KEY_LEFT)
        return 1;
    if (key == WINDOW_KEY_RIGHT)
        return -1;
    return 0;
}
