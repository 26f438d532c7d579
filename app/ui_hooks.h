// The table through which the core reaches the user interface. The UI fills it at start;
// every slot may be empty, and the core then goes on without that feature.
#pragma once

#include <cstdint>

struct app_ui_hooks_t {
    // One pass of the GUI's events and timers (input, drawing, page and widget timers).
    void (*gui_timers)();
};

extern app_ui_hooks_t app_ui;
