// Fuzz target of the pages that show what the mixer sends: link frames go through the receive
// ring, the frame extractor and the dispatcher, as in fuzz_receive, but with the screen's
// interfaces installed as the program installs them, so that key=value answers and Wi-Fi scan
// replies reach the network page and media status frames (with the folder lists inside them)
// reach the player page's handlers. Qt runs on the offscreen platform, the program's window and
// page tree built as at start; the network page is shown beside them. The link is in mode none,
// time is the target's own and moves 25 ms per main-loop pass. How an input is read:
// fuzz_link_input.h.
// Properties: a Wi-Fi scan reply adds one row per name found within its payload, at most its
// count, each the name's text; an address setting shows its value; after every input exactly one
// Wi-Fi mode is checked and a group's addresses can be edited exactly when its DHCP box is off;
// every folder row of the player's two lists shows its own record list and its file count, with
// every name terminated within its buffer.
#include <QApplication>
#include <QListWidget>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "app/base/wake.h"
#include "app/pages/system/network.h"
#include "app/pages/system/player.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "app/protocol/media.h"
#include "app/protocol/media_scan.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_send.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/nav.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/widgets/scroll_list.h"
#include "fuzz/fuzz_link_input.h"
#include "fuzz/fuzz_player_rows.h"
#include "fuzz/fuzz_support.h"
#include "platform/linux/asset_store.h"
#include "platform/linux/posix/ini.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"

namespace {

constexpr uint32_t FUZZ_PAGES_PASS_MS = 25;
// Passes after the input, for list records still in the media ring and timers of the pages.
constexpr int32_t FUZZ_PAGES_DRAIN_PASSES = 64;
constexpr std::array<const char *, 8> FUZZ_PAGES_ADDRESS_KEYS = {
    "ETH_IP", "ETH_NETMASK", "ETH_GATEWAY", "ETH_DNS", "WIFI_IP", "WIFI_NETMASK", "WIFI_GATEWAY", "WIFI_DNS",
};

// The application, the window and the network page's container, kept to the end of the process
// (Qt's globals are gone before this file's static objects would be destroyed).
struct fuzz_pages_ui_t {
    int argc = 1;
    char name[16] = "fuzz_pages";
    char *argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    std::unique_ptr<QWidget> window;
    QWidget *network_container = nullptr;
};
fuzz_pages_ui_t *fuzz_pages_ui = nullptr;

uint32_t fuzz_pages_now = 0;
mixer_reports_t fuzz_pages_real;  // the reports as the program installs them

uint32_t fuzz_pages_tick()
{
    return fuzz_pages_now;
}

void fuzz_pages_ssid_list(const char *names, int32_t length, int32_t count)
{
    FUZZ_REQUIRE(length >= 0 && length <= FRAME_MAX_PAYLOAD);
    // Every byte of the names is read here: beyond the reply, the sanitizer stops the run.
    const std::string given(names, static_cast<size_t>(length));
    QListWidget *list = network_get_rec()->dlg_list;
    const int before = list->count();
    fuzz_pages_real.ssid_list(names, length, count);
    int row = before;
    for (size_t pos = 0; pos < given.size() && row - before < count; ++row) {
        const size_t end = std::min(given.find('\0', pos), given.size());
        FUZZ_REQUIRE(row < list->count());
        FUZZ_REQUIRE(list->item(row)->text() == QString::fromUtf8(given.data() + pos, static_cast<qsizetype>(end - pos)));
        pos = end + 1;
    }
    FUZZ_REQUIRE(list->count() == row);
}

void fuzz_pages_setting(const char *key, const char *value)
{
    fuzz_pages_real.setting(key, value);
    const network_t *rec = network_get_rec();
    for (size_t i = 0; i < FUZZ_PAGES_ADDRESS_KEYS.size(); ++i) {
        if (std::strcmp(key, FUZZ_PAGES_ADDRESS_KEYS[i]) != 0)
            continue;
        const QLabel *label = i < 4 ? rec->lan_values[i] : rec->sta_values[i - 4];
        FUZZ_REQUIRE(label->text() == QString::fromUtf8(value));
    }
}

void fuzz_pages_check_network()
{
    const network_t *rec = network_get_rec();
    FUZZ_REQUIRE(ui_is_checked(rec->ap_check) != ui_is_checked(rec->sta_check));
    for (const QLabel *l : rec->lan_values)
        FUZZ_REQUIRE(l->isEnabled() != ui_is_checked(rec->lan_dhcp));
    for (const QLabel *l : rec->sta_values)
        FUZZ_REQUIRE(l->isEnabled() != ui_is_checked(rec->sta_dhcp));
}

// Back to the state after start: no scan, empty lists, a fresh media state, nothing pending.
void fuzz_pages_reset()
{
    link_mode = LINK_MODE_NONE;
    if (media_scan_running())
        media_scan_stop();
    media_init();
    sync_cancel_all();
    ringbuf_clear(sync_rx_ring.get());
    while (plat_sem_wait(app_wake_sem, 0) != 0) {
    }
    if (!player_rec())
        page_open_player(0);
    player_t *player = player_rec();
    FUZZ_REQUIRE(player);
    player_clear_view(player);
    player_clear_standby_folders(player);
    network_get_rec()->dlg_list->clear();
}

void fuzz_pages_pass()
{
    fuzz_pages_now += FUZZ_PAGES_PASS_MS;
    sync_step();
    QCoreApplication::processEvents();
}

} // namespace

// The font configuration library keeps a cache of its own to the end of the process.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The pages' log lines are printed but not kept; the play list cache (which the player page
    // reads and writes in the working folder) and the settings file are the private folder's.
    fuzz_args_absolute(argc, argv);
    FUZZ_REQUIRE(std::freopen("/dev/null", "w", stdout) && chdir(fuzz_dir().c_str()) == 0);
    ini_set_path(fuzz_path("nativecfg.ini").c_str());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    fuzz_pages_ui = new fuzz_pages_ui_t;
    asset_store_mount(ASSET_STORE_ROOT);
    fuzz_pages_ui->window = window_init(WINDOW_WIDTH, WINDOW_HEIGHT, false);
    plat_tick_set_source(fuzz_pages_tick);
    link_mode = LINK_MODE_NONE;

    ui_start_install();
    // The front panel's page requests would move the pages away from the two under test.
    panel_ui_install(nullptr);
    fuzz_pages_real = mixer_reports();
    mixer_reports_t reports = fuzz_pages_real;
    reports.ssid_list = fuzz_pages_ssid_list;
    reports.setting = fuzz_pages_setting;
    mixer_reports_install(&reports);
    app_ui().lang_init();
    app_ui().fonts_init();
    app_core_init();

    static constexpr int32_t ids[] = {PAGE_ID_NETWORK};
    fuzz_pages_ui->network_container = page_container_create(window_screen(), ids, 1);
    page_container_show(fuzz_pages_ui->network_container, PAGE_ID_NETWORK, 0);
    sync_link_poll = fuzz_link_poll;
    FUZZ_REQUIRE(network_get_rec() && player_rec());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz_pages_reset();
    fuzz_link_input_set(data, size);
    while (fuzz_link_input_left())
        fuzz_pages_pass();
    for (int32_t i = 0; i < FUZZ_PAGES_DRAIN_PASSES; ++i)
        fuzz_pages_pass();

    fuzz_pages_check_network();
    const player_t *player = player_rec();
    if (player) {
        fuzz_check_folder_rows(player->folder_list, player->folders);
        fuzz_check_folder_rows(player->standby_list, player->standby_folders);
    }
    return 0;
}
