// The player page: the page record and its slots, source selection, and the taps on the page's
// controls.
#include "app/pages/system/player.h"

#include <QPointer>

#include "app/pages/system/player_internal.h"
#include "app/ui/choice_group.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/ui_util.h"
#include "app/widgets/scroll_list.h"
#include "platform/linux/posix/plat.h"

// Runs the player page by keeping a dropdown of sources, a group of views and the mixer's current
// source in step. Creation builds the record and its views, entering claims the player or covers
// the page with the busy overlay, and taps become media commands. A source can be chosen by the
// user, by a page message or by the mixer itself; after a local choice, a short guard time keeps
// the mixer's report from moving the row. Ownership, the guard and the scan state are file-level
// and survive the page, while handlers reach the record through a pointer that is null when no
// page exists.
const page_desc_t player_page_desc = {
    .id = PAGE_ID_PLAYER,
    .name = "player",
    .create = player_create,
    .enter = player_enter,
    .message = player_message,
    .param_changed = player_param_changed,
};

namespace {

constexpr uint16_t PLAYER_PARAM_IN_USE = MEDIA_PARAM_IN_USE;

// Nonzero from a local source choice until player_sync_source_tab first runs after PLAYER_GUARD_MS
// has passed. No timer clears it; expiry is noticed only there.
uint8_t player_guard = 0;
uint32_t player_guard_tick = 0;

const char *player_source_label(int32_t code)
{
    switch (code) {
    case PLAYER_CODE_PLAYER:
        return i18n_get_text("Player");
    case PLAYER_CODE_RECORDER:
        return i18n_get_text("Recorder");
    case PLAYER_CODE_BLUETOOTH:
        return i18n_get_text("Bluetooth");
    case PLAYER_CODE_USBAUDIO:
        return i18n_get_text("USB Audio");
    case PLAYER_CODE_COAX:
        return i18n_get_text("Coax");
    case PLAYER_CODE_OPTICAL:
        return i18n_get_text("Optical");
    default:
        return "undef";
    }
}

// Compares the whole code, including the bits above the low byte. USB audio has a label and a view
// but no row, so it gives -1, which player_select_row ignores, leaving the current view in place.
int32_t player_row_of(int32_t code)
{
    for (int32_t r = 0; r < PLAYER_SOURCE_ROWS; ++r)
        if (player_sources[static_cast<size_t>(r)].code == code)
            return r;
    return -1;
}

// Selects a row in the dropdown (no callback) and shows its view.
void player_select_row(player_t *rec, int32_t row)
{
    if (row < 0 || row >= PLAYER_SOURCE_ROWS)
        return;
    rec->source_dd->setCurrentIndex(row);
    child_group_select(rec->view_group, rec->row_views[static_cast<size_t>(row)]);
}

void player_guard_start()
{
    player_guard = 1;
    player_guard_tick = plat_tick_ms();
}

// Sends the command that selects a source on the mixer; false for a code without one.
bool player_send_source(int32_t code)
{
    // The low byte picks the command and the bits above it are the digital input's argument:
    // PLAYER_CODE_COAX with 2 in the next byte gives media_cmd_c3(2).
    switch (code & 0xFF) {
    case PLAYER_CODE_PLAYER:
        media_cmd_a8();
        return true;
    case PLAYER_CODE_RECORDER:
        media_cmd_c8();
        return true;
    case PLAYER_CODE_BLUETOOTH:
        media_cmd_c7();
        return true;
    case PLAYER_CODE_USBAUDIO:
        media_cmd_b5();
        return true;
    case PLAYER_CODE_COAX:
        media_cmd_c3(code >> 8);
        return true;
    default:
        return false;
    }
}

void player_show_busy(player_t *rec)
{
    rec->busy->show();
    rec->busy->raise();
}

// The comparison matters if a newer page has already installed its record: the late deletion of an
// old one must not clear the new pointer.
void player_delete_cb(player_t *rec)
{
    if (player_rec_ptr == rec)
        player_rec_ptr = nullptr;
}

// The record's owner: clears the page's record pointer when the page object goes.
struct player_record_t : player_t {
    // The empty braces zero every plain member, so pointers not yet filled by the builders read as
    // null.
    player_record_t() : player_t{} {}
    ~player_record_t() { player_delete_cb(this); }
};

} // namespace

const std::array<player_source_t, PLAYER_SOURCE_ROWS> player_sources = {{
    {"Player", PLAYER_CODE_PLAYER},
    {"Recorder", PLAYER_CODE_RECORDER},
    {"Bluetooth", PLAYER_CODE_BLUETOOTH},
    {"Optical", PLAYER_CODE_OPTICAL},
    {"Coax", PLAYER_CODE_COAX},
}};

player_t *player_rec_ptr = nullptr;

// File-level state: it outlives the page.
uint8_t player_ours = 0;
// The timer is a child of the page, so deleting the page deletes it too. QPointer then turns null
// by itself, which lets player_enter see that a new timer is needed.
QPointer<QTimer> player_claim_timer_ptr;
uint8_t player_scan_block = 0;
uint8_t player_last_format = 0;

