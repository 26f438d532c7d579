// The settings file "./nativecfg.ini", section "app": DEBUG and LANG.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char *INI_DEFAULT_PATH = "./nativecfg.ini";
constexpr const char *INI_SECTION = "app";
// A settings file larger than this is damaged (its values are a few bytes each): it reads as no
// settings, one console line says so, and it is left as it is until LANG is written.
constexpr size_t INI_MAX_BYTES = 64 * 1024;

// True when at least one character was copied; the value is cut to fit and terminated.
bool ini_read(const char *key, char *buf, int32_t size);
void ini_read_lang(char *buf, int32_t size);
// Writes LANG; returns false when the file could not be written, or when something other than
// a readable regular file (a FIFO, a folder, an unreadable file) holds its name. A damaged file
// is replaced by one holding the section with LANG alone.
bool ini_write_lang(const char *code);
// Uses another file (tests); NULL restores "./nativecfg.ini".
void ini_set_path(const char *path);
