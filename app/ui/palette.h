// The screen's colours that more than one widget or page uses, each defined once: 16-bit RGB565
// values as the display takes them (the 24-bit colour each stands for in the comment). Messages
// to the user are red for errors, green for success and yellow for hints. A colour that only
// one module uses stays a named constant of that module.
#pragma once

#include <cstdint>

constexpr uint16_t UI_COLOR_WHITE = 0xFFFF;   // #FFFFFF
constexpr uint16_t UI_COLOR_BLACK = 0x0000;   // #000000
constexpr uint16_t UI_COLOR_RED = 0xF800;     // #FF0000, errors
constexpr uint16_t UI_COLOR_GREEN = 0x07E0;   // #00FF00, success
constexpr uint16_t UI_COLOR_YELLOW = 0xFFE0;  // #FFFF00, hints

// Greys, by their lightness in percent.
constexpr uint16_t UI_COLOR_GREY_13 = 0x2104;  // #202020
constexpr uint16_t UI_COLOR_GREY_16 = 0x2945;  // #292829
constexpr uint16_t UI_COLOR_GREY_19 = 0x3186;  // #313031
constexpr uint16_t UI_COLOR_GREY_25 = 0x4208;  // #414041
constexpr uint16_t UI_COLOR_GREY_29 = 0x4A49;  // #4A484A
constexpr uint16_t UI_COLOR_GREY_35 = 0x5ACB;  // #5A595A
constexpr uint16_t UI_COLOR_GREY_36 = 0x5AEB;  // #5A5D5A
constexpr uint16_t UI_COLOR_GREY_38 = 0x630C;  // #626162
constexpr uint16_t UI_COLOR_GREY_51 = 0x8410;  // #838183
constexpr uint16_t UI_COLOR_GREY_61 = 0x9CF3;  // #9C9D9C
constexpr uint16_t UI_COLOR_GREY_64 = 0xA514;  // #A4A1A4
constexpr uint16_t UI_COLOR_GREY_89 = 0xE71C;  // #E6E2E6

// Blue-greys.
constexpr uint16_t UI_COLOR_MIDNIGHT = 0x1106;  // #102031
constexpr uint16_t UI_COLOR_NAVY = 0x1988;      // #183041
constexpr uint16_t UI_COLOR_GUNMETAL = 0x39E8;  // #393C41
constexpr uint16_t UI_COLOR_SLATE = 0x52CB;     // #52595A
constexpr uint16_t UI_COLOR_MIST = 0xD6DB;      // #D5DADE

// Blues.
constexpr uint16_t UI_COLOR_BLUE = 0x24BE;        // #2095F6
constexpr uint16_t UI_COLOR_AZURE = 0x34DF;       // #3199FF
constexpr uint16_t UI_COLOR_CYAN = 0x061E;        // #00C2F6
constexpr uint16_t UI_COLOR_COBALT = 0x0377;      // #006DBD
constexpr uint16_t UI_COLOR_STEEL_BLUE = 0x4D3A;  // #4AA5D5
constexpr uint16_t UI_COLOR_DENIM = 0x2ACF;       // #29597B

// Greens.
constexpr uint16_t UI_COLOR_EMERALD = 0x156C;      // #10AE62
constexpr uint16_t UI_COLOR_PINE = 0x0286;         // #005031
constexpr uint16_t UI_COLOR_LEAF = 0x2567;         // #20AE39
constexpr uint16_t UI_COLOR_KELLY_GREEN = 0x0580;  // #00B200
constexpr uint16_t UI_COLOR_MINT = 0x57EF;         // #52FF7B

// Reds, oranges and yellows.
constexpr uint16_t UI_COLOR_CRIMSON = 0xE002;    // #E60010
constexpr uint16_t UI_COLOR_MAROON = 0x7800;     // #7B0000
constexpr uint16_t UI_COLOR_TOMATO = 0xF206;     // #F64031
constexpr uint16_t UI_COLOR_ORANGE = 0xFCC0;     // #FF9900
constexpr uint16_t UI_COLOR_AMBER = 0xF4C0;      // #F69900
constexpr uint16_t UI_COLOR_GOLDENROD = 0xE505;  // #E6A129
constexpr uint16_t UI_COLOR_LEMON = 0xFEE5;      // #FFDE29
