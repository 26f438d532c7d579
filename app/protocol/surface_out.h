// Front-panel output: the panel's LEDs, held here as 32 words of 16 bits and sent as changed
// words in update frames batched by a 50 ms timer, and the positions of its motor faders,
// queued in the sync engine's fader table and retried until the panel echoes them.
#pragma once

#include <array>
#include <cstdint>

#include "app/protocol/surface.h"

// LED n (0-86) is bit n mod 16 of word n / 16; words 6-31 carry no LED.
extern std::array<uint16_t, SURFACE_LED_WORD_COUNT> surface_led_words;

// LED frames go out from this timer after the first change.
constexpr uint32_t SURFACE_LED_FLUSH_MS = 50;

// True when a panel listens: a local engine, or the panel taken over by option.
bool surface_panel_present();

// All LED words and changed flags to 0; no flush pending (start-up).
void surface_leds_clear();
// Sets or clears LED n (0-86), marks its word changed and starts the flush timer; other n nothing.
void surface_led_set(int32_t n, bool on);
// The same, but only when the LED's state changes.
void surface_led_update(int32_t n, bool on);
// LEDs 2-5 from the media unit's state.
void surface_media_leds_update();
// Recomputes the page, select, solo, mute, layer, scene and lock LEDs; force sets every LED it
// touches, otherwise only changes are marked. Steps that only light LEDs rely on
// surface_leds_reset to switch them off when the page or layer changes.
void surface_leds_refresh(bool force);
void surface_leds_refresh_changed();
// The LEDs that name the page on screen, on or off as a reset would leave them: the setting
// and player LEDs and the select LED of the open editor's channel. Only changes are marked.
// Called after every page shown, whatever showed it.
void surface_page_leds_update();
// Every LED off, then the media LEDs and a forced refresh: after a page or layer change.
void surface_leds_reset();
// Sends every changed LED word in one update frame (only when a panel listens).
void surface_leds_flush();
// The flush timer's callback.
void surface_led_flush_cb(void *user);

// Motor fader of a fader-level identifier: 8 LEFT, 9 RIGHT, else the strip position on
// surface_layer whose channel owns it; -1 for none.
int32_t surface_fader_of_param(uint16_t id);
// The level identifier a fader drives; PARAM_ID_NONE for an empty position.
uint16_t surface_fader_param(int32_t fader);
// With the panel taken over: queues the stored level of every strip of surface_layer, then
// LEFT (fader 8) and RIGHT (fader 9).
void surface_faders_send_all();
