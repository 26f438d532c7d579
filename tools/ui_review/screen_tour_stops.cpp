// The stops of the screen tour that open a dialog, a notice, a toast or the busy overlay, or
// show a page with names or a state the tour puts in; and the helpers the stops share.
#include "tools/ui_review/screen_tour_steps.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/dialogs/devlist.h"
#include "app/dialogs/lockdlg.h"
#include "app/dialogs/pwddlg.h"
#include "app/dialogs/resetdlg.h"
#include "app/model/chan.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"
#include "app/pages/mixing/chan_copy.h"
#include "app/pages/mixing/phones_notice.h"
#include "app/pages/system/network.h"
#include "app/pages/system/player.h"
#include "app/pages/system/set_demo.h"
#include "app/pages/system/set_scene.h"
#include "app/pages/system/set_sys.h"
#include "app/pages/system/setting.h"
#include "app/protocol/notices.h"
#include "app/shell/page_table.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/res.h"
#include "app/ui/textentry.h"
#include "app/widgets/button.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"

namespace {

// The busy overlay over the scene page, with the text of a scene call, save or transfer.
void tour_busy(const char *fmt)
{
    tour_setting_row(1);
    tour_layout();
    char text[64];
    std::snprintf(text, sizeof text, i18n_get_text(fmt), 12);
    busy_get_label()->setText(QString::fromUtf8(text));
    busy_overlay->show();
    busy_overlay->raise();
}

} // namespace

void tour_busy_calling() { tour_busy("CALLING SCENE %d..."); }
void tour_busy_saving() { tour_busy("SAVING TO SCENE %d..."); }
void tour_busy_import() { tour_busy("IMPORT TO SCENE %d..."); }
void tour_busy_export() { tour_busy("EXPORT FROM SCENE %d..."); }

void tour_busy_leave()
{
    busy_overlay->hide();
}

namespace {

// The toasts of the program: each text with the font and the place its caller gives it.
struct tour_toast_t {
    const char *key;
    int32_t font_px; // 0: the toast's default font
    uint16_t color;
    toast_place_t place = TOAST_PLACE_MIDDLE;
};

constexpr tour_toast_t TOUR_TOASTS[] = {
    {"CHANGE PASSWORD SUCCESS!", 20, 0x07E0},
    {"CHANGE PASSWORD FAIL!", 20, 0xF800},
    {"Factory settings restored successfully!\nThe device will restart automatically.", 20, 0x07E0},
    {"COPY DONE!", 24, 0x07E0},
    {"Stereo copying is unsupported!", 24, 0xF800},
    {"EXPORT SCENE SUCCESS!", 24, 0x07E0},
    {"EXPORT SCENE FAIL!", 24, 0xF800},
    {"IMPORT SCENE SUCCESS!", 24, 0x07E0},
    {"IMPORT SCENE FAIL!", 24, 0xF800},
    {"WRONG SCENE FILE!", 24, 0xF800},
    {"WRONG DEVICE CODE!", 24, 0xF800},
    {"IMPORT FAIL!", 24, 0xF800},
    {"Please select a scene!", 24, 0xFFE0},
    {"Password length must not exceed 8 characters.", 20, 0xF800},
    {"Password cannot contain spaces.", 20, 0xF800},
    {"Passwords do not match. Please try again.", 20, 0xF800},
    {"ERROR! Channel multiplexing not supported.", 0, 0xF800},
    {"ERROR!", 0, 0xF800},
    {"Recording settings are active!", 0, 0x07E0},
    {"IMPORT SCENE STOPPED: MIXER LOCKED!", 24, 0xF800, TOAST_PLACE_LOW},
    {"EXPORT SCENE STOPPED: MIXER LOCKED!", 24, 0xF800, TOAST_PLACE_LOW},
    {"CALL SCENE STOPPED: MIXER LOCKED!", 20, 0xF800, TOAST_PLACE_LOW},
    {"SAVE SCENE STOPPED: MIXER LOCKED!", 20, 0xF800, TOAST_PLACE_LOW},
    {"The mixer did not answer.\nStill trying to connect.", 20, 0xF800},
};

} // namespace

void tour_toast_show(size_t n)
{
    delete tour_opened.data();
    const tour_toast_t &t = TOUR_TOASTS[n];
    tour_opened = toast_show_at(t.place, i18n_get_text(t.key), t.color, 60000,
                                t.font_px ? res_font_get(t.font_px, false) : nullptr, false);
}

void tour_opened_leave()
{
    delete tour_opened.data();
}

