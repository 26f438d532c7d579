// What the front panel asks of the screen and what it needs to know of it: the panel's keys
// request pages (the player of a source, the settings, the layer view, a channel's SELECT),
// pass keys and encoders to the page on top, show the headphone notice, open the lock dialog
// and call or save scenes; the LEDs and the input rules read the screen's state. Which page
// answers a request is the screen's business. Installed once at start by the user interface;
// an empty slot does nothing, answers false, or tells of an empty screen.
#pragma once

#include <cstdint>

#include "app/model/param_desc.h"

// The screen as the panel sees it.
struct panel_screen_t {
    bool top_page = false;           // a page is shown at the top
    bool locked = false;             // the lock dialog is in unlock mode: panel input is ignored
    bool scene_keys_locked = false;  // the scene keys are locked
    bool phones_held = false;        // the headphone notice is held open
    bool player_shown = false;
    bool setting_shown = false;
    uint8_t editor_type = CHAN_TYPE_NONE;  // CHAN_TYPE_INPUT/FX/BUS of the channel editor on screen
    int32_t editor_index = 0;              // and the channel it shows
};

enum panel_phones_t : uint8_t {
    PANEL_PHONES_SHOW,     // the headphone level changed: show the notice
    PANEL_PHONES_HOLD,     // PHONES key: hold the notice open and show it
    PANEL_PHONES_RELEASE,  // PHONES key again: hide it
};

struct panel_ui_t {
    panel_screen_t (*screen)() = nullptr;
    void (*open_player)(int32_t source) = nullptr;  // PLAYER, RECORDER and BLUETOOTH keys
    void (*open_setting)() = nullptr;
    void (*open_layer_view)(int32_t slot) = nullptr;  // -1: the current layer
    void (*select_channel)(uint8_t chan_type, uint8_t index) = nullptr;  // a strip's SELECT key
    void (*page_key)(int32_t key) = nullptr;
    void (*page_encoder)(int32_t encoder, int32_t delta) = nullptr;
    void (*phones_notice)(panel_phones_t what) = nullptr;
    void (*lock_key)() = nullptr;
    // A scene key (index 0-5) pressed (save false) or held (save true); true when accepted.
    bool (*scene_key)(uint8_t index, bool save) = nullptr;
};

// Copies the record; empty slots do nothing. nullptr makes every slot do nothing.
void panel_ui_install(const panel_ui_t *ui);
// The installed record, every slot callable.
const panel_ui_t &panel_ui();
