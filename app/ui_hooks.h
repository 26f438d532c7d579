// The table through which the core reaches the user interface. The UI fills it at start;
// every slot may be empty, and the core then goes on without that feature.
#pragma once

#include <cstdint>

struct app_ui_hooks_t {
    // One pass of the GUI's events and timers (input, drawing, page and widget timers).
    void (*gui_timers)();

    // Slots of the page shown at the top (pushed: 1 when the mixer sent the change).
    void (*page_param_changed)(uint16_t id, uint16_t value, uint8_t pushed);
    void (*page_scene_name_changed)(int32_t scene, const char *name);
    void (*page_chan_name_changed)(int32_t index, const char *name);

    // The navigation bar's level display; empty while there is no navigation bar.
    void (*navbar_set_level)(uint8_t chan_type, uint8_t chan_index, float db);
    // Link state icons of the navigation bar and the container pages.
    void (*link_state_changed)(uint8_t online);
    // The notice that stays when the mixer is of another model.
    void (*model_mismatch_notice)();
    // Whether the device list is open.
    bool (*devlist_is_open)();

    // Translation of a UI text by its English key.
    const char *(*i18n_get_text)(const char *key);
    // A timed message on the top layer that blocks input while shown (colour RGB565).
    void (*toast_show)(const char *text, uint16_t color, uint32_t ms);

    // Dialogs.
    void (*pwddlg_close)();
    void (*resetdlg_close)();
    void (*lockdlg_open)(uint8_t lock_mode, uint8_t force);
    void (*lockdlg_close)();

    // System, network, scene and copy pages.
    void (*set_sys_set_device_name)(const char *name);
    void (*set_sys_set_firmware)(const char *version);
    void (*set_scene_set_key_lock)(uint8_t on);
    // Wi-Fi names: `count` names separated by 0 bytes within `length` bytes.
    void (*network_set_ssid_list)(const char *names, int32_t length, int32_t count);
    void (*network_on_reply)(const char *key, const char *value);
    void (*network_show_saved)();
    void (*copy_writes_drained)();
};

extern app_ui_hooks_t app_ui;

// The translated text of a key, or the key itself while no translation is installed.
const char *app_ui_text(const char *key);
