// Scene-file dialogs: exporting asks for a file name and writes the scene document to it,
// importing asks for a file, reads it and leaves its text in the scene-import slot (res.h) for
// the scene page. The dialogs open on the main thread without blocking it (the main loop, its
// timers and the link keep running); the file is written or read, and scrambled or
// unscrambled, on a worker thread of its own. One transfer runs at a time. The outcome is shown
// once the worker has finished: a toast for a written export file and for every failure;
// a cancelled dialog shows nothing.
#pragma once

#include <cstdint>

// The file types offered by both dialogs, in this order; the first is chosen when they open.
constexpr const char *SCNFILE_FILTER_SCN = "SCN Files (*.scn)";
constexpr const char *SCNFILE_FILTER_ALL = "All Files (*.*)";
constexpr const char *SCNFILE_DEFAULT_SUFFIX = "scn";
// Period of the main thread's check for a finished worker.
constexpr uint32_t SCNFILE_POLL_MS = 20;

constexpr uint16_t SCNFILE_COLOR_SUCCESS = 0x07E0;
constexpr uint16_t SCNFILE_COLOR_ERROR = 0xF800;
constexpr uint32_t SCNFILE_TOAST_MS = 2000;
constexpr uint32_t SCNFILE_WRONG_FILE_TOAST_MS = 1500;

// Copies text (up to its terminating zero) and opens the save dialog; a chosen file gets the
// scrambled text, "EXPORT SCENE SUCCESS!" is shown once it is written and "EXPORT SCENE FAIL!"
// when it cannot be. The caller may free text at once. False (nothing done) while a transfer
// runs or for a NULL text.
bool scnfile_export_start(const char *text);
// Opens the open dialog; the chosen file's text (up to its first zero byte) goes to the
// scene-import slot, where the scene page checks it. A file that cannot be read shows
// "IMPORT SCENE FAIL!", one that is no scene file (too large, not a regular file) "WRONG SCENE
// FILE!", and neither touches the slot. False (nothing done) while a transfer runs.
bool scnfile_import_start();
// True from the start of a transfer until its dialog was cancelled or its worker has finished
// and its outcome was shown.
bool scnfile_busy();
