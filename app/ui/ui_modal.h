// What a modal overlay does to the rest of the window as it appears: every press held in the
// window ends as on a hide (widget_retarget) and reports nothing more until its release, an open
// text entry closes without committing, and a scene-file dialog still shown (a window of its own,
// which would stay above the overlay) closes as if cancelled. Whatever the user began beneath the
// overlay (a fader held, a name being typed, a file being chosen) acts no more once the overlay
// covers the screen; the overlay's own controls (the lock screen's password) work as usual. The
// window tells of each appearance of the overlays marked with window_modal_mark.
#pragma once

#include <QWidget>

// The window's modal handler (window_set_modal_handler): overlay has just appeared.
void ui_modal_shown(QWidget *overlay);
