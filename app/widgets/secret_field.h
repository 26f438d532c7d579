// Password fields of the access dialogs: a white value label that opens the text entry when
// tapped and shows one '*' per byte of the password it holds. The text entry masks what is
// typed into it while a password field is being edited.
#pragma once

#include <QLabel>

#include <cstdint>

#include "app/ui/palette.h"
#include "app/ui/textentry.h"

using secret_field_tap_cb_t = void (*)(QWidget *field);

constexpr int16_t SECRET_FIELD_PAD = 4;
constexpr int16_t SECRET_FIELD_RADIUS = 6;
constexpr uint16_t SECRET_FIELD_BG = UI_COLOR_WHITE;
constexpr uint16_t SECRET_FIELD_TEXT_COLOR = UI_COLOR_BLACK;

// A value label (padding 4, white background, radius 6, empty) that calls on_tap on a tap.
QLabel *secret_field_create(QWidget *parent, secret_field_tap_cb_t on_tap);
// Opens the text entry over the field with an empty text and masked typing; the mask is
// lifted again when the entry closes, committed or not.
void secret_field_edit(QWidget *field, textentry_cb_t cb);
// Shows length '*' characters.
void secret_field_show(QWidget *field, size_t length);
