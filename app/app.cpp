// Start-up sequence and main-loop step. Steps whose module is not part of the
// program yet are absent; the order of the others stays as it is.
#include "app/app.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>

#include "app/base/app_timer.h"
#include "app/base/idnames.h"
#include "app/base/options.h"
#include "app/base/slots.h"
#include "app/base/wake.h"
#include "app/cmdline.h"
#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/model/preset.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/link.h"
#include "app/protocol/surface_out.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_pace.h"
#include "app/watchdog.h"
#include "platform/linux/posix/ini.h"

uint8_t app_ready = 0;
uint8_t app_lang_en = 1;

namespace {

// The local-engine probe started ahead of app_init: its thread (0: none) and its answer, read
// once the thread has been joined.
plat_thread_t app_probe_thread = 0;
uint8_t app_probe_found = 0;

int32_t app_probe_run(void *)
{
    app_probe_found = link_probe_local();
    return 0;
}

void app_no_step() {}

constexpr app_ui_t APP_UI_NONE{
    .lang_init = app_no_step,
    .fonts_init = app_no_step,
    .page_registry_init = app_no_step,
    .res_init = app_no_step,
    .media_callbacks = app_no_step,
    .root_create = app_no_step,
    .first_pages = app_no_step,
    .devlist_open = app_no_step,
    .encoder_init = app_no_step,
    .gui_timers = app_no_step,
    .tick_wait = app_wait,
};

app_ui_t app_ui_now = APP_UI_NONE;

// The source tree's header, wherever the program runs from (the build gives its path).
constexpr const char *IDNAMES_SOURCE_TREE = VELLANTO_IDNAMES_HEADER;
constexpr const char *IDNAMES_LAST = "ID_M0_END";
constexpr uint16_t IDNAMES_LAST_ID = 2981;

bool file_exists(const char *path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void app_load_idnames()
{
    const char *path = app_idnames_path();
    if (!path)
        return;
    idnames_load(path);
    std::printf("parse id enum %s!!!!\n",
                std::strcmp(idnames_get(IDNAMES_LAST_ID), IDNAMES_LAST) == 0 ? "success" : "fail");
}

} // namespace

const char *app_idnames_path()
{
    if (file_exists(APP_IDNAMES_LOCAL))
        return APP_IDNAMES_LOCAL;
    return file_exists(IDNAMES_SOURCE_TREE) ? IDNAMES_SOURCE_TREE : nullptr;
}

void app_early_cmdline(int argc, char **argv)
{
    // Every start keeps the preset file current; a file that cannot be written is told on the
    // console (by the writer) and the start goes on.
    const bool preset_current = preset_file_write(APP_PRESET_FILE) == PLAT_FILE_OK;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-')
            continue;
        if (std::strcmp(argv[i], "-mkdef") == 0)
            std::exit(preset_current ? 0 : 1);
        if (std::strcmp(argv[i], "-wdc") == 0) {
            // Not a whole line yet: shown now, ended by the answer.
            std::printf("waiting datacenter...");
            std::fflush(stdout);
            const bool bound = link_wait_datacenter();
            if (plat_quit_requested()) {
                std::printf("\n");
                std::exit(0);
            }
            std::printf("%s\n", bound ? "ok!" : "error!");
        }
    }
}

void app_probe_start()
{
    // When no thread can be started, app_init probes on its own.
    if (app_probe_thread == 0)
        plat_thread_create(&app_probe_thread, nullptr, app_probe_run, nullptr);
}

bool app_probe_result()
{
    if (app_probe_thread == 0)
        return link_probe_local();
    plat_thread_join(app_probe_thread, nullptr);
    app_probe_thread = 0;
    return app_probe_found;
}