void tour_network_toast_password()
{
    tour_sys_menu(SET_SYS_ACTION_NETWORK);
    network_toast(i18n_get_text("Password must be at least 8 characters!"), 0xF800);
}

void tour_network_toast_saved()
{
    tour_sys_menu(SET_SYS_ACTION_NETWORK);
    network_toast(i18n_get_text("Configuration saved!\nTake effect after reboot!"), 0x07E0);
}

void tour_network_toast_leave()
{
    for (QWidget *w : window_screen()->findChildren<QWidget *>(NETWORK_TOAST_NAME, Qt::FindDirectChildrenOnly))
        delete w;
}

namespace {

// Runs fn and keeps the widget it put on the screen or on a layer, for the stop's leave.
void tour_keep_new(void (*fn)())
{
    QList<QWidget *> before = window_screen()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    before += window_get()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    fn();
    for (QWidget *parent : {window_screen(), window_get()})
        for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!before.contains(w))
                tour_opened = w;
}

} // namespace

void tour_mismatch()
{
    tour_keep_new(model_mismatch_notice);
}

void tour_phones()
{
    page_open_layer_view(0);
    toast_phones_show();
    toast_phones_hold(1);
}

void tour_phones_leave()
{
    toast_phones_hold(0);
    toast_phones_hide();
}

void tour_copy_badge()
{
    page_open_chan_editor(CHAN_TYPE_INPUT, 2);
    copy_begin(CHAN_TYPE_INPUT, 2);
}

void tour_copy_leave()
{
    copy_cancel();
}

// The device list's search during the tour: it sends nothing and finds nobody.
int tour_devlist_search()
{
    return -1;
}

