// The program's window: its 1280x800 client area stands in for the mixer's screen. The left
// mouse button is the touch contact, the keyboard is the keypad, the wheel and the middle
// button are the first encoder. The window also holds the screen's layers (the active screen,
// the top layer and the system layer) and the main loop's wait.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/linux/posix/plat.h"

#include <QWidget>

constexpr int32_t WINDOW_WIDTH = 1280;
constexpr int32_t WINDOW_HEIGHT = 800;
constexpr const char *WINDOW_TITLE = "Vellanto";
// Wheel angle (in eighths of a degree) of one encoder step: one notch of a classic wheel.
constexpr int32_t WINDOW_WHEEL_STEP = 120;
// The window is drawn at most once per this many milliseconds.
constexpr int32_t WINDOW_FRAME_MS = 30;

// Key codes that the keypad and the encoder report.
enum window_key_t : uint32_t {
    WINDOW_KEY_HOME = 2,
    WINDOW_KEY_END = 3,
    WINDOW_KEY_BACKSPACE = 8,
    WINDOW_KEY_NEXT = 9,
    WINDOW_KEY_ENTER = 10,
    WINDOW_KEY_PREV = 11,
    WINDOW_KEY_UP = 17,
    WINDOW_KEY_DOWN = 18,
    WINDOW_KEY_RIGHT = 19,
    WINDOW_KEY_LEFT = 20,
    WINDOW_KEY_ESC = 27,
    WINDOW_KEY_DEL = 127,
};

// Layers above the active screen; every widget on a layer is kept at the client area's size.
enum window_layer_t : uint8_t {
    WINDOW_LAYER_TOP = 0,  // toasts: above the screen
    WINDOW_LAYER_SYS = 1,  // notices that stay: above everything
};

// Receives the encoder's keys: WINDOW_KEY_LEFT for a step away from the user, WINDOW_KEY_RIGHT
// for a step towards the user, WINDOW_KEY_ENTER when the encoder's button is released.
using window_encoder_cb_t = void (*)(uint32_t key);

// Creates the window with a client area of width x height and the active screen in it, titles
// it and shows it (maximised when asked). The caller owns it and lets it go before the
// application object; empty when a window already exists.
std::unique_ptr<QWidget> window_init(int32_t width, int32_t height, bool maximised);
// The window (NULL before window_init); the parent of the edit box and the dialogs.
QWidget *window_get();
// The active screen: the widget that the pages are built on.
QWidget *window_screen();
// Puts a widget on a layer: it becomes a child of the window, full size and on top of its layer.
void window_layer_add(QWidget *w, window_layer_t layer);
// Moves a widget of a layer to the top of its layer (the system layer stays above the top layer).
void window_layer_raise(QWidget *w);
// True once the window was closed; the main loop then ends.
bool window_quit();

// Modal overlays: widgets of the window that take every tap meant for what lies beneath them
// while they are shown (the lock screen, the dialogs, the busy overlay), and every key: no key
// reaches a widget that a shown overlay covers, and Tab moves the keyboard focus only among
// the widgets that none covers. As the first overlay appears, a focus beneath it moves onto
// it; once the last one is gone (hidden or deleted), the focus goes back to the widget that had
// it before, when that widget can still take it (else to the window). Each time a marked widget
// appears or is hidden, the modal handlers hear of it, so that nothing begun beneath it (a
// press held, a text being typed, a list or a scene-file dialog open) goes on acting once it
// covers the screen, and nothing begun on it outlives it.
void window_modal_mark(QWidget *w);
// The handlers told of each appearance and each hiding of a marked overlay, with the overlay
// (nullptr: nobody).
void window_set_modal_handlers(void (*shown)(QWidget *overlay), void (*hidden)(QWidget *overlay));
// True when a shown modal overlay lies above w in the window's stacking (w neither is that
// overlay nor lies in it).
bool window_modal_covers(const QWidget *w);

// The keypad's state: the last key's code and whether it is held.
void window_keypad_read(uint32_t *key, bool *pressed);
// The keypad code of a key: the named keys and the letters (lower case) by the keypad table,
// digits, space and function keys by their keyboard codes, any other key by its own code.
uint32_t window_key_code(int qt_key);
// Whether the encoder's button (the middle mouse button) is held.
bool window_encoder_pressed();
// Where the encoder's keys go (NULL: nowhere).
void window_set_encoder_cb(window_encoder_cb_t cb);
// The wheel over a scroll area scrolls the area and turns no encoder, not even at the area's
// ends. A widget that scrolls its rows by itself (a list that draws them) takes part the same
// way: marked once, it gets the wheel over it (its wheelEvent), which never turns the encoder.
void window_set_wheel_scrolls(QWidget *w);

// The main loop's wait: handles the GUI's events (input, drawing, timers) while it waits and
// returns at once when the semaphore has a count, else when it is released, when the link has
// bytes that no receive thread announces, or once ms milliseconds have passed, never before;
// when the events handled bring the core's next work forward (app_due_in), it ends when that
// work is due. -1 when a count was taken, 0 otherwise.
int32_t window_wait(plat_sem_t sem, uint32_t ms);
