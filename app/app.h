// The application's spine on the main thread: command-line passes, start-up and the
// main-loop step with its wait (the wake-up of that wait from other threads: wake.h).
#pragma once

#include <cstdint>

#include "platform/linux/posix/plat.h"

constexpr uint32_t APP_TICK_WAIT_MS = 20;
// The longest wait of the main loop once started, when nothing of the core is due sooner.
constexpr uint32_t APP_IDLE_WAIT_MS = 1000;
constexpr const char *APP_PRESET_FILE = "preset.bin";
// The parameter-name header of the write traces in the working directory.
constexpr const char *APP_IDNAMES_LOCAL = "id_32ch.h";

extern uint8_t app_ready;
extern uint8_t app_lang_en;

// The user interface's part of start-up and of the main loop, installed by the UI before
// app_init. An empty step is skipped and the others keep their order.
struct app_ui_t {
    void (*lang_init)() = nullptr;          // translation packs and the language of the settings file
    void (*fonts_init)() = nullptr;         // the UI fonts and the screen's default font
    void (*page_registry_init)() = nullptr; // the page descriptors
    void (*res_init)() = nullptr;           // the asset images
    void (*media_callbacks)() = nullptr;    // the player page's handlers of the media link
    void (*root_create)() = nullptr;        // app root, busy overlay, navigation bar and top container
    void (*first_pages)() = nullptr;        // the player built ahead, then the first page
    void (*devlist_open)() = nullptr;       // the device list over the first page, with the discovery
    void (*encoder_init)() = nullptr;       // the desktop encoder
    // One pass of the GUI's events and timers (input, drawing, page and widget timers).
    void (*gui_timers)() = nullptr;
    // How app_tick waits on the wake-up semaphore: app_wait when empty; the UI puts a wait there
    // that handles the GUI's events while it waits (same results: -1 when a count was taken, else 0).
    int32_t (*tick_wait)(plat_sem_t sem, uint32_t ms) = nullptr;
};

// Copies the record; empty steps do nothing and an empty wait is app_wait. nullptr empties all.
void app_ui_install(const app_ui_t *ui);
// The installed record, every slot callable.
const app_ui_t &app_ui();

// Waits at most ms for a count of the semaphore, returning early (0) when the link has received
// bytes that no receive thread announces (link_wake_fd); otherwise it never returns before the
// ms have passed, so the 20 ms senders find their period complete on the next pass.
int32_t app_wait(plat_sem_t sem, uint32_t ms);

// Milliseconds from the tick now until the main loop's next pass has work of the core: a pending
// transfer on the 20 ms senders' grid, a core timer, a timed step of the transport or the media
// link; at most APP_IDLE_WAIT_MS, and APP_IDLE_WAIT_MS before start-up has finished. Received
// bytes, window input and releases of the semaphore are not in it: they end the wait themselves.
uint32_t app_due_in(uint32_t now);
// Whether the link is delivering answers at the tick now, so that the next pass takes more: a
// repaint waits for the burst's end (within its frame period) rather than hold the answers back.
bool app_answers_arriving(uint32_t now);

// The first command-line pass, run by main before anything else: it keeps the preset file in the
// temporary folder current (a failure is told in one console line), then "-mkdef" ends the
// program (1 when the file could not be written) and "-wdc" waits for the data centre.
void app_early_cmdline(int argc, char **argv);
// The header the write traces take the parameter names from, read at start when they are on:
// APP_IDNAMES_LOCAL when it is a regular file, else app/protocol/id_24ch.h of the source tree the
// program was built from when that one is; nullptr when neither is.
const char *app_idnames_path();
// Starts the local-engine probe on a thread of its own, so that it runs while the splash is
// shown; app_init takes its answer at its place in the start-up. Without this call app_init
// probes itself.
void app_probe_start();
// The answer of the probe that app_probe_start started, once it has ended (waiting for the rest
// of it); of a probe made now when none was started (or it was taken already).
bool app_probe_result();
void app_init(int argc, char **argv);
void app_core_init();
void app_tick();
// The end of the run, before main returns: closes the link (its receive threads are joined) and
// joins the local-engine probe when it still runs, so that no thread of the core is left to
// touch what the process tears down.
void app_shutdown();
