// How the screen answers the core's notices and the mixer's reports: one row per notice (the
// toast's text, colour and time, then what follows), and the lock dialog's mode on a lock report.
#pragma once

#include <cstdint>

#include "app/protocol/notices.h"

// Toasts of the core: the 20-pixel UI font, input blocked while shown.
constexpr int32_t SHELL_NOTICE_FONT_PX = 20;

// Shows the notice's toast, then runs its action.
void shell_notice(app_notice_t what);
// The mixer was locked (the lock dialog opens in unlock mode) or unlocked (it closes).
void shell_lock_state(uint8_t locked);
