// The start-up picture: a borderless window with rounded corners in the middle of the screen,
// without a taskbar entry, that fades in over one second, stays for two seconds and closes
// itself. Shown once at start, before the main window exists.
#pragma once

#include <cstdint>

constexpr uint32_t SPLASH_FADE_MS = 1000;
constexpr uint32_t SPLASH_HOLD_MS = 2000;
constexpr uint32_t SPLASH_TIMER_MS = 16;
// Width and height of the ellipses that round the window's corners.
constexpr int32_t SPLASH_CORNER = 12;
constexpr const char *SPLASH_OBJECT_NAME = "splash";
// The program's splash picture (a Qt resource path).
constexpr const char *SPLASH_PICTURE = ":/app/splash.png";

// The window's opacity (0..255) elapsed_ms after it was created: rising linearly over the fade,
// truncated, then fully opaque.
uint8_t splash_alpha(uint32_t elapsed_ms);

// Shows the program's splash picture and returns when the splash has closed.
void splash_show();
// The same with the picture at path. A picture that cannot be loaded is reported in a message
// box "无法加载位图资源" (caption "错误"); the call returns once it is dismissed.
void splash_show_picture(const char *path);
