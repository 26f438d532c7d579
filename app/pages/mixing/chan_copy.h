// Channel copy and paste on the mixing pages: the channel editors start a copy mode on one
// channel and paste it onto another channel of the same kind. While copy mode lasts, panel
// LED 53 blinks and a small green badge naming the source channel blinks at the top of the
// screen; a paste runs the channel copier, flashes LED 54 and reports "COPY DONE!".
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdint>

// Copy types: the channel types that can be copied.
constexpr int32_t COPY_TYPE_NONE = 0;
constexpr int32_t COPY_TYPE_INPUT = 1;
constexpr int32_t COPY_TYPE_FX = 2;
constexpr int32_t COPY_TYPE_BUS = 3;

constexpr int32_t COPY_LED = 53;
constexpr int32_t COPY_PASTE_LED = 54;
constexpr uint32_t COPY_LED_MS = 200;
constexpr uint32_t COPY_BADGE_MS = 500;
constexpr uint32_t COPY_PASTE_LED_MS = 1000;
constexpr uint32_t COPY_TOAST_MS = 1500;
constexpr int32_t COPY_TOAST_FONT_PX = 24;
// The panel keys the channel editors take.
constexpr int32_t COPY_KEY_COPY = 53;
constexpr int32_t COPY_KEY_PASTE = 54;

// What copy mode shows, for the screen review and the tests: the badge and its label on the
// active screen, the two blink timers (all null outside copy mode) and the value LED 53 takes
// at the next blink.
struct copy_view_t {
    QWidget *badge;
    QLabel *badge_label;
    const QTimer *led_timer;
    const QTimer *badge_timer;
    uint8_t led_phase;
};
copy_view_t copy_get_view();

// Enters copy mode on (type, source), or re-targets it when it is already on.
void copy_begin(int32_t type, int32_t source);
// Leaves copy mode: LED 53 off, timers and badge gone.
void copy_cancel();
void copy_get_state(int32_t *type, int32_t *source);
// Pastes the source onto dest when type is the copy mode's type: copies (unless dest is the
// source), flashes LED 54, leaves copy mode and shows "COPY DONE!". Another type, or no
// copy mode at all: nothing.
void copy_paste(int32_t type, int32_t dest);
// The refusal toast for stereo pairs.
void copy_stereo_refused();

// COPY in the editor of a channel: copy mode on it, or no copy mode when it is the source
// already. PASTE: the source pasted onto it. A channel of a stereo pair is refused either way.
void copy_editor_copy(int32_t chan_type, int32_t index);
void copy_editor_paste(int32_t chan_type, int32_t index);
// The panel's COPY and PASTE keys in the editor of a channel; other keys do nothing.
void copy_editor_key(int32_t chan_type, int32_t index, int32_t key);

void copy_led_timer_cb();
void copy_badge_timer_cb();
void copy_led54_off_cb(void *user_a, void *user_b);
