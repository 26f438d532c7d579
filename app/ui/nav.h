// Navigation helpers: open a page by its path through the page tree (home, then brief_cont or
// edit_cont, then the page) and ask which page is on screen. The two layer numbers that the
// screen and the front panel share (ui_layer, surface_layer) live with the front panel.
#pragma once

#include <cstdint>

#include "app/protocol/surface.h"
#include "app/ui/page.h"

// brief_cont's tabs that open the player and the settings menu.
constexpr int32_t NAV_BRIEF_TAB_MEDIA = 6;
constexpr int32_t NAV_BRIEF_TAB_SYSTEM = 7;

// home > edit_cont (the channel's slot) > the channel type's editor (the channel index).
void page_open_chan_editor(uint8_t chan_type, uint8_t index);
// Makes layer the screen's layer (ui_layer), as a layer tab does: the panel follows to every
// layer but the last (DCA1-4), its LEDs cleared and refreshed and its motor faders sent. Nothing
// when layer is the screen's layer already. Every page that changes the layer on screen goes
// through here, so that brief_cont's lit tab always names the layer its strips show.
void page_set_layer(int32_t layer);
// home > brief_cont (ui_layer) > brief_channel (the slot). A slot on a layer makes its layer
// the screen's layer first (page_set_layer).
void page_open_layer_view(int32_t slot);
// home > brief_cont (media tab) > player (the source).
void page_open_player(int32_t source);
// home > brief_cont (system tab) > setting.
void page_open_setting();

bool page_is_edit_input();
bool page_is_edit_output();
bool page_is_edit_efx();
// home > brief_cont > brief_channel: the strips of a layer (ui_layer).
bool page_is_layer_view();
bool page_is_player();
bool page_is_setting();
bool page_is_mixing();
