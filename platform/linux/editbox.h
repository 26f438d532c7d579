// The text-edit box of the text entry: a one-line editor laid over the screen on demand. It
// gives the user the desktop's own keyboard input, input methods and caret handling. Enter
// and Esc are reported to the callbacks its owner installs (the text entry commits or
// cancels); at most 31 bytes of UTF-8 text can be typed.
#pragma once

#include <cstdint>

class QFont;

// Longest text (in UTF-8 bytes) that typing can make.
constexpr int32_t EDITBOX_MAX_BYTES = 31;
// Pixel size of the box's font (the UI font).
constexpr int32_t EDITBOX_FONT_PX = 24;

// Creates the box, hidden, on the program's window (once), showing its text in font (the
// text entry gives the UI font of EDITBOX_FONT_PX); true when it exists.
bool editbox_create(const QFont *font);
// What Enter (commit) and Esc (cancel) do; an empty callback does nothing.
void editbox_set_callbacks(void (*commit)(), void (*cancel)());
// Places the box at window coordinates (at least one full text line and its frame high), shows it with the text,
// selects the whole text and gives it the keyboard focus.
void editbox_show(int32_t x, int32_t y, int32_t width, int32_t height, const char *text);
// Hides the box; its text stays until the next show.
void editbox_hide();
// Copies the text as UTF-8 into buf: at most size - 1 bytes, cut after the last whole
// character that fits, always ended by a NUL.
void editbox_get_text(char *buf, int32_t size);
// Masks what is typed (password fields) or shows it (every other field).
void editbox_set_password(bool on);