// The song total that the last scan was started for: a scan that cannot reach the mixer's
// total is not started again and again for the same disk.
int32_t player_scanned_total = 0;

void player_sync_source_tab(player_t *rec)
{
    if (player_guard) {
        // Within the guard time the mixer may still report the previous source; following it would
        // make the dropdown jump back right after a choice.
        if (plat_tick_ms() - player_guard_tick < PLAYER_GUARD_MS)
            return;
        player_guard = 0;
    }
    const int32_t source = media_source();
    if (source == MEDIA_SOURCE_DIGITAL) {
        // For a digital source the play state tells the input. Only 0 selects a row here, the coax
        // one; for other values the shown row stays.
        if (media_play_state() == 0)
            player_select_row(rec, player_row_of(PLAYER_CODE_COAX));
        return;
    }
    const int32_t row = player_row_of(source);
    // A source without a row falls back to the player row.
    player_select_row(rec, row >= 0 ? row : player_row_of(PLAYER_CODE_PLAYER));
}

player_t *player_rec()
{
    return player_rec_ptr;
}

void player_create(QWidget *page, int32_t)
{
    player_t *rec = page_record_new<player_record_t>(page);
    if (!rec)
        return;
    // Set before the builders and state calls below, because handlers such as player_source_cb do
    // nothing while it is null.
    player_rec_ptr = rec;
    rec->page = page;
    player_last_format = 0;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 8);

    player_build_busy(rec, page);
    player_build_header(rec, page);

    rec->view_group = child_group_create(page);
    rec->view_group->show();
    // Height 0 with grow 1 makes the group take whatever the header leaves of the column.
    ui_set_size(rec->view_group, UI_PCT(100), 0);
    ui_set_grow(rec->view_group, 1);
    rec->player_view = player_build_player_view(rec);
    rec->recorder_view = player_build_recorder_view(rec);
    rec->bt_view = player_build_bt_view(rec);
    rec->usbaudio_view = player_build_image_view(rec, nullptr);
    rec->optical_view = player_build_image_view(rec, PLAYER_IMG_OPTICAL);
    rec->coax_view = player_build_image_view(rec, PLAYER_IMG_COAXIAL);
    for (QWidget *v : {rec->player_view, rec->recorder_view, rec->bt_view, rec->usbaudio_view, rec->optical_view,
                       rec->coax_view})
        child_group_add(rec->view_group, v);
    // Runs after all views are built, since the lookup is given the record that holds them. Later
    // selection uses only these pointers.
    for (int32_t r = 0; r < PLAYER_SOURCE_ROWS; ++r)
        rec->row_views[static_cast<size_t>(r)] = player_view_of(rec, player_sources[static_cast<size_t>(r)].code);
    child_group_select(rec->view_group, rec->player_view);

    rec->idle_timer = new QTimer(page);
    rec->idle_timer->setSingleShot(true);
    rec->idle_timer->setInterval(static_cast<int>(PLAYER_IDLE_MS));
    QObject::connect(rec->idle_timer, &QTimer::timeout, page, player_idle_timer_cb);
    rec->play_timer = new QTimer(page);
    rec->play_timer->setSingleShot(true);
    rec->play_timer->setInterval(static_cast<int>(PLAYER_PLAY_DELAY_MS));
    QObject::connect(rec->play_timer, &QTimer::timeout, page, player_play_timer_cb);

    player_refresh_anim_stop(rec);
    player_on_recorder_state(media_play_state());
    player_on_connection(media_bt_connected(), media_bt_playing());

    rec->cached_songs = player_list_load(rec, PLAYER_LIST_FILE);
    // The overlay was built first, so it is raised again to lie above the siblings created after
    // it.
    rec->busy->raise();
}

int32_t player_enter(QWidget *page)
{
    player_t *rec = page_record_get<player_record_t>(page);
    if (!rec)
        return 0;
    rec->up_label->setText(QString::fromUtf8(i18n_get_text("Back")));
    rec->pgup_label->setText(QString::fromUtf8(i18n_get_text("Pg Up")));
    rec->pgdn_label->setText(QString::fromUtf8(i18n_get_text("Pg Dn")));
    // Texts are set on each entry rather than at creation, so a language change shows when the
    // page is next entered.
    for (int32_t r = 0; r < PLAYER_SOURCE_ROWS; ++r)
        rec->source_dd->setItemText(r, QString::fromUtf8(player_source_label(player_sources[static_cast<size_t>(r)].code)));
    toast_hide();

    const int32_t source = media_source();
    if (source == MEDIA_SOURCE_DIGITAL) {
        // Rebuilds the full code from input and source: play state 2 gives 512 +
        // MEDIA_SOURCE_DIGITAL, which is looked up as a row.
        player_select_row(rec, player_row_of(media_play_state() * 256 + MEDIA_SOURCE_DIGITAL));
    } else if (source == MEDIA_SOURCE_NONE) {
        // With no source active, a USB disk starts the player and anything else starts Bluetooth.
        // The guard then covers the time until the mixer reports the new source.
        if (media_storage_state() == MEDIA_STORAGE_UDISK)
            media_cmd_a8();
        else
            media_cmd_c7();
        player_guard_start();
    }

    player_ours = media_player_is_ours() ? 1 : 0;
    if (player_ours) {
        rec->busy->hide();
        media_player_claim(1);
        // Entering again while the page still exists keeps the running timer instead of adding a
        // second one.
        if (!player_claim_timer_ptr) {
            player_claim_timer_ptr = new QTimer(page);
            player_claim_timer_ptr->setInterval(static_cast<int>(PLAYER_CLAIM_MS));
            QObject::connect(player_claim_timer_ptr, &QTimer::timeout, page, player_claim_timer_cb);
            player_claim_timer_ptr->start();
        }
    } else {
        player_show_busy(rec);
    }
    return 0;
}

