// The headphone-level notice: "Phone: <level>" in a box in the middle of the screen, over
// whatever page is shown. Turning the headphone level shows it for two seconds after the last
// step; the panel's headphone key holds it up until the key is pressed again.
#pragma once

#include <cstdint>

#include "app/ui/palette.h"

constexpr uint32_t TOAST_PHONES_HIDE_MS = 2000;
constexpr int16_t TOAST_PHONES_PAD = 16;
constexpr uint16_t TOAST_PHONES_BG = UI_COLOR_GREY_13;
constexpr int16_t TOAST_PHONES_RADIUS = 12;
constexpr int32_t TOAST_PHONES_FONT_PX = 32;
// The theme palette's orange.
constexpr uint16_t TOAST_PHONES_TEXT_COLOR = UI_COLOR_ORANGE;

// The object name of the notice's box, by which tests find it.
constexpr const char *TOAST_PHONES_NAME = "toast_phones_box";

// Shows the notice with the headphone level's text; unless it is held, it hides itself
// TOAST_PHONES_HIDE_MS after the latest call.
void toast_phones_show();
// The hide timer's end: hides the notice and releases the hold.
void toast_phones_timer_cb();
// Holds the notice up (or releases the hold); either way no hide is due any more.
void toast_phones_hold(uint8_t hold);
bool toast_phones_is_held();
// Hides the notice at once and releases the hold.
void toast_phones_hide();
