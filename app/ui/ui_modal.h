// What a modal overlay does to the rest of the window as it appears: every press held in the
// window ends as on a hide (widget_retarget) and reports nothing more until its release, an open
// text entry closes without committing, an open drop-down list beneath it closes, and a
// scene-file dialog still shown (a window of its own, which would stay above the overlay)
// closes as if cancelled. Whatever the user began beneath the overlay (a fader held, a name
// being typed, a list or a file being chosen) acts no more once the overlay covers the screen;
// the overlay's own controls (the lock screen's password) work as usual, and the window keeps
// every key from the widgets beneath it. As the overlay goes, a text being typed into one of its
// fields closes without committing. The window tells of each appearance and each hiding of the
// overlays marked with window_modal_mark.
#pragma once

#include <QWidget>

// The window's modal handlers (window_set_modal_handlers): overlay has just appeared, or has
// just been hidden.
void ui_modal_shown(QWidget *overlay);
void ui_modal_hidden(QWidget *overlay);
