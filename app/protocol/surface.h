// The front panel as the link sees it: the surface identifiers of the panel's event frames
// (keys, faders, encoders) and of this side's update frames (motor faders, LED words), the
// key and LED numbers, and the two layer numbers that the screen and the panel share.
#pragma once

#include <cstdint>

// Surface identifiers: the first number of each (identifier, value) pair of a panel frame.
enum surface_id_t : uint16_t {
    SURFACE_ID_KEY = 1,            // value: surface_key_code
    SURFACE_ID_FADER_FIRST = 2,    // 2-33: fader 0-31 moved by hand, value the level field
    SURFACE_ID_ENCODER_FIRST = 34, // 34-65: encoder 0-31 turned, value signed detents
    SURFACE_ID_MOTOR_FIRST = 66,   // 66-97: motor fader 0-31, value its target position
    SURFACE_ID_LED_WORD_FIRST = 98, // 98-129: LED word 0-31
};
constexpr int32_t SURFACE_FADER_COUNT = 32;
constexpr int32_t SURFACE_ENCODER_COUNT = 32;
constexpr int32_t SURFACE_LED_WORD_COUNT = 32;

// A key event's value: the key number, bit 15 set for a long press.
using surface_key_code = uint16_t;
constexpr surface_key_code SURFACE_KEY_LONG = 0x8000;
constexpr surface_key_code SURFACE_KEY_NUMBER_MASK = 0x7FFF;

// Key numbers. A key with a light has the LED of the same number.
enum surface_key_t : int32_t {
    SURFACE_KEY_PREV = 0,
    SURFACE_KEY_NEXT = 1,
    SURFACE_KEY_PLAY = 2,
    SURFACE_KEY_PLAYER = 3,
    SURFACE_KEY_RECORDER = 4,
    SURFACE_KEY_BLUETOOTH = 5,
    SURFACE_KEY_PHONES = 6,
    SURFACE_KEY_SETTING = 7,
    SURFACE_KEY_PAGE = 8,
    SURFACE_KEY_SELECT_FIRST = 9,   // 9-16 strip positions 0-7
    SURFACE_KEY_SELECT_LEFT = 17,
    SURFACE_KEY_SELECT_RIGHT = 18,
    SURFACE_KEY_SOLO_FIRST = 19,    // 19-26
    SURFACE_KEY_SOLO_LEFT = 27,
    SURFACE_KEY_SOLO_RIGHT = 28,
    SURFACE_KEY_ON_FIRST = 29,      // 29-36
    SURFACE_KEY_ON_LEFT = 37,
    SURFACE_KEY_ON_RIGHT = 38,
    SURFACE_KEY_LAYER_FIRST = 39,   // 39-42 layers 0-3
    SURFACE_KEY_LAYER_LAST = 42,
    SURFACE_KEY_SCENE_FIRST = 43,   // 43-48 scenes 1-6
    SURFACE_KEY_SCENE_LAST = 48,
    SURFACE_KEY_SOLO_CLEAR = 49,
    SURFACE_KEY_LOCK = 50,
    SURFACE_KEY_ALL_OFF = 51,
    SURFACE_KEY_ALL_ON = 52,
    SURFACE_KEY_PAGE_FIRST = 53,    // 53 and above belong to the page on screen
};

// Strip positions of one panel layer, and the two main faders after them.
constexpr int32_t SURFACE_STRIP_COUNT = 8;
constexpr int32_t SURFACE_FADER_MAIN_LEFT = 8;
constexpr int32_t SURFACE_FADER_MAIN_RIGHT = 9;

// LED numbers beside the key lights.
enum surface_led_t : int32_t {
    SURFACE_LED_PLAYING = 2,
    SURFACE_LED_PLAYER = 3,
    SURFACE_LED_RECORDING = 4,
    SURFACE_LED_BLUETOOTH = 5,
    SURFACE_LED_PHONES = 6,
    SURFACE_LED_SETTING = 7,
    SURFACE_LED_PAGE = 8,
    SURFACE_LED_SELECT_FIRST = 9,
    SURFACE_LED_SELECT_LEFT = 17,
    SURFACE_LED_SELECT_RIGHT = 18,
    SURFACE_LED_SOLO_FIRST = 19,
    SURFACE_LED_SOLO_LEFT = 27,
    SURFACE_LED_SOLO_RIGHT = 28,
    SURFACE_LED_MUTE_FIRST = 29,
    SURFACE_LED_MUTE_LEFT = 37,
    SURFACE_LED_MUTE_RIGHT = 38,
    SURFACE_LED_LAYER_FIRST = 39,
    SURFACE_LED_SCENE_FIRST = 43,   // scene 1; scene s is LED 42 + s
    SURFACE_LED_SCENE_LAST = 48,
    SURFACE_LED_LOCK = 50,
    SURFACE_LED_COPY = 53,
    SURFACE_LED_PASTE = 54,
    SURFACE_LED_ALWAYS = 55,
    SURFACE_LED_LAYER_A = 81,       // 81-82: layer 0 or 3
    SURFACE_LED_LAYER_B = 83,       // 83-84: layer 1
    SURFACE_LED_LAYER_C = 85,       // 85-86: layer 2 or 3
    SURFACE_LED_LAST = 86,
};

// The layer the screen's strip pages show (0-4) and the layer of the panel's strip
// positions and faders (0-3: the DCA layer is never a panel layer). Both 0 at start.
extern int32_t ui_layer;
extern int32_t surface_layer;
