// The change-password dialog: the current password, the new one and its confirmation, sent
// to the mixer, which checks them and answers (the reply closes the dialog on success).
#pragma once

#include <QWidget>

#include <cstdint>

#include "app/ui/palette.h"

// Each password holds at most this many bytes (and a NUL in its 12-byte buffer).
constexpr int32_t PWDDLG_MAX_LEN = 8;
constexpr int32_t PWDDLG_BUF_SIZE = 12;
constexpr uint16_t PWDDLG_PANEL_BG = UI_COLOR_GREY_13;
constexpr uint16_t PWDDLG_ERROR_COLOR = UI_COLOR_RED;
constexpr uint32_t PWDDLG_TOAST_MS = 3000;

// Builds the dialog on first use as a child of parent (the system page), then empties its
// fields and shows it in front.
void pwddlg_open(QWidget *parent);
// Hides the dialog when it exists.
void pwddlg_close();
