// Scene-file dialogs: exporting asks for a file name and writes the scene document to it,
// importing asks for a file, reads it and leaves its text in the scene-import slot for the
// scene page. The dialogs open on the main thread without blocking it (the main loop, its
// timers and the link keep running); the file is written or read, and scrambled or
// unscrambled, on a worker thread of its own. One transfer runs at a time. Once the worker has
// finished, its outcome goes to the handler the scene page installs (which shows it); a
// cancelled dialog reports nothing. While a dialog is shown, a cover over the window's screen
// takes every tap meant for the screen (a modal overlay of the window); the dialog is not modal
// to the window itself, so that closing the window still ends the program, dialog and all. Being
// a window of its own, the dialog would stay above any overlay that comes over the screen (the
// lock screen): such an overlay closes it, as if cancelled.
#pragma once

#include <cstdint>
#include <memory>

class QWidget;

// The file types offered by both dialogs, in this order; the first is chosen when they open.
constexpr const char *SCNFILE_FILTER_SCN = "SCN Files (*.scn)";
constexpr const char *SCNFILE_FILTER_ALL = "All Files (*.*)";
constexpr const char *SCNFILE_DEFAULT_SUFFIX = "scn";
// Period of the main thread's check for a finished worker.
constexpr uint32_t SCNFILE_POLL_MS = 20;
// Opacity (0-255) of the black cover over the screen while a dialog is shown.
constexpr uint8_t SCNFILE_COVER_OPA = 128;

// How a transfer whose file was chosen ended.
enum scnfile_outcome_t : uint8_t {
    SCNFILE_EXPORTED = 0,       // the export file was written
    SCNFILE_EXPORT_FAILED = 1,  // it could not be
    SCNFILE_IMPORTED = 2,       // the file's text waits in the scene-import slot
    SCNFILE_IMPORT_FAILED = 3,  // the file could not be read
    SCNFILE_WRONG_FILE = 4,     // the file is no scene file (too large, not a regular file)
};

// The handler of finished transfers, called on the main thread; nullptr reports to nobody.
void scnfile_set_outcome_handler(void (*handler)(scnfile_outcome_t outcome));

// Copies text (up to its terminating zero) and opens the save dialog; a chosen file gets the
// scrambled text, and SCNFILE_EXPORTED is reported once it is written, SCNFILE_EXPORT_FAILED
// when it cannot be. The caller may free text at once. False (nothing done) while a transfer
// runs or for a NULL text.
bool scnfile_export_start(const char *text);
// Opens the open dialog; the chosen file's text (up to its first zero byte) goes to the
// scene-import slot, where the scene page checks it, and SCNFILE_IMPORTED is reported. A file
// that cannot be read reports SCNFILE_IMPORT_FAILED, one that is no scene file
// SCNFILE_WRONG_FILE, and neither touches the slot. False (nothing done) while a transfer runs.
bool scnfile_import_start();
// True from the start of a transfer until its dialog was cancelled or its worker has finished
// and its outcome was reported.
bool scnfile_busy();
// A modal overlay of the window has appeared: a dialog still shown closes as if cancelled
// (nothing is written or handed over, nothing is reported), unless the overlay is the dialog's
// own cover. A worker already writing or reading goes on.
void scnfile_overlay_shown(const QWidget *overlay);
// The end of the run: closes a dialog still shown (as cancelled), waits for a worker still
// writing or reading (its outcome is not reported) and drops an imported text nobody took.
void scnfile_shutdown();

// Scene-import hand-off. The worker installs a copy of text (nothing when text is nullptr) with
// one atomic exchange and frees the text it displaced; status is not used.
void scnfile_set_import_text(const char *text, int32_t status);
// The main thread takes the waiting text (nullptr when none) by exchanging nullptr in.
std::unique_ptr<char[]> scnfile_take_import_text();
