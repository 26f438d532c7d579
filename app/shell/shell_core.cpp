// The notice table, the lock dialog's modes, the panel's view of the screen and its page requests.
#include "app/shell/shell_core.h"

#include <array>

#include "app/dialogs/lockdlg.h"
#include "app/dialogs/pwddlg.h"
#include "app/dialogs/resetdlg.h"
#include "app/model/chan.h"
#include "app/pages/mixing/edit_efx.h"
#include "app/pages/mixing/edit_input.h"
#include "app/pages/mixing/edit_output.h"
#include "app/pages/mixing/navbar.h"
#include "app/pages/mixing/phones_notice.h"
#include "app/pages/system/network.h"
#include "app/pages/system/set_scene.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"

namespace {

constexpr uint32_t SHELL_NOTICE_MS = 1500;
constexpr uint32_t SHELL_NOTICE_RESET_MS = 5000;
constexpr uint32_t SHELL_NOTICE_LOCKED_MS = 2000;
constexpr uint32_t SHELL_NOTICE_NO_ANSWER_MS = 4000;

// One notice: the toast (key translated; nullptr for none) in colour (RGB565) for ms at its
// place, taking every tap while shown or none, then the action (nullptr for none). A command the
// lock stopped is told below the lock screen's controls, by a toast that takes no taps (the user
// may unlock at once).
struct shell_notice_row_t {
    const char *key;
    uint16_t color;
    uint32_t ms;
    bool modal;
    void (*then)();
    toast_place_t place = TOAST_PLACE_MIDDLE;
};

// In the order of app_notice_t.
constexpr std::array<shell_notice_row_t, APP_NOTICE_COUNT> SHELL_NOTICES = {{
    {"CHANGE PASSWORD SUCCESS!", UI_COLOR_GREEN, SHELL_NOTICE_MS, true, pwddlg_close},
    {"CHANGE PASSWORD FAIL!", UI_COLOR_RED, SHELL_NOTICE_MS, true, nullptr},
    {"fail!", UI_COLOR_RED, SHELL_NOTICE_MS, true, nullptr},
    {"Factory settings restored successfully!\nThe device will restart automatically.", UI_COLOR_GREEN,
     SHELL_NOTICE_RESET_MS, true, resetdlg_close},
    {nullptr, 0, 0, false, network_show_saved},
    {nullptr, 0, 0, false, model_mismatch_notice},
    {"CALL SCENE STOPPED: MIXER LOCKED!", UI_COLOR_RED, SHELL_NOTICE_LOCKED_MS, false, set_scene_watch_stop, TOAST_PLACE_LOW},
    {"SAVE SCENE STOPPED: MIXER LOCKED!", UI_COLOR_RED, SHELL_NOTICE_LOCKED_MS, false, set_scene_watch_stop, TOAST_PLACE_LOW},
    // Comes seconds after the Connect, over whatever the user does by then: it takes no tap.
    {SHELL_NO_ANSWER_TEXT, UI_COLOR_RED, SHELL_NOTICE_NO_ANSWER_MS, false, nullptr},
}};

// The channel editor on screen: its type (CHAN_TYPE_NONE for none) and channel.
struct shell_editor_t {
    uint8_t type;
    int32_t index;
};

shell_editor_t shell_editor_on_screen()
{
    if (page_is_edit_input())
        return {CHAN_TYPE_INPUT, edit_input_get_channel()};
    if (page_is_edit_efx())
        return {CHAN_TYPE_FX, edit_efx_get_channel()};
    if (page_is_edit_output())
        return {CHAN_TYPE_BUS, edit_output_get_channel()};
    return {CHAN_TYPE_NONE, 0};
}

} // namespace

void shell_notice(app_notice_t what)
{
    if (what >= APP_NOTICE_COUNT)
        return;
    const shell_notice_row_t &row = SHELL_NOTICES[what];
    if (row.key)
        toast_show_at(row.place, i18n_get_text(row.key), row.color, row.ms, res_font_get(SHELL_NOTICE_FONT_PX, false),
                      row.modal);
    if (row.then)
        row.then();
}

void shell_lock_state(uint8_t locked)
{
    if (locked)
        lockdlg_open(0, 0);
    else
        lockdlg_close();
}

panel_screen_t shell_panel_screen()
{
    QWidget *top = nullptr;
    const shell_editor_t editor = shell_editor_on_screen();
    return {
        .top_page = page_get_current(&top) && top,
        .locked = is_ui_locked(),
        .scene_keys_locked = is_scene_key_locked(),
        .phones_held = toast_phones_is_held(),
        .player_shown = page_is_player(),
        .setting_shown = page_is_setting(),
        .editor_type = editor.type,
        .editor_index = editor.index,
    };
}

int32_t shell_navbar_lit()
{
    if (page_is_player())
        return NAVBAR_LIT_MEDIA;
    if (page_is_setting())
        return NAVBAR_LIT_SYSTEM;
    int32_t layer = -1;
    const shell_editor_t editor = shell_editor_on_screen();
    if (page_is_layer_view())
        layer = ui_layer;
    else if (editor.type != CHAN_TYPE_NONE)
        layer = chan_slot_layer_of(chan_slot_of(editor.type, static_cast<uint8_t>(editor.index)));
    return layer >= 0 && layer < NAVBAR_LAYER_BUTTONS ? layer : NAVBAR_LIT_NONE;
}

void shell_select_channel(uint8_t chan_type, uint8_t index)
{
    const shell_editor_t editor = shell_editor_on_screen();
    if (editor.type == chan_type && editor.index == index)
        page_open_layer_view(chan_slot_of(chan_type, index));
    else
        page_open_chan_editor(chan_type, index);
}

void shell_phones_notice(panel_phones_t what)
{
    switch (what) {
    case PANEL_PHONES_HOLD:
        toast_phones_hold(1);
        toast_phones_show();
        break;
    case PANEL_PHONES_SHOW:
        toast_phones_show();
        break;
    case PANEL_PHONES_RELEASE:
        toast_phones_hide();
        break;
    }
}

void shell_lock_key()
{
    lockdlg_open(1, 1);
}

bool shell_scene_key(uint8_t index, bool save)
{
    return save ? set_scene_save_from_key(index) : set_scene_call_from_key(index);
}
