// The screen tour: the user interface built as start-up builds it, and every screen by name.
#include "tools/ui_review/screen_tour.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/base/options.h"
#include "app/dialogs/devlist.h"
#include "app/dialogs/lockdlg.h"
#include "app/model/chan.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/value.h"
#include "app/pages/mixing/brief_channel.h"
#include "app/pages/mixing/brief_fader.h"
#include "app/pages/mixing/chan_copy.h"
#include "app/pages/mixing/edit_cont.h"
#include "app/pages/mixing/edit_dca_internal.h"
#include "app/pages/mixing/edit_efx_internal.h"
#include "app/pages/mixing/edit_input_internal.h"
#include "app/pages/mixing/edit_output_internal.h"
#include "app/pages/mixing/home.h"
#include "app/pages/system/network.h"
#include "app/pages/system/player.h"
#include "app/pages/system/set_sys.h"
#include "app/pages/system/setting.h"
#include "app/protocol/discovery.h"
#include "app/protocol/link_events.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/notices.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/sync.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/i18n.h"
#include "app/ui/kb_editor.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/textentry.h"
#include "platform/linux/posix/ini.h"
#include "platform/linux/window.h"
#include "tools/ui_review/screen_tour_steps.h"

namespace {

// Long enough for the one-shot refresh timers of the pages (50 ms) to have run.
constexpr int SCREEN_TOUR_SETTLE_MS = 120;

// These hold the global tables and the shift flag as they stood before the tour. screen_tour_begin
// fills them before ui_start_install runs, and screen_tour_end installs them again, so a second
// begin without an end between would save the tour's own tables over the earlier ones.
app_ui_t tour_saved_ui{};
model_events_t tour_saved_events{};
link_events_t tour_saved_link{};
app_notices_t tour_saved_notices{};
mixer_reports_t tour_saved_reports{};
panel_ui_t tour_saved_panel{};
uint8_t tour_saved_shift = 0;
// The folder of the tour's settings file, from screen_tour_begin to screen_tour_end.
std::unique_ptr<QTemporaryDir> tour_settings;


// The page shown at the bottom of the page tree (the one inside brief_cont or edit_cont).
QWidget *tour_leaf()
{
    // Walks down two levels, from the current home page to its first nested page and then to the
    // page inside that. Each pointer starts null and a level is asked for only when the one above
    // was found, so a gap in the tree gives null.
    QWidget *home = nullptr;
    page_get_current(&home);
    QWidget *mid = nullptr;
    if (home)
        page_root_get_current(home, 0, &mid);
    QWidget *leaf = nullptr;
    if (mid)
        page_root_get_current(mid, 0, &leaf);
    return leaf;
}

// Strips page: the tab of a layer (0-4), FADER (5).
void tour_brief_tab(int32_t tab)
{
    // The strips page has to be open and laid out before the tab is fetched, because the tap lands
    // at the centre of the tab's final rectangle. A missing tab is skipped.
    page_open_layer_view(0);
    tour_layout();
    if (QWidget *w = brief_cont_get_tab(tab))
        tour_tap(w);
}

// A stop's show function takes no arguments, so the tab number is a template argument:
// tour_layer<2> is a function of its own that opens tab 2. The other templates of stops below work
// the same way.
template <int32_t TAB> void tour_layer()
{
    tour_brief_tab(TAB);
}

// Taps the phantom button of the first strip on tab 0, which brings up the question. The extra
// layout lets the tab's page settle before tour_leaf looks for it and its record is read.
void tour_48v_question()
{
    tour_brief_tab(0);
    tour_layout();
    auto *rec = page_record_get<brief_channel_t>(tour_leaf());
    if (rec)
        tour_tap(ovstrip_get_phantom_btn(rec->strips[0]));
}

// Relies on one call of brief_fader_page_cb moving from one bank to the other. With bank 0
// visible, PAGE 0 makes no call and PAGE 1 makes one; calling it regardless would leave bank 0
// when bank 0 was wanted.
template <int32_t PAGE> void tour_fader_bank()
{
    tour_brief_tab(5);
    tour_layout();
    auto *rec = page_record_get<brief_fader_t>(tour_leaf());
    if (rec && child_group_get_visible_index(rec->pager) != PAGE)
        brief_fader_page_cb(rec);
}

// Input editor of input index, then a tap on the control that opens a view.
template <uint8_t INDEX> void tour_input()
{
    page_open_chan_editor(CHAN_TYPE_INPUT, INDEX);
}

// The control is given as a pointer to member because the widget itself is known only once the
// editor has been opened: &edit_input_t::gate_tile is looked up in the record of the page just
// built. Works on input index 0, CH1.
void tour_input_view(QWidget *edit_input_t::*control)
{
    page_open_chan_editor(CHAN_TYPE_INPUT, 0);
    tour_layout();
    if (auto *rec = page_record_get<edit_input_t>(tour_leaf()))
        tour_tap(rec->*control);
}

// CONTROL is deduced from the member pointer, so each control named in the table yields a separate
// function without arguments.
template <auto CONTROL> void tour_input_tap()
{
    tour_input_view(CONTROL);
}

// The compressor view of CH1 with its threshold, ratio and make-up gain as given (NAN keeps the
// value held); the leave puts all three back.
struct tour_comp_value_t {
    // Picks the parameter of input 0 through param_id.
    uint8_t code;
    // Chooses the scale by which value_float_to_raw turns a value such as -80.0 into the raw
    // number the store holds.
    int32_t kind;
};
// The order threshold, ratio, gain is shared by index with the values given to tour_comp_view and
// with tour_saved_comp. Moving a row here means moving the arguments of the callers too.
constexpr std::array<tour_comp_value_t, 3> TOUR_COMP_VALUES = {{
    {INPUT_CODE_COMP_THRESHOLD, VALUE_KIND_COMP_THRESHOLD},
    {INPUT_CODE_COMP_RATIO, VALUE_KIND_COMP_RATIO},
    {INPUT_CODE_COMP_GAIN, VALUE_KIND_MAKEUP},
}};
// Raw store values, not decibels, so putting them back involves no conversion and no rounding.
std::array<uint16_t, 3> tour_saved_comp{};

// Saves all three raw values, even those that NAN leaves alone, then writes the others. For
// {-80.0, NAN, NAN} only the threshold changes. tour_comp_leave must run before the next call, or
// the tour's own values would be saved as the ones to restore.
void tour_comp_view(std::array<double, 3> values)
{
    for (size_t k = 0; k < TOUR_COMP_VALUES.size(); ++k) {
        const uint16_t id = param_id(CHAN_TYPE_INPUT, 0, TOUR_COMP_VALUES[k].code);
        tour_saved_comp[k] = param_get(id);
        if (!std::isnan(values[k]))
            param_set_quiet(id, value_float_to_raw(TOUR_COMP_VALUES[k].kind, values[k]));
    }
    // The editor is opened after the store has been written, so the view is built from the values
    // wanted.
    tour_input_view(&edit_input_t::comp_tile);
}

// Writes back what the last tour_comp_view saved. Without that call first, the array still holds
// zeros and those would go into the store.
void tour_comp_leave()
{
    for (size_t k = 0; k < TOUR_COMP_VALUES.size(); ++k)
        param_set_quiet(param_id(CHAN_TYPE_INPUT, 0, TOUR_COMP_VALUES[k].code), tour_saved_comp[k]);
}

// The threshold at the bottom of the range (-80 dB): the threshold handle at the corner of both
// axes' texts.
void tour_comp_bottom()
{
    tour_comp_view({-80.0, NAN, NAN});
}

// The make-up gain at the top of its range over a 1:1 ratio: the right end lies over the plot,
// its handle on the top edge.
void tour_comp_gain_top()
{
    // At a ratio of 1:1 the level passes the threshold unchanged, so 0 dB in gives 0 + 20 = 20 dB
    // out at the right end.
    tour_comp_view({-20.0, 1.0, 20.0});
}

// A threshold of 0 dB lifted by 10 dB: knee and right end both over the plot, the ratio handle on
// the top edge and the threshold handle clear of it below.
void tour_comp_lifted_knee()
{
    // The knee lies at 0 dB in and 0 + 10 = 10 dB out. The ratio is NAN, so the one held in the
    // store stays in use.
    tour_comp_view({0.0, NAN, 10.0});
}

// INDEX counts the outputs from 0: the table uses 0 for AUX1 and 8 for the left output.
template <uint8_t INDEX> void tour_output()
{
    page_open_chan_editor(CHAN_TYPE_BUS, INDEX);
}

// Same steps as tour_input_view, on output 0: open, lay out, then read the control from the new
// page's record and tap it.
template <auto CONTROL> void tour_output_tap()
{
    page_open_chan_editor(CHAN_TYPE_BUS, 0);
    tour_layout();
    if (auto *rec = page_record_get<edit_output_t>(tour_leaf()))
        tour_tap(rec->*CONTROL);
}

// Effect editor of FX1 with effect type TYPE (1-16) chosen.
template <int32_t TYPE> void tour_efx_type()
{
    // Types count from 1 and the buttons from 0, so type 16 taps type_btns[15]. TYPE must be at
    // least 1, since 0 would become a huge index in the cast to size_t.
    page_open_chan_editor(CHAN_TYPE_FX, 0);
    tour_layout();
    if (auto *rec = page_record_get<edit_efx_t>(tour_leaf()))
        tour_tap(rec->type_btns[static_cast<size_t>(TYPE - 1)]);
}

// Uses index 1, FX2, so these views don't depend on the effect type that the tour_efx_type stops
// last chose on FX1.
template <auto CONTROL> void tour_efx_tap()
{
    page_open_chan_editor(CHAN_TYPE_FX, 1);
    tour_layout();
    if (auto *rec = page_record_get<edit_efx_t>(tour_leaf()))
        tour_tap(rec->*CONTROL);
}

void tour_dca()
{
    page_open_chan_editor(CHAN_TYPE_DCA, 0);
}

void tour_dca_fader()
{
    tour_dca();
    tour_layout();
    if (auto *rec = page_record_get<edit_dca_t>(tour_leaf()))
        tour_tap(rec->fader_btn);
}

template <int32_t ROW> void tour_player()
{
    tour_player_row(ROW);
}

// The navigation bar above the pages, as the -gbar option builds it, over a page that the
// user reached another way than by the bar: its lit button names the page.
void tour_navbar_show(void (*page)())
{
    // The bar is built once and kept while it exists; a repeated call goes straight to the page.
    if (!app_navbar) {
        ui_navbar_create();
        // The top container goes back below the bar.
        app_top_container->setParent(nullptr);
        // setParent does nothing when the parent stays the same, so the container is detached
        // first; this call then puts it last among app_root's children, after the bar. A change of
        // parent also hides a widget, hence the show that follows.
        app_top_container->setParent(app_root);
        app_top_container->show();
        tour_layout();
    }
    // The page is opened with the bar already there, so the bar can light the button that goes
    // with it.
    page();
}

// Wraps another stop's function: tour_navbar<tour_layer<4>> shows the DCA tab under the bar
// without a second version of its steps.
template <void (*PAGE)()> void tour_navbar()
{
    tour_navbar_show(PAGE);
}

void tour_navbar_leave()
{
    delete app_navbar;
}

template <int32_t ROW> void tour_setting()
{
    tour_setting_row(ROW);
}

template <int32_t ACTION> void tour_sys()
{
    tour_sys_menu(ACTION);
}

// Calls the page's button handler directly with the control as its argument, where the editor
// stops send a mouse click. The record is fetched after the layout, once the menu entry has opened
// the network page.
template <QWidget *network_t::*CONTROL> void tour_network_tap()
{
    tour_sys_menu(SET_SYS_ACTION_NETWORK);
    tour_layout();
    if (network_t *rec = network_get_rec())
        network_button_cb(rec, rec->*CONTROL);
}

// The names lie one after another, each ended by a zero byte. sizeof counts the last terminator as
// well, 10 + 24 + 11 = 45 bytes, where strlen would stop after the first name. The count of 3 must
// agree with the list.
void tour_wifi_list()
{
    tour_network_tap<&network_t::wifi_state_button>();
    static const char names[] = "Studio-5G\0Front of house wireless\0Stage-Left";
    network_set_ssid_list(names, sizeof names, 3);
}

// Closes the list through the dialog's own cancel button, so the page's handler does the tidying
// up.
void tour_wifi_list_leave()
{
    if (network_t *rec = network_get_rec())
        network_button_cb(rec, rec->dlg_cancel);
}

void tour_password()
{
    tour_sys_menu(SET_SYS_ACTION_LOCK);
    tour_layout();
    if (set_sys_t *rec = set_sys_get_rec())
        set_sys_button_cb(rec, rec->pwd_button);
}

// Opens the lock page first so that the dialog appears over it; a first argument of 1 gives the
// locking form and 0 the unlocking one.
void tour_lock()
{
    tour_sys_menu(SET_SYS_ACTION_LOCK);
    lockdlg_open(1, 0);
}

// Opens no page of its own, so the dialog lies over whatever the previous stop left on the screen.
void tour_unlock()
{
    lockdlg_open(0, 0);
}

// The text entry is reached as a user reaches it, by the device name on the version page, so it
// opens for that field.
void tour_text_entry()
{
    tour_sys_menu(SET_SYS_ACTION_VERSION);
    tour_layout();
    if (set_sys_t *rec = set_sys_get_rec())
        set_sys_devname_clicked_cb(rec);
}


// N is the toast's number for tour_toast_show, and the stops below pair each number with a name. A
// change in the numbering there has to be followed here.
template <size_t N> void tour_toast()
{
    tour_toast_show(N);
}

// Toast n over the lock screen (a scene-file transfer, call or save the lock stopped).
template <size_t N> void tour_locked_toast()
{
    // The lock dialog goes up before the toast, so that the toast is shown with the lock already
    // in force.
    lockdlg_open(0, 0);
    tour_toast_show(N);
}

// Each row gives a name, the function that brings the screen up and the one that undoes it. A null
// leave means that only the common steps of screen_tour_leave run. State that would spill into
// later stops, such as changed parameters, dialogs or the navigation bar, needs a leave of its
// own.
const screen_tour_stop_t TOUR_STOPS[] = {
    {"brief_channel.ch1-8", tour_layer<0>, nullptr},
    {"brief_channel.ch9-16", tour_layer<1>, nullptr},
    {"brief_channel.st-fx", tour_layer<2>, nullptr},
    {"brief_channel.aux1-8", tour_layer<3>, nullptr},
    {"brief_channel.dca1-4", tour_layer<4>, nullptr},
    {"brief_channel.48v_question", tour_48v_question, nullptr},
    {"brief_fader.ch1-16", tour_fader_bank<0>, nullptr},
    {"brief_fader.st-fx-aux", tour_fader_bank<1>, nullptr},
    {"edit_input.ch1.input", tour_input<0>, nullptr},
    {"edit_input.ch1.peq", tour_input_tap<&edit_input_t::peq_tile>, nullptr},
    {"edit_input.ch1.gate", tour_input_tap<&edit_input_t::gate_tile>, nullptr},
    {"edit_input.ch1.comp", tour_input_tap<&edit_input_t::comp_tile>, nullptr},
    {"edit_input.ch1.comp.threshold-80", tour_comp_bottom, tour_comp_leave},
    {"edit_input.ch1.comp.gain+20", tour_comp_gain_top, tour_comp_leave},
    {"edit_input.ch1.comp.threshold0-gain+10", tour_comp_lifted_knee, tour_comp_leave},
    {"edit_input.ch1.48v_question", tour_input_tap<&edit_input_t::phantom_btn>, nullptr},
    {"edit_input.ch1.faders", tour_input_tap<&edit_input_t::fader_btn>, nullptr},
    {"edit_input.ch17-18", tour_input<16>, nullptr},
    {"edit_input.digi", tour_input<24>, nullptr},
    {"edit_output.aux1.peq", tour_output<0>, nullptr},
    {"edit_output.aux1.comp", tour_output_tap<&edit_output_t::comp_tile>, nullptr},
    {"edit_output.aux1.faders", tour_output_tap<&edit_output_t::fader_btn>, nullptr},
    {"edit_output.left", tour_output<8>, nullptr},
    {"edit_efx.fx1.type01", tour_efx_type<1>, nullptr},
    {"edit_efx.fx1.type02", tour_efx_type<2>, nullptr},
    {"edit_efx.fx1.type03", tour_efx_type<3>, nullptr},
    {"edit_efx.fx1.type04", tour_efx_type<4>, nullptr},
    {"edit_efx.fx1.type05", tour_efx_type<5>, nullptr},
    {"edit_efx.fx1.type06", tour_efx_type<6>, nullptr},
    {"edit_efx.fx1.type07", tour_efx_type<7>, nullptr},
    {"edit_efx.fx1.type08", tour_efx_type<8>, nullptr},
    {"edit_efx.fx1.type09", tour_efx_type<9>, nullptr},
    {"edit_efx.fx1.type10", tour_efx_type<10>, nullptr},
    {"edit_efx.fx1.type11", tour_efx_type<11>, nullptr},
    {"edit_efx.fx1.type12", tour_efx_type<12>, nullptr},
    {"edit_efx.fx1.type13", tour_efx_type<13>, nullptr},
    {"edit_efx.fx1.type14", tour_efx_type<14>, nullptr},
    {"edit_efx.fx1.type15", tour_efx_type<15>, nullptr},
    {"edit_efx.fx1.type16", tour_efx_type<16>, nullptr},
    {"edit_efx.fx2.peq", tour_efx_tap<&edit_efx_t::peq_tile>, nullptr},
    {"edit_efx.fx2.faders", tour_efx_tap<&edit_efx_t::fader_btn>, nullptr},
    {"edit_dca.dca1", tour_dca, nullptr},
    {"edit_dca.dca1.faders", tour_dca_fader, nullptr},
    {"navbar.ch1-8", tour_navbar<tour_layer<0>>, tour_navbar_leave},
    {"navbar.dca1-4", tour_navbar<tour_layer<4>>, tour_navbar_leave},
    {"navbar.edit_input.ch1.gate", tour_navbar<tour_input_tap<&edit_input_t::gate_tile>>, tour_navbar_leave},
    {"navbar.player", tour_navbar<tour_player<0>>, tour_navbar_leave},
    {"navbar.setting", tour_navbar<tour_setting<0>>, tour_navbar_leave},
    {"player.player", tour_player<0>, nullptr},
    {"player.recorder", tour_player<1>, nullptr},
    {"player.bluetooth", tour_player<2>, nullptr},
    {"player.optical", tour_player<3>, nullptr},
    {"player.coax", tour_player<4>, nullptr},
    {"player.busy", tour_player_busy, tour_player_busy_leave},
    {"setting.set_sys", tour_setting<0>, nullptr},
    {"setting.set_scene", tour_setting<1>, nullptr},
    {"setting.set_scene.long_names", tour_long_scene_names, tour_long_scene_names_leave},
    {"setting.set_copy", tour_setting<2>, nullptr},
    {"setting.set_mute_group", tour_setting<3>, nullptr},
    {"setting.set_phantom_group", tour_setting<4>, nullptr},
    {"setting.signal", tour_setting<5>, nullptr},
    {"setting.factory_mode", tour_setting<6>, nullptr},
    {"set_monitor", tour_set_monitor, tour_own_container_leave},
    {"set_demo", tour_set_demo, tour_own_container_leave},
    {"set_sys.network.ap", tour_network_tap<&network_t::ap_check>, nullptr},
    {"set_sys.network.sta", tour_network_tap<&network_t::sta_check>, nullptr},
    {"set_sys.network.wifi_list", tour_wifi_list, tour_wifi_list_leave},
    {"set_sys.lock", tour_sys<SET_SYS_ACTION_LOCK>, nullptr},
    {"set_sys.set_record", tour_sys<SET_SYS_ACTION_RECORD>, nullptr},
    {"set_sys.set_phones", tour_sys<SET_SYS_ACTION_PHONES>, nullptr},
    {"set_sys.language", tour_sys<SET_SYS_ACTION_LANGUAGE>, nullptr},
    {"set_sys.version", tour_sys<SET_SYS_ACTION_VERSION>, nullptr},
    {"set_sys.version.long_name", tour_long_device_name, tour_long_device_name_leave},
    {"dialog.password", tour_password, tour_pwd_leave},
    {"dialog.lock", tour_lock, tour_lock_leave},
    {"dialog.unlock", tour_unlock, tour_lock_leave},
    {"dialog.factory_reset", tour_reset_question, tour_reset_leave},
    {"dialog.factory_reset_progress", tour_reset_progress, tour_reset_leave},
    {"dialog.factory_reset_unconfirmed", tour_reset_unconfirmed, tour_reset_leave},
    {"dialog.text_entry", tour_text_entry, tour_text_entry_leave},
    {"dialog.device_list.searching", tour_devlist_searching, tour_opened_leave},
    {"dialog.device_list.none_found", tour_devlist_none, tour_opened_leave},
    {"dialog.device_list", tour_devlist, tour_opened_leave},
    {"dialog.device_list.end", tour_devlist_end, tour_opened_leave},
    {"notice.model_mismatch", tour_mismatch, tour_opened_leave},
    {"notice.headphone", tour_phones, tour_phones_leave},
    {"notice.copy_badge", tour_copy_badge, tour_copy_leave},
    {"busy.calling", tour_busy_calling, tour_busy_leave},
    {"busy.saving", tour_busy_saving, tour_busy_leave},
    {"busy.import", tour_busy_import, tour_busy_leave},
    {"busy.export", tour_busy_export, tour_busy_leave},
    {"toast.network_password", tour_network_toast_password, tour_network_toast_leave},
    {"toast.network_saved", tour_network_toast_saved, tour_network_toast_leave},
    {"toast.change_password_success", tour_toast<0>, tour_opened_leave},
    {"toast.change_password_fail", tour_toast<1>, tour_opened_leave},
    {"toast.factory_restored", tour_toast<2>, tour_opened_leave},
    {"toast.copy_done", tour_toast<3>, tour_opened_leave},
    {"toast.stereo_copy", tour_toast<4>, tour_opened_leave},
    {"toast.export_success", tour_toast<5>, tour_opened_leave},
    {"toast.export_fail", tour_toast<6>, tour_opened_leave},
    {"toast.import_success", tour_toast<7>, tour_opened_leave},
    {"toast.import_fail", tour_toast<8>, tour_opened_leave},
    {"toast.wrong_scene_file", tour_toast<9>, tour_opened_leave},
    {"toast.wrong_device_code", tour_toast<10>, tour_opened_leave},
    {"toast.import_fail_short", tour_toast<11>, tour_opened_leave},
    {"toast.select_scene", tour_toast<12>, tour_opened_leave},
    {"toast.password_length", tour_toast<13>, tour_opened_leave},
    {"toast.password_spaces", tour_toast<14>, tour_opened_leave},
    {"toast.password_mismatch", tour_toast<15>, tour_opened_leave},
    {"toast.record_multiplex", tour_toast<16>, tour_opened_leave},
    {"toast.record_error", tour_toast<17>, tour_opened_leave},
    {"toast.record_active", tour_toast<18>, tour_opened_leave},
    {"toast.locked_import_stopped", tour_locked_toast<19>, tour_locked_toast_leave},
    {"toast.locked_export_stopped", tour_locked_toast<20>, tour_locked_toast_leave},
    {"toast.locked_call_stopped", tour_locked_toast<21>, tour_locked_toast_leave},
    {"toast.locked_save_stopped", tour_locked_toast<22>, tour_locked_toast_leave},
    {"toast.no_answer", tour_toast<23>, tour_opened_leave},
};

} // namespace