// The device list while its search runs: the search's socket is one on loopback that nobody
// answers, so it runs to its bound while the picture is taken.
void tour_devlist_searching()
{
    devlist_search_start = [] {
        const int sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (sock >= 0 && bind(sock, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(sock);
            return -1;
        }
        return sock;
    };
    tour_keep_new(devlist_open);
    if (!QTest::qWaitFor([] { return devlist_is_searching(); }, SCREEN_TOUR_SETTLE_LIMIT_MS))
        std::fprintf(stderr, "the device list's search did not run\n");
    devlist_search_start = tour_devlist_search;
}

// The device list after a search that found nobody.
void tour_devlist_none()
{
    tour_keep_new(devlist_open);
    if (!QTest::qWaitFor([] { return devlist_is_searching(); }, SCREEN_TOUR_SETTLE_LIMIT_MS) ||
        !QTest::qWaitFor([] { return !devlist_is_searching(); }, SCREEN_TOUR_SETTLE_LIMIT_MS))
        std::fprintf(stderr, "the device list's search did not run\n");
}

// Seven mixers answer, more than the list shows at once, one with a name too wide for its
// row; the second one is chosen.
void tour_devlist()
{
    tour_keep_new(devlist_open);
    // The dialog's own search finds nobody; the rows go in after it, as it would put them.
    if (!QTest::qWaitFor([] { return devlist_is_searching(); }, SCREEN_TOUR_SETTLE_LIMIT_MS) ||
        !QTest::qWaitFor([] { return !devlist_is_searching(); }, SCREEN_TOUR_SETTLE_LIMIT_MS))
        std::fprintf(stderr, "the device list's search did not run\n");
    std::vector<devlist_entry_t> table;
    for (const char *name : {"FOH", "Monitor world", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "", "Vellanto",
                             "Broadcast truck", "Stage left"}) {
        devlist_entry_t entry{htonl(0xC0A80115u + static_cast<uint32_t>(table.size())), {}}; // 192.168.1.21...
        std::snprintf(entry.name, sizeof entry.name, "%s", name);
        table.push_back(entry);
    }
    devlist_add_rows(table);
    tour_layout();
    if (tour_opened)
        for (QWidget *w : tour_opened->findChildren<QWidget *>())
            if (w->property("devlist_ip").isValid() && w->property("devlist_ip").toUInt() == table[1].ip)
                tour_tap(w);
}

// The same list scrolled to its end.
void tour_devlist_end()
{
    tour_devlist();
    if (!tour_opened)
        return;
    if (auto *area = tour_opened->findChild<QScrollArea *>())
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
}

void tour_reset_question()
{
    tour_sys_menu(SET_SYS_ACTION_RESET);
}

void tour_reset_leave()
{
    resetdlg_close();
}

// The factory-reset dialog after its OK: the progress text.
void tour_reset_progress()
{
    tour_reset_question();
    tour_layout();
    for (QWidget *dlg : window_screen()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (dlg == app_root || !dlg->isVisible())
            continue;
        for (button_t *btn : dlg->findChildren<button_t *>())
            if (btn->isVisible() && std::strcmp(button_get_text(btn), i18n_get_text("OK")) == 0)
                return tour_tap(btn);
    }
}

namespace {

// The tick the reset dialog reads once its wait for the mixer is over.
uint32_t tour_unconfirmed_tick = 0;

} // namespace

// The factory-reset dialog after its OK, when the mixer did not confirm in time.
void tour_reset_unconfirmed()
{
    tour_reset_progress();
    tour_unconfirmed_tick = plat_tick_ms() + RESETDLG_CONFIRM_LIMIT_MS;
    plat_tick_set_source([] { return tour_unconfirmed_tick; });
    resetdlg_progress_cb();
    plat_tick_set_source(nullptr);
}

// The player while another client holds the media player.
void tour_player_busy()
{
    tour_player_row(0);
    if (player_t *rec = player_rec()) {
        rec->busy->show();
        rec->busy->raise();
    }
}

void tour_player_busy_leave()
{
    if (player_t *rec = player_rec())
        rec->busy->hide();
}

namespace {

// set_monitor is registered but held by no container, and set_demo (the service page for the
// demonstration mode) is not registered at all: the tour shows each where the settings menu
// shows its pages, in a container of its own.
QPointer<QWidget> tour_page_cont;

void tour_own_container(int32_t id)
{
    tour_setting_row(5);
    tour_layout();
    setting_t *rec = setting_get_rec();
    if (!rec)
        return;
    const int32_t ids[] = {id};
    tour_page_cont = page_container_create(rec->cont_obj, ids, 1);
    ui_set_grow(tour_page_cont, 1);
    rec->container->hide();
    rec->title_bar->hide();
    page_container_show(tour_page_cont, id, 0);
}

} // namespace

void tour_set_monitor()
{
    tour_own_container(PAGE_ID_SET_MONITOR);
}

void tour_set_demo()
{
    page_register(&set_demo_page_desc);
    tour_own_container(PAGE_ID_SET_DEMO);
}

void tour_own_container_leave()
{
    delete tour_page_cont.data();
    if (setting_t *rec = setting_get_rec())
        rec->container->show();
}

namespace {

// The longest names the name slots hold (31 bytes): a device name without spaces, and two
// scene names in rows 9 and 10.
constexpr const char *TOUR_LONG_DEVICE_NAME = "MAIN-HALL-CONSOLE-STAGE-LEFT-01";
constexpr const char *TOUR_LONG_SCENE_NAMES[] = {"Evening show: full band + choir", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
constexpr int32_t TOUR_LONG_SCENE_FIRST = 9;
std::vector<std::string> tour_saved_scene_names;

// A scene's name stored and handed to the scene page, as a name from the mixer is.
void tour_scene_name(int32_t scene, const char *name)
{
    names_scene_set(scene, name);
    if (set_scene_t *rec = set_scene_rec())
        set_scene_page_desc.scene_name_changed(rec->page, static_cast<uint8_t>(scene), name);
}

} // namespace

void tour_long_device_name()
{
    tour_sys_menu(SET_SYS_ACTION_VERSION);
    set_sys_set_device_name(TOUR_LONG_DEVICE_NAME);
}

void tour_long_device_name_leave()
{
    set_sys_set_device_name("Vellanto");
}

void tour_long_scene_names()
{
    tour_setting_row(1);
    tour_layout();
    tour_saved_scene_names.clear();
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(TOUR_LONG_SCENE_NAMES)); ++i) {
        tour_saved_scene_names.emplace_back(names_scene_get(TOUR_LONG_SCENE_FIRST + i));
        tour_scene_name(TOUR_LONG_SCENE_FIRST + i, TOUR_LONG_SCENE_NAMES[i]);
    }
}

void tour_long_scene_names_leave()
{
    for (size_t i = 0; i < tour_saved_scene_names.size(); ++i)
        tour_scene_name(TOUR_LONG_SCENE_FIRST + static_cast<int32_t>(i), tour_saved_scene_names[i].c_str());
}

void tour_pwd_leave()
{
    pwddlg_close();
}

void tour_lock_leave()
{
    lockdlg_close();
}

void tour_locked_toast_leave()
{
    tour_opened_leave();
    lockdlg_close();
}

void tour_text_entry_leave()
{
    textentry_close();
}
