// The settings file "./nativecfg.ini", section "app": DEBUG and LANG.
#pragma once

#include <cstdint>

constexpr const char *INI_DEFAULT_PATH = "./nativecfg.ini";
constexpr const char *INI_SECTION = "app";

// True when at least one character was copied; the value is cut to fit and terminated.
bool ini_read(const char *key, char *buf, int32_t size);
void ini_read_lang(char *buf, int32_t size);
// Writes LANG; returns false when the file could not be written, or when something other than
// a readable regular file (a FIFO, a folder, an unreadable file) holds its name.
bool ini_write_lang(const char *code);
// Uses another file (tests); NULL restores "./nativecfg.ini".
void ini_set_path(const char *path);