// A QPointer turns null when its widget is destroyed, so screen_tour_end can delete what it holds
// even if the widget has already gone.
QPointer<QWidget> tour_opened;

// Handling one event often posts another, as when a resize asks a child for a new layout. Three
// passes let such chains run on without waiting for timers; screen_tour_settle does that.
void tour_layout()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Sends a real press and release to the middle of the widget, so its own event handling runs. Lay
// the page out first, as the point comes from the current size: 100 by 40 gives (49, 19). Null is
// ignored.
void tour_tap(QWidget *w)
{
    if (w)
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Setting the index in code doesn't emit activated, and an unchanged index emits no change signal
// either. The handler is therefore called directly, so that row 0 is shown even when the list
// already stands on it.
void tour_player_row(int32_t row)
{
    page_open_player(0);
    tour_layout();
    if (player_t *rec = player_rec()) {
        rec->source_dd->setCurrentIndex(row);
        player_source_cb(row);
    }
}

// The flag is set before the page is opened so that it is in force while the page is built and the
// row tapped. It stays set until screen_tour_leave puts the saved value back. row must be a valid
// index of rec->rows; the table uses 0 to 6.
void tour_setting_row(int32_t row)
{
    app_opt_shift_held = 1;
    page_open_setting();
    tour_layout();
    if (setting_t *rec = setting_get_rec())
        tour_tap(rec->rows[static_cast<size_t>(row)]);
}

// Goes through row 0 of the settings page, which holds the system menu, so the shift flag is set
// here too.
void tour_sys_menu(int32_t action)
{
    tour_setting_row(0);
    tour_layout();
    set_sys_t *rec = set_sys_get_rec();
    if (!rec)
        return;
    // Searches by action, so the order of the menu may change; the button has the same index as
    // its entry in set_sys_menu. An action that no entry has presses nothing.
    for (size_t i = 0; i < SET_SYS_MENU_COUNT; ++i)
        if (set_sys_menu[i].action == action)
            set_sys_button_cb(rec, rec->menu_buttons[i]);
}

std::span<const screen_tour_stop_t> screen_tour_stops()
{
    // The span refers to a static array, so it stays valid for the whole run.
    return TOUR_STOPS;
}

// A page's short one-shot timer (a refresh, a re-layout after a resize) still to run.
bool tour_short_timer_pending()
{
    // Looks at timers owned by widgets, at any depth. A running 50 ms one-shot counts as pending.
    // Repeating timers and one-shots longer than 120 ms are passed over, since waiting for those
    // would hold each stop up to the limit.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (const QTimer *t : top->findChildren<QTimer *>()) {
            if (t->isActive() && t->isSingleShot() && t->interval() <= SCREEN_TOUR_SETTLE_MS)
                return true;
        }
    }
    return false;
}

