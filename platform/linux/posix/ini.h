// The settings file "./nativecfg.ini", section "app": DEBUG and LANG.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char *INI_DEFAULT_PATH = "./nativecfg.ini";
constexpr const char *INI_SECTION = "app";
// A settings file larger than this is damaged (its values are a few bytes each): it reads as no
// settings, one console line says so, and it is left as it is until LANG is written.
constexpr size_t INI_MAX_BYTES = 64 * 1024;
// A damaged settings file is kept beside it under its name followed by this when LANG is
// written ("./nativecfg.ini.damaged"): one copy, the newest damaged file's.
constexpr const char *INI_DAMAGED_SUFFIX = ".damaged";
// What the console line of a settings file that could not be written calls it.
constexpr const char *INI_WHAT = "settings file";

// Reading never fails: a missing file reads as no settings, and so does one that is damaged (too
// large, or no text: a UTF-16 byte-order mark at its start, or a zero byte in a line before the
// line's first '='), no regular file (a FIFO, a folder, a link to a device) or unreadable, which
// one console line per file and run tells. A zero byte after a line's '=' ends the value; the
// zero bytes that end a file are dropped.
// True when at least one character was copied; the value is cut to fit and terminated.
bool ini_read(const char *key, char *buf, int32_t size);
void ini_read_lang(char *buf, int32_t size);
// Writes LANG through plat_file_write (a new file renamed over the name; a link at the name is
// replaced, never followed); returns false, told in one console line, when the file could not be
// written: a folder or a read-only file at its name, a place that cannot be written, or an
// unreadable file (its other settings would be lost). What holds no settings and is no folder (a
// FIFO, a link to a device) is replaced by a file holding the section with LANG alone, and so is
// a damaged file, once it is kept whole under INI_DAMAGED_SUFFIX beside it (in place of an
// older kept one), which one console line tells ("settings file <path> <damage>: kept as
// <path>.damaged"); when it cannot be kept (a folder or a read-only file at that name) nothing is
// written, told in one line.
bool ini_write_lang(const char *code);
// Uses another file (tests); NULL restores "./nativecfg.ini".
void ini_set_path(const char *path);
