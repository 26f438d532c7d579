// How the screen answers the core: one row per notice (the toast's text, colour and time, then
// what follows), the lock dialog's mode on a lock report and on the panel's LOCK key, the
// screen as the front panel and the navigation bar see it, and which page a strip's SELECT key
// opens.
#pragma once

#include <cstdint>

#include "app/protocol/notices.h"
#include "app/protocol/panel_ui.h"

// Toasts of the core: the 20-pixel UI font, most of them blocking input while shown.
constexpr int32_t SHELL_NOTICE_FONT_PX = 20;
// The toast of a Connect that got no answer (the link keeps trying).
constexpr const char *SHELL_NO_ANSWER_TEXT = "The mixer did not answer.\nStill trying to connect.";

// Shows the notice's toast, then runs its action.
void shell_notice(app_notice_t what);
// The mixer was locked (the lock dialog opens in unlock mode) or unlocked (it closes).
void shell_lock_state(uint8_t locked);

// The screen's state for the panel's LEDs and input rules.
panel_screen_t shell_panel_screen();
// The navigation bar's button that names the page on screen: a layer's button for its strips
// and for the editor of one of its channels, MEDIA for the player, SYSTEM for the settings;
// NAVBAR_LIT_NONE for the others (DCA1-4, the fader bank, MAIN's editor).
int32_t shell_navbar_lit();
// A strip's SELECT key: back to the layer view when this channel's editor is on screen, else
// the channel's editor.
void shell_select_channel(uint8_t chan_type, uint8_t index);
// The headphone notice: shown, held open and shown, or hidden.
void shell_phones_notice(panel_phones_t what);
// The panel's LOCK key: the lock dialog locks at once.
void shell_lock_key();
// A scene key pressed (call) or held (save); true when the scene page accepted it.
bool shell_scene_key(uint8_t index, bool save);