void screen_tour_settle()
{
    QElapsedTimer t;
    t.start();
    // The settle time at least; on a loaded machine also until the short timers a screen
    // started (and restarted while it laid itself out) have run, within a bound.
    while (t.elapsed() < SCREEN_TOUR_SETTLE_MS || (tour_short_timer_pending() && t.elapsed() < SCREEN_TOUR_SETTLE_LIMIT_MS)) {
        // The time given is an upper bound for one call: it returns sooner when no events are
        // left, so the loop comes back to check the clock and the timers.
        QCoreApplication::processEvents(QEventLoop::AllEvents, SCREEN_TOUR_SETTLE_MS);
        // Objects released with deleteLater may survive processEvents when no event loop is
        // running, so their deletion is requested by type. Otherwise old widgets could still be
        // found among the new screen's.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A timer that ran late in the wait may have posted layouts of its own.
    tour_layout();
}

// Must be paired with screen_tour_end. Each begin builds the interface anew in the given language,
// so one run can tour several languages in turn.
void screen_tour_begin(const char *locale)
{
    // The parameter descriptions and channel layers are set up once per process, while the
    // presets, names and sync state below are reset on each begin.
    static bool model_ready = false;
    if (!model_ready) {
        param_desc_init();
        chan_layers_init();
        model_ready = true;
    }
    preset_factory_init();
    names_init();
    sync_init();
    // The copies have to be taken before ui_start_install replaces the tables.
    tour_saved_ui = app_ui();
    tour_saved_events = model_events();
    tour_saved_link = link_events();
    tour_saved_notices = app_notices();
    tour_saved_reports = mixer_reports();
    tour_saved_panel = panel_ui();
    tour_saved_shift = app_opt_shift_held;
    ui_start_install();
    // Device searches go to the tour's own function, which lets the stops decide what the list
    // shows. screen_tour_end sets discovery_start again.
    devlist_search_start = tour_devlist_search;
    // The language as the program takes it: the settings file's LANG, written as the language
    // page writes it, into a settings file of the tour's own (the user's is not touched).
    tour_settings = std::make_unique<QTemporaryDir>();
    // The path is switched before ini_write_lang, or the tour's language would be written to the
    // settings file in use until now. A failed write is reported on stderr and the tour goes on.
    const QByteArray settings = tour_settings->filePath("nativecfg.ini").toLocal8Bit();
    ini_set_path(settings.constData());
    if (!tour_settings->isValid() || !ini_write_lang(locale))
        std::fprintf(stderr, "cannot write the tour's settings file %s\n", settings.constData());
    // The language is read after the file has been written, and both language and fonts are ready
    // before any widget is built with them.
    app_ui().lang_init();
    app_ui().fonts_init();
    page_registry_init();
    res_init();
    textentry_init();
    ui_root_create();
    ui_first_pages();
    screen_tour_settle();
}

// Takes down in the order widgets, page and sync state, saved tables, settings file, so that
// destructors still run with the tables their widgets were built under.
void screen_tour_end()
{
    textentry_close();
    delete tour_opened.data();
    // The top container is a child of app_root and is deleted with it, so its pointer is only
    // cleared. Cleared pointers let the next begin start without stale ones.
    delete app_root;
    app_root = nullptr;
    app_top_container = nullptr;
    delete busy_overlay;
    busy_overlay = nullptr;
    // Everything else the tour opened on the screen and on the layers; the text entry's
    // objects are built once for the whole run and stay.
    const std::vector<const QWidget *> keep = {window_screen(), textentry_get_catcher(), kb_editor_text_area(),
                                               kb_editor_keyboard()};
    // Only direct children are listed, since deleting a widget deletes its descendants too.
    // findChildren returns a list of its own, so deleting while looping doesn't disturb it. The
    // screen is itself on the keep list, in case it turns up as a child of the window.
    for (QWidget *parent : {window_screen(), window_get()}) {
        for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (std::find(keep.begin(), keep.end(), w) != keep.end() || qobject_cast<QLineEdit *>(w))
                continue;
            delete w;
        }
    }
    // With the widgets gone, a copy still under way, the page records and outstanding sync work
    // are dropped, so nothing carries over into the next begin.
    copy_cancel();
    page_registry_init();
    sync_cancel_all();
    app_ui_install(&tour_saved_ui);
    model_events_install(&tour_saved_events);
    link_events_install(&tour_saved_link);
    app_notices_install(&tour_saved_notices);
    mixer_reports_install(&tour_saved_reports);
    panel_ui_install(&tour_saved_panel);
    app_opt_shift_held = tour_saved_shift;
    // The language goes back to English whatever locale the tour was begun with.
    i18n_set_locale("en");
    app_lang_en = 1;
    // The path is reset before the folder goes: destroying the QTemporaryDir removes it from disk
    // together with the settings file.
    ini_set_path(nullptr);
    tour_settings.reset();
    devlist_search_start = discovery_start;
    // Lets deletions and events still queued by the teardown run before control returns to the
    // caller.
    screen_tour_settle();
}

// On return the screen has settled and can be examined. Call screen_tour_leave with the same stop
// before showing the next one.
void screen_tour_show(const screen_tour_stop_t &stop)
{
    stop.show();
    screen_tour_settle();
}

void screen_tour_leave(const screen_tour_stop_t &stop)
{
    if (stop.leave)
        stop.leave();
    // Restored after the stop's own leave, and for stops without one too, because tour_setting_row
    // sets the flag for every stop that passes through the settings page.
    app_opt_shift_held = tour_saved_shift;
    tour_layout();
}
