// Overlays that every page uses: the toast (a short message in a rounded box in the middle of
// the screen that hides itself after a time), the busy overlay (a dimmed full-screen layer
// with a spinner and a label), the notice that stays when the mixer is of another model, and
// delay_call, a one-shot call of a function after a delay. Main thread only.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "app/ui/palette.h"

// Period of the toast's hide check.
constexpr uint32_t TOAST_TIMER_MS = 100;
constexpr int32_t TOAST_PAD_VER = 16;
constexpr int32_t TOAST_PAD_HOR = 48;
constexpr uint16_t TOAST_BG_COLOR = UI_COLOR_GREY_13;
constexpr uint16_t TOAST_BORDER_COLOR = UI_COLOR_WHITE;
constexpr int16_t TOAST_RADIUS = 12;
constexpr int32_t TOAST_DEFAULT_FONT_PX = 16;

constexpr uint8_t BUSY_BG_OPA = 178;
constexpr int16_t BUSY_GAP = 24;
constexpr uint32_t BUSY_SPINNER_TURN_MS = 1000;
constexpr int32_t BUSY_SPINNER_ARC_DEG = 60;
constexpr uint16_t BUSY_LABEL_COLOR = UI_COLOR_WHITE;
constexpr uint16_t BUSY_LABEL_BG = UI_COLOR_GREY_25;
constexpr int16_t BUSY_LABEL_PAD = 12;
constexpr int16_t BUSY_LABEL_RADIUS = 8;

// Where the toast's box shows: in the middle of the screen, or in the middle of its lower half,
// clear of what the lock screen keeps in the middle (its password field and Unlock button).
enum toast_place_t : uint8_t {
    TOAST_PLACE_MIDDLE = 0,
    TOAST_PLACE_LOW = 1,
};

// Shows text in colour (RGB565) for timeout_ms milliseconds, above everything on the top
// layer, in the middle of the screen; a modal toast takes every tap while it is shown. The font
// of the first call (NULL: the 16-pixel UI font) is the toast's font for the whole run. Returns
// the toast's holder.
QWidget *toast_show(const char *text, uint16_t color, uint32_t timeout_ms, const QFont *font, bool modal);
// The same, shown at place.
QWidget *toast_show_at(toast_place_t place, const char *text, uint16_t color, uint32_t timeout_ms, const QFont *font,
                       bool modal);
// Hides the toast at once.
void toast_hide();
// The toast's 100 ms check: hides the toast once its time is over.
void toast_timer_cb();

// The busy overlay on the active screen; built hidden once by busy_create, then shown and
// hidden by its users; nullptr before and once it is deleted (a delayed call that hides it may
// come after).
extern QPointer<QWidget> busy_overlay;
void busy_create();
// The overlay's label, which its users fill; nullptr before busy_create and once the overlay
// is gone.
QLabel *busy_get_label();

// Shows the notice that stays over every page and dialog when the mixer is of another model.
void model_mismatch_notice();

using delay_call_fn_t = void (*)(void *user_a, void *user_b);
struct delay_call_t {
    delay_call_fn_t fn;
    void *user_a;
    void *user_b;
};
// Calls fn(user_a, user_b) once, ms milliseconds from now, from the main loop's event
// processing. A pending call cannot be cancelled.
void delay_call(delay_call_fn_t fn, void *user_a, void *user_b, uint32_t ms);
// The same, bound to an object: the call is dropped when the object is deleted before it runs
// (for calls whose arguments belong to that object).
void delay_call_for(QObject *context, delay_call_fn_t fn, void *user_a, void *user_b, uint32_t ms);
