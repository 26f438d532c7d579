// The on-screen keyboard editor of the text entry: a text area near the top of the screen and
// a keyboard along its bottom, in a lower-case text mode or a number mode. The OK key commits
// the entry and the close key cancels it. The desktop uses the native edit box instead; this
// editor is built at start all the same and chosen by a built-in setting.
#pragma once

#include <QPlainTextEdit>
#include <cstdint>

#include "app/ui/palette.h"

constexpr int32_t KB_EDITOR_TA_FONT_PX = 32;
constexpr int32_t KB_EDITOR_TA_MIN_W = 256;
constexpr int32_t KB_EDITOR_TA_MIN_H = 64;
constexpr int32_t KB_EDITOR_TA_TOP = 64;
constexpr int32_t KB_EDITOR_TA_TEXT_H = 140;
constexpr int32_t KB_EDITOR_TA_NUMBER_H = 72;
constexpr int32_t KB_EDITOR_TA_WIDTH_PCT = 30;
constexpr int32_t KB_EDITOR_KEY_FONT_PX = 32;
constexpr uint16_t KB_EDITOR_SHADOW_COLOR = UI_COLOR_GREEN;
constexpr int32_t KB_EDITOR_SHADOW_WIDTH = 20;

enum kb_editor_mode_t : uint8_t {
    KB_EDITOR_MODE_TEXT_LOWER = 0,
    KB_EDITOR_MODE_TEXT_UPPER = 1,
    KB_EDITOR_MODE_NUMBER = 2,
};

// Builds the text area and the keyboard on screen, hidden (once).
void kb_editor_create(QWidget *screen);
// Shows the editor in text mode (multi-line text area) or number mode (one line) with text.
void kb_editor_show(bool text_mode, const char *text);
void kb_editor_hide();
bool kb_editor_is_shown();
kb_editor_mode_t kb_editor_mode();
// The text area (NULL before kb_editor_create).
QPlainTextEdit *kb_editor_text_area();
// The keyboard (NULL before kb_editor_create).
QWidget *kb_editor_keyboard();
// The text, cut after the last whole UTF-8 character within size - 1 bytes, NUL-terminated.
void kb_editor_get_text(char *buf, int32_t size);
// Presses a key of the keyboard by its label (as a tap on it would).
void kb_editor_press(const char *key);
