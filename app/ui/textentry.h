// The one shared text entry: a page opens it over a widget with the current text, the user
// edits, and on commit the page's callback receives the new text. One entry at a time; a
// full-screen catcher behind the editor takes taps outside it; every page switch closes it
// without calling back.
#pragma once

#include <QRect>
#include <QWidget>
#include <cstdint>

// Called at most once per opened entry; text is valid during the call only.
using textentry_cb_t = void (*)(QWidget *obj, uint16_t id, uint8_t flags_low, void *user, const char *text);

// A tap outside the editor commits (without it: cancels).
constexpr uint16_t TEXTENTRY_FLAG_TAP_COMMITS = 0x8000;
// An empty text is committed too (without it: an empty commit only closes).
constexpr uint16_t TEXTENTRY_FLAG_ALLOW_EMPTY = 0x4000;
// Size of the commit buffer: at most 255 bytes of text and the NUL.
constexpr int32_t TEXTENTRY_TEXT_SIZE = 256;
// Identifiers above the last parameter identifier select the text keyboard.
constexpr uint16_t TEXTENTRY_ID_LAST_NUMBER = 3412;
// The keyboard editor's text area takes at most this many characters.
constexpr int32_t TEXTENTRY_KB_MAX_CHARS = 32;

// Built-in setting (false): true selects the keyboard editor, false the native edit box.
bool textentry_get_use_kb();
void textentry_set_use_kb(bool on);

// Opens an entry over area (screen coordinates; NULL: obj's own) showing text. An entry that
// is open is replaced without a callback.
void textentry_open(textentry_cb_t cb, const QRect *area, QWidget *obj, uint16_t id, uint16_t flags, void *user,
                    const char *text);
// Takes the text, hands it to the callback (carriage returns removed) and closes.
void textentry_commit();
// Cancels: hides the editor and the catcher; no callback.
void textentry_close();
// Forgets the entry's target so that nothing is called back; the page manager calls it,
// then textentry_close, before every page switch.
void textentry_clear_target();
// Builds the catcher, the keyboard editor and the native edit box once.
void textentry_init();
QWidget *textentry_get_catcher();
// True while an entry is open.
bool textentry_is_open();
// The widget the entry belongs to: NULL when none, when it is gone or after
// textentry_clear_target.
QWidget *textentry_get_target();
