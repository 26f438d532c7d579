// The user interface's part of start-up and the installation of what the core calls on the
// screen: the app root with its top container, the first pages, the desktop encoder, the
// model's events, the link's events, the notices, the mixer's reports and the front panel's hooks.
#pragma once

#include <cstdint>

// Padding and background (RGB565) of the app root.
constexpr int16_t UI_ROOT_PAD = 4;
constexpr uint16_t UI_ROOT_BG = 0x1209;

class QWidget;

// The navigation bar; NULL unless it was asked for on the command line.
extern QWidget *app_navbar;

// Installs the core's interfaces to the screen and the UI's start-up steps; called once before app_init.
void ui_start_install();
// The app root on the active screen, the busy overlay, the navigation bar when it was asked for
// (its lit button following every page shown), and the top container that holds home.
void ui_root_create();
// The navigation bar, appended to the app root: app_navbar, fed the model's fader levels, lit by
// every page shown, NULL again once deleted.
void ui_navbar_create();
// The player built ahead of the first media callback, then the first page.
void ui_first_pages();
// One pass of the GUI's events and timers, deferred deletions included.
void ui_gui_timers();

// The desktop encoder (the mouse wheel) becomes the panel's first encoder.
void app_encoder_init();
// A key of the desktop encoder: one step of encoder 0 for WINDOW_KEY_LEFT and WINDOW_KEY_RIGHT.
void app_encoder_key_cb(uint32_t key);
// The step of an encoder key: +1 for WINDOW_KEY_LEFT, -1 for WINDOW_KEY_RIGHT, 0 for others.
int16_t app_encoder_step(uint32_t key);
