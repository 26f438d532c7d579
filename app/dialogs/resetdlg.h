// The factory-reset dialog: asks for confirmation, sends the reset command and counts the
// seconds until the mixer confirms the reset (the reply closes the dialog).
#pragma once

#include <QWidget>

#include <cstdint>

#include "app/ui/palette.h"

constexpr uint16_t RESETDLG_BG = UI_COLOR_GREY_19;
constexpr uint16_t RESETDLG_PANEL_BG = UI_COLOR_GREY_13;
constexpr uint32_t RESETDLG_PROGRESS_MS = 1000;

// Builds the dialog on first use as a child of parent (the active screen), then shows the
// question with OK and CANCEL in front.
void resetdlg_open(QWidget *parent);
// Hides the dialog and stops its progress count.
void resetdlg_close();
// One run of the progress count: shows the counter, then counts on (the 1000 ms timer's work).
void resetdlg_progress_cb();
