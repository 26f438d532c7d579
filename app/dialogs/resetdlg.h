// The factory-reset dialog: asks for confirmation, sends the reset command and counts the
// seconds until the mixer confirms the reset (the reply closes the dialog). When no confirmation
// comes within RESETDLG_CONFIRM_LIMIT_MS (the command or its answer was lost), the dialog says
// so and offers CLOSE, so that a desktop without the front panel is never held by it.
#pragma once

#include <QWidget>

#include <cstdint>

#include "app/ui/palette.h"

constexpr uint16_t RESETDLG_BG = UI_COLOR_GREY_19;
constexpr uint16_t RESETDLG_PANEL_BG = UI_COLOR_GREY_13;
constexpr uint32_t RESETDLG_PROGRESS_MS = 1000;
// How long after OK the count waits for the mixer's confirmation before the dialog gives up.
constexpr uint32_t RESETDLG_CONFIRM_LIMIT_MS = 60000;
constexpr const char *RESETDLG_UNCONFIRMED_TEXT =
    "The mixer did not confirm the factory reset.\nCheck the connection and try again.";

// Builds the dialog on first use as a child of parent (the active screen), then shows the
// question with OK and CANCEL in front.
void resetdlg_open(QWidget *parent);
// Hides the dialog and stops its progress count. Also what the mixer's confirmation does, at
// any time (after the dialog gave up waiting too).
void resetdlg_close();
// One run of the progress count (the 1000 ms timer's work): shows the counter, then counts on;
// RESETDLG_CONFIRM_LIMIT_MS after OK it stops and shows RESETDLG_UNCONFIRMED_TEXT with CLOSE.
void resetdlg_progress_cb();
