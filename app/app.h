// The application's spine on the main thread: command-line passes, start-up, the
// main-loop step and the wake-up of that loop from other threads.
#pragma once

#include <cstdint>

#include "platform/linux/posix/plat.h"

constexpr uint32_t APP_TICK_WAIT_MS = 20;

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