void app_ui_install(const app_ui_t *ui)
{
    const app_ui_t given = ui ? *ui : app_ui_t{};
    const app_ui_t &none = APP_UI_NONE;
    app_ui_now = {
        .lang_init = slot_or_none(given.lang_init, none.lang_init),
        .fonts_init = slot_or_none(given.fonts_init, none.fonts_init),
        .page_registry_init = slot_or_none(given.page_registry_init, none.page_registry_init),
        .res_init = slot_or_none(given.res_init, none.res_init),
        .media_callbacks = slot_or_none(given.media_callbacks, none.media_callbacks),
        .root_create = slot_or_none(given.root_create, none.root_create),
        .first_pages = slot_or_none(given.first_pages, none.first_pages),
        .devlist_open = slot_or_none(given.devlist_open, none.devlist_open),
        .encoder_init = slot_or_none(given.encoder_init, none.encoder_init),
        .gui_timers = slot_or_none(given.gui_timers, none.gui_timers),
        .tick_wait = slot_or_none(given.tick_wait, none.tick_wait),
    };
}

const app_ui_t &app_ui()
{
    return app_ui_now;
}

void app_init(int argc, char **argv)
{
    if (app_opt_print_writes)
        app_load_idnames();

    app_ui_now.lang_init();
    char lang[12];
    ini_read_lang(lang, sizeof lang);
    app_lang_en = std::strcmp(lang, "en") == 0;

    app_local_device = app_probe_result();
    std::printf("local device: %s\r\n", app_local_device ? "true" : "false");

    std::printf("parsing cmdline...\n");
    if (app_cmdline_parse(argc, argv) == APP_CMDLINE_REFUSED)
        std::exit(1);
    std::printf("parse cmdline finished!\n");

    app_ui_now.fonts_init();
    app_core_init();
    app_ui_now.devlist_open();
    app_ui_now.encoder_init();
    app_link_watchdog_start();
}

void app_core_init()
{
    param_desc_init();
    chan_layers_init();
    preset_factory_init();
    surface_leds_clear();
    sync_init();
    link_open();
    app_ui_now.page_registry_init();
    app_ui_now.res_init();
    app_ui_now.media_callbacks();
    app_ui_now.root_create();
    app_ui_now.first_pages();
    app_wake_sem = plat_sem_create();
    app_ready = 1;
}

void app_shutdown()
{
    link_shutdown();
    if (app_probe_thread != 0) {
        plat_thread_join(app_probe_thread, nullptr);
        app_probe_thread = 0;
    }
}

uint32_t app_due_in(uint32_t now)
{
    if (!app_ready)
        return APP_IDLE_WAIT_MS;
    return std::min({APP_IDLE_WAIT_MS, sync_step_due_in(now), app_timers_due_in(now)});
}

bool app_answers_arriving(uint32_t now)
{
    return app_ready && sync_pace_streaming(now);
}

void app_tick()
{
    // The wait lasts until the next thing is due: while something is pending, the next run of the
    // 20 ms senders, so their period does not grow by the time each pass takes.
    app_ui_now.tick_wait(app_wake_sem, app_ready ? app_due_in(plat_tick_ms()) : APP_TICK_WAIT_MS);
    app_ui_now.gui_timers();
    app_timers_run(plat_tick_ms());
    if (app_ready)
        sync_step();
}

int32_t app_wait(plat_sem_t sem, uint32_t ms)
{
    const int link_fd = link_wake_fd();
    if (link_fd < 0 || !sem)
        return plat_sem_wait(sem, ms);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (plat_sem_wait(sem, 0))
            return -1;
        const int left = plat_ms_left(deadline);
        std::array<pollfd, 2> fds{{{plat_sem_fd(sem), POLLIN, 0}, {link_fd, POLLIN, 0}}};
        const int ready = poll(fds.data(), fds.size(), left);
        if (ready > 0 && fds[1].revents)
            return plat_sem_wait(sem, 0);
        if ((ready < 0 && errno != EINTR) || left == 0)
            return plat_sem_wait(sem, 0);
    }
}
