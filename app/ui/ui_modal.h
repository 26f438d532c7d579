// What a modal overlay does to the rest of the window as it appears: every press held in the
// window ends as on a hide (widget_retarget) and reports nothing more until its release, and an
// open text entry closes without committing. Whatever the user began beneath the overlay (a
// fader held, a name being typed) writes nothing once the overlay covers the screen; the
// overlay's own controls (the lock screen's password) work as usual. The window tells of each
// appearance of the overlays marked with window_modal_mark.
#pragma once

// The window's modal handler (window_set_modal_handler): a modal overlay has just appeared.
void ui_modal_shown();
