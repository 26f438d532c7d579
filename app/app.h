// The application's spine on the main thread: command-line passes, start-up, the
// main-loop step and the wake-up of that loop from other threads.
#pragma once

#include <cstdint>

#include "platform/linux/posix/plat.h"

constexpr uint32_t APP_TICK_WAIT_MS = 20;
constexpr const char *APP_PRESET_FILE = "preset.bin";

extern plat_sem_t app_wake_sem;
extern uint8_t app_ready;
extern uint8_t app_local_device;
extern uint8_t app_lang_en;
extern uint8_t app_ui_is_writer;

void app_early_cmdline(int argc, char **argv);
void app_init(int argc, char **argv);
void app_core_init();
void app_tick();
void app_wake();

// Tells the page shown at the top that a parameter changed (silent while app_ui_is_writer is set).
void page_notify_param(uint16_t id);
// Feeds a fader-level parameter to the navigation bar, when there is one.
void app_navbar_feed_param(uint16_t id);
