// The table through which the core reaches the user interface. The UI fills it at start;
// every slot may be empty, and the core then goes on without that feature.
#pragma once

#include <cstdint>

struct app_ui_hooks_t {
    // One pass of the GUI's events and timers (input, drawing, page and widget timers).
    void (*gui_timers)();
    // The param_changed slot of the page shown at the top (pushed: 1 when the mixer sent the change).
    void (*page_param_changed)(uint16_t id, uint16_t value, uint8_t pushed);
    // The navigation bar's level display; empty while there is no navigation bar.
    void (*navbar_set_level)(uint8_t chan_type, uint8_t chan_index, float db);
    // Translation of a UI text by its English key.
    const char *(*i18n_get_text)(const char *key);
};

extern app_ui_hooks_t app_ui;

// The translated text of a key, or the key itself while no translation is installed.
const char *app_ui_text(const char *key);
