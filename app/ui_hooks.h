// The table through which the core reaches the user interface. The UI fills it at start;
// every slot may be empty, and the core then goes on without that feature.
#pragma once

#include <cstdint>

struct app_ui_hooks_t {
    // One pass of the GUI's events and timers (input, drawing, page and widget timers).
    void (*gui_timers)();

    // The lock dialog, opened by the panel's LOCK key.
    void (*lockdlg_open)(uint8_t lock_mode, uint8_t force);

    // Front panel: the page openers and page tests of the navigation helpers.
    void (*page_open_player)(int32_t source);
    void (*page_open_setting)();
    void (*page_open_layer_view)(int32_t slot);
    void (*page_open_chan_editor)(uint8_t chan_type, uint8_t index);
    bool (*page_is_edit_input)();
    bool (*page_is_edit_efx)();
    bool (*page_is_edit_output)();
    bool (*page_is_player)();
    bool (*page_is_setting)();
    // The channel index each editor shows.
    int32_t (*edit_input_get_channel)();
    int32_t (*edit_efx_get_channel)();
    int32_t (*edit_output_get_channel)();
    // The page shown at the top: whether there is one, and its key and encoder slots.
    bool (*page_top_exists)();
    void (*page_key)(int32_t key);
    void (*page_encoder)(int32_t encoder, int32_t delta);
    // The headphone-level notice.
    void (*toast_phones_show)();
    void (*toast_phones_hide)();
    void (*toast_phones_hold)(uint8_t hold);
    bool (*toast_phones_is_held)();
    // The lock dialog is in unlock mode (the mixer is locked): the panel's input is ignored.
    bool (*is_ui_locked)();
    // The scene page's key actions (index 0-5; true when accepted) and its scene-key lock.
    bool (*set_scene_call_from_key)(uint8_t index);
    bool (*set_scene_save_from_key)(uint8_t index);
    bool (*is_scene_key_locked)();
};

extern app_ui_hooks_t app_ui;
