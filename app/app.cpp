// Start-up sequence and main-loop step. Steps whose module is not part of the
// program yet are absent; the order of the others stays as it is.
#include "app/app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/app_timer.h"
#include "app/idnames.h"
#include "app/options.h"
#include "app/ui_hooks.h"
#include "platform/linux/posix/ini.h"

plat_sem_t app_wake_sem = nullptr;
uint8_t app_ready = 0;
uint8_t app_local_device = 0;
uint8_t app_lang_en = 1;
uint8_t app_ui_is_writer = 0;

namespace {

constexpr const char *IDNAMES_LOCAL = "id_32ch.h";
constexpr const char *IDNAMES_SOURCE_TREE = "../../app/protocol/id_24ch.h";
constexpr const char *IDNAMES_LAST = "ID_M0_END";
constexpr uint16_t IDNAMES_LAST_ID = 2981;

bool file_exists(const char *path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void app_load_idnames()
{
    const char *path = file_exists(IDNAMES_LOCAL) ? IDNAMES_LOCAL
                       : file_exists(IDNAMES_SOURCE_TREE) ? IDNAMES_SOURCE_TREE
                                                          : nullptr;
    if (!path)
        return;
    idnames_load(path);
    std::printf("parse id enum %s!!!!\n",
                std::strcmp(idnames_get(IDNAMES_LAST_ID), IDNAMES_LAST) == 0 ? "success" : "fail");
}

} // namespace

void app_early_cmdline(int, char **)
{
}

void app_init(int argc, char **argv)
{
    if (app_opt_print_writes)
        app_load_idnames();

    char lang[12];
    ini_read_lang(lang, sizeof lang);
    app_lang_en = std::strcmp(lang, "en") == 0;

    std::printf("parsing cmdline...\n");
    if (app_cmdline_parse(argc, argv) == APP_CMDLINE_UNKNOWN)
        std::exit(1);
    std::printf("parse cmdline finished!\n");
    std::fflush(stdout);

    app_core_init();
}

void app_core_init()
{
    app_wake_sem = plat_sem_create();
    app_ready = 1;
}

void app_tick()
{
    plat_sem_wait(app_wake_sem, APP_TICK_WAIT_MS);
    if (app_ui.gui_timers)
        app_ui.gui_timers();
    app_timers_run(plat_tick_ms());
}

void app_wake()
{
    plat_sem_post(app_wake_sem);
}