int32_t player_message(QWidget *page, int32_t arg)
{
    player_t *rec = page_record_get<player_record_t>(page);
    if (!rec)
        return 0;
    // This comes before the -1 test, so with no source active even a message without a choice
    // selects the player.
    if (media_source() == MEDIA_SOURCE_NONE)
        arg = PLAYER_CODE_PLAYER;
    if (arg == -1)
        return 0;
    // The row is shown for every code that has one, digital inputs included.
    player_select_row(rec, player_row_of(arg));
    if ((arg & 0xFF) != MEDIA_SOURCE_DIGITAL) {
        player_send_source(arg);
    } else {
        const int32_t sub = arg >> 8;
        // Other digital inputs still move the row and start the guard, but send no command.
        if (sub == 0 || sub == 2)
            media_cmd_c3(sub);
    }
    player_guard_start();
    return 0;
}

void player_param_changed(QWidget *page, uint16_t id, uint16_t, uint8_t)
{
    player_t *rec = page_record_get<player_record_t>(page);
    if (!rec || id != PLAYER_PARAM_IN_USE)
        return;
    // Handles only the loss of the player; gaining it is picked up by player_enter. Deleting the
    // timer ends the repeated claims and nulls its QPointer.
    if (player_ours && !media_player_is_ours()) {
        player_ours = 0;
        player_show_busy(rec);
        delete player_claim_timer_ptr.data();
    }
}

// Derives the source from the visible view, not from the mixer. It returns 0 without a page or
// when the visible view belongs to no row.
int32_t player_get_source()
{
    const player_t *rec = player_rec_ptr;
    if (!rec)
        return 0;
    QWidget *shown = child_group_get_visible(rec->view_group);
    for (int32_t r = 0; r < PLAYER_SOURCE_ROWS; ++r)
        if (shown && rec->row_views[static_cast<size_t>(r)] == shown)
            return player_sources[static_cast<size_t>(r)].code;
    return 0;
}

void player_source_cb(int32_t row)
{
    player_t *rec = player_rec_ptr;
    if (!rec || row < 0 || row >= PLAYER_SOURCE_ROWS)
        return;
    player_send_source(player_sources[static_cast<size_t>(row)].code);
    // The dropdown already stands on this row, so only the view is switched.
    child_group_select(rec->view_group, rec->row_views[static_cast<size_t>(row)]);
    player_guard_start();
}

void player_button_cb(QWidget *control)
{
    player_t *rec = player_rec_ptr;
    // While another user holds the player, taps are dropped here, the back button included.
    if (!rec || !player_ours || !control)
        return;
    if (control == rec->refresh_btn) {
        if (!media_scan_running()) {
            // Forgetting the last total lets the same disk be scanned again; a tap during a
            // running scan is ignored.
            player_scanned_total = 0;
            player_clear_view(rec);
            player_clear_standby_folders(rec);
        }
    } else if (control == rec->up_btn) {
        player_show_folder_list(rec);
        slist_scroll_to(rec->folder_list, slist_get_selected(rec->folder_list));
        player_idle_timer_start(rec);
    } else if (control == rec->pgup_btn || control == rec->pgdn_btn) {
        // isVisible is true only if the parents are visible too, so paging acts on the file list
        // when it is on screen, otherwise on the folder list.
        slist_widget_t *list = rec->file_list->isVisible() ? rec->file_list : rec->folder_list;
        if (control == rec->pgup_btn)
            slist_page_up(list);
        else
            slist_page_down(list);
        player_idle_timer_start(rec);
    } else if (control == rec->repeat_icon) {
        media_cmd_repeat();
    } else if (control == rec->rec_btn) {
        media_cmd_record();
    } else if (control == rec->prev_icon || control == rec->bt_icons[0]) {
        media_cmd_prev();
    } else if (control == rec->next_icon || control == rec->bt_icons[2]) {
        media_cmd_next();
    } else if (control == rec->play_icon) {
        // The flag is only read here; a tap does not flip it.
        if (rec->playing)
            media_cmd_pause();
        else
            media_cmd_play();
    } else if (control == rec->bt_icons[1]) {
        media_cmd_bt_play();
    } else if (control == rec->back_btn) {
        page_open_layer_view(-1);
    }
}
