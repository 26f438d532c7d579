// Front-panel input: what each key, fader and encoder of the panel does. The dispatcher
// hands over every (identifier, value) pair of a panel event frame; keys change parameters,
// drive the media player, switch pages and layers, call and save scenes, lock the device or
// go to the page on screen; faders set levels; encoders step the headphone level or go to
// the page on screen.
#pragma once

#include <cstdint>

#include "app/protocol/surface.h"

// Timing of the scene keys' blink and of the LED refresh after model changes.
constexpr uint32_t SURFACE_BLINK_MS = 200;
constexpr int32_t SURFACE_BLINK_TICKS = 25;
constexpr uint32_t SURFACE_LED_REFRESH_MS = 50;
// The encoder that steps the headphone level.
constexpr int32_t SURFACE_ENCODER_PHONES = 1;

// Strip-key rows.
enum surface_row_t : int32_t {
    SURFACE_ROW_SELECT = 0,
    SURFACE_ROW_SOLO = 1,
    SURFACE_ROW_ON = 2,
};

// One pair of a panel event frame each.
void surface_on_key(surface_key_code key);
void surface_on_fader(int32_t fader, uint16_t value);
void surface_on_encoder(int32_t encoder, int16_t delta);

// A strip key of row select, solo or on for the channel; true when the key was consumed.
bool surface_strip_key(int32_t row, uint8_t chan_type, uint8_t index);
// Strip keys and everything else the panel does not handle itself: the page's key slot.
void surface_page_key(int32_t key);
// Solo off for every input, bus and FX return (DCAs untouched).
void surface_solo_clear_all();
// On word of every input, bus and FX return to on (DCAs untouched).
void surface_all_on_set(uint8_t on);
// The scene keys' blink timer.
void surface_scene_blink_cb(void *user);
// True while a scene key's blink runs (every key is ignored meanwhile).
bool surface_scene_blink_running();

// Called for every stored value: a change of an input, FX return or bus schedules one LED
// refresh 50 ms later while a panel listens.
void surface_param_changed(uint16_t id, uint16_t value);
void surface_led_refresh_cb(void *user);

// Stops the blink and the pending refresh and clears the LEDs: the start-up state (tests).
void surface_state_reset();
