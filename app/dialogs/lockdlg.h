// The lock dialog: locks the mixer with a password and, while the mixer is locked, is the lock
// screen that asks for the password to unlock it. The mixer checks the password; its lock
// state (parameter 3085) opens and closes the lock screen.
#pragma once

#include <cstdint>

#include "app/ui/palette.h"

constexpr int32_t LOCKDLG_MAX_LEN = 11;
constexpr int32_t LOCKDLG_BUF_SIZE = 12;
constexpr uint16_t LOCKDLG_BG = UI_COLOR_GREY_19;
constexpr uint16_t LOCKDLG_ERROR_COLOR = UI_COLOR_RED;
constexpr uint32_t LOCKDLG_TOAST_MS = 3000;
constexpr uint16_t LOCKDLG_LOCK_PARAM = 3085;

// lock_mode 1: the "Lock" dialog with Cancel; 0: the lock screen ("Unlock", no Cancel).
// force (with lock_mode 1, the panel's lock key): locks at once unless already locked.
void lockdlg_open(uint8_t lock_mode, uint8_t force);
// Hides the dialog and ends the locked state of the screen.
void lockdlg_close();
// True while the lock screen is up: the front panel's input is ignored.
bool is_ui_locked();
