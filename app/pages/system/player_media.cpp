// The player page's media link handlers, its timers (player ownership, idle, delayed play,
// refresh animation), the playing time and the file-level state the LED logic reads.
#include "app/pages/system/player.h"

#include <QTransform>

#include <algorithm>
#include <cstdio>

#include "app/pages/system/player_internal.h"
#include "app/protocol/media_scan.h"
#include "app/protocol/surface_out.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/scroll_list.h"

namespace {

constexpr int32_t PLAYER_PLAY_STATE_PAUSED = 3;

constexpr int32_t PLAYER_FORMATS = 5;
// The format byte counts from 1, so 1 is "MP3" and 5 is "FLAC"; player_on_progress subtracts 1 and
// shows an empty text for values outside that range.
constexpr std::array<const char *, PLAYER_FORMATS> PLAYER_FORMAT_NAMES = {"MP3", "WAV", "WMA", "APE", "FLAC"};

// Tells player_on_scan_finished whether it may lift the scan block, as a scan can end after the
// disk has gone.
uint8_t player_disk_present = 0;
uint8_t player_recording = 0;

// Time of the previous player_on_time report, kept to notice the step from second 59 to 0.
uint8_t player_last_minute = 0;
uint8_t player_last_second = 0;

// Filled by position, so the order has to follow the fields of media_callbacks_t; a null entry is
// an event without a handler here.
const media_callbacks_t player_callbacks = {
    player_on_udisk_in,
    player_on_udisk_out,
    nullptr,
    nullptr,
    player_on_play_device,
    player_on_recorder_state,
    player_on_connection,
    player_on_progress,
    player_on_time,
    player_on_play_state,
    player_on_item_found,
    player_on_scan_finished,
    nullptr,
};

void player_set_time(QLabel *label, int32_t minutes, int32_t seconds)
{
    label->setText(QString::asprintf("%02d:%02d", minutes, seconds));
}

void player_set_play_icon(player_icon_t *icon, bool playing)
{
    icon->set_path(playing ? PLAYER_IMG_PAUSE : PLAYER_IMG_PLAY);
}

// The angle is in tenths of a degree: 450 turns the picture by 45 degrees. Each frame is turned
// from the unrotated picture, so smoothing losses do not add up. If the picture cannot be loaded,
// the last one stays.
void player_refresh_icon_show(player_t *rec)
{
    const QPixmap pm = res_pixmap(res_path(PLAYER_IMG_REFRESH));
    if (pm.isNull())
        return;
    rec->refresh_icon->setPixmap(
        pm.transformed(QTransform().rotate(rec->refresh_angle / 10.0), Qt::SmoothTransformation));
}

} // namespace

// Undoes what player_start_scan switched on, then draws once more so the icon does not stay at the
// angle of the last tick.
void player_refresh_anim_stop(player_t *rec)
{
    rec->counters->hide();
    rec->refresh_timer->stop();
    rec->refresh_angle = PLAYER_ANGLE_REST;
    player_refresh_icon_show(rec);
}

void player_media_callbacks_install()
{
    // The table has static lifetime, so the pointer handed over stays valid after this call.
    media_set_callbacks(&player_callbacks);
}

// Repeats the claim while the player page is open or a scan runs, so leaving the page does not
// give the player up in mid-scan. Once neither holds, the timer is dropped and the claim released.
void player_claim_timer_cb()
{
    if (page_is_player() || media_scan_running()) {
        media_player_claim(1);
        return;
    }
    // Deletion is deferred because this can run inside the timer's own signal; clearing the
    // pointer at once makes player_claim_timer report no timer meanwhile.
    if (player_claim_timer_ptr)
        player_claim_timer_ptr->deleteLater();
    player_claim_timer_ptr.clear();
    media_player_claim(0);
}

// While idle is 1, player_on_item_found neither scrolls to the playing file nor opens its folder.
// player_idle_timer_cb ends that and makes up for it with one search.
void player_idle_timer_start(player_t *rec)
{
    rec->idle = 1;
    rec->idle_timer->start();
}

void player_idle_timer_cb()
{
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    rec->idle = 0;
    player_locate_playing(rec);
}

void player_play_timer_cb()
{
    if (player_t *rec = player_rec_ptr)
        media_play_item(rec->chosen_file);
}

void player_refresh_anim_cb()
{
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    // The remainder keeps the angle below a full turn however long the scan lasts.
    rec->refresh_angle = (rec->refresh_angle + PLAYER_REFRESH_STEP) % PLAYER_FULL_TURN;
    player_refresh_icon_show(rec);
}

// Lifts the scan block and forgets the last scanned total, so the next progress report decides
// between a scan and the cached list. cached_songs is left alone for that comparison.
void player_on_udisk_in()
{
    std::printf("==== usb disk plug in ====\n");
    player_scan_block = 0;
    player_disk_present = 1;
    player_scanned_total = 0;
}

void player_on_udisk_out()
{
    std::printf("==== usb disk pull out ====\n");
    // Set before anything else, so a progress report that still arrives cannot start a scan of the
    // missing disk.
    player_scan_block = 1;
    player_disk_present = 0;
    player_scanned_total = 0;
    if (media_scan_running())
        media_scan_stop();
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    // Only a finished list is set aside: cached_songs is 0 from the start of a scan until its end
    // is reported. The row test covers a disk pulled before its cache was brought in; swapping
    // then would put the kept list in front and player_clear_view would wipe it.
    if (rec->cached_songs > 0 && slist_get_count(rec->folder_list) > 0) {
        player_swap_lists(rec);
        rec->standby_list->hide();
    }
    player_clear_view(rec);
}

void player_on_play_device(int32_t source)
{
    // A scan reads the disk, so a change to another source ends it.
    if (source != MEDIA_SOURCE_UDISK && media_scan_running())
        media_scan_stop();
    std::printf("play device: %s\n", media_source_name(source));
}

void player_on_recorder_state(int32_t state)
{
    player_t *rec = player_rec_ptr;
    if (state == MEDIA_PLAY_RECORDING) {
        player_recording = 1;
        if (rec)
            button_set_text(rec->rec_btn, i18n_get_text("stop"));
    } else if (state == MEDIA_PLAY_IDLE && player_recording) {
        player_recording = 0;
        if (rec) {
            button_set_text(rec->rec_btn, i18n_get_text("start"));
            rec->rec_time->setText(QStringLiteral("00:00"));
        }
    }
}

void player_on_connection(uint8_t connected, uint8_t playing)
{
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    player_set_play_icon(rec->bt_icons[1], playing != 0);
    rec->bt_status->setText(QString::fromUtf8(i18n_get_text(connected ? "Connected" : "Disconnected")));
    ui_set_text_color(rec->bt_status, connected ? UI_COLOR_GREEN : UI_COLOR_WHITE);
}

// Refreshes the song numbers, time, format and repeat icon, then decides whether the disk's list
// has to be scanned or taken from the cache. It relies on reports coming repeatedly: a decision
// held back now is made by a later one.
void player_on_progress(uint16_t songs, uint16_t current, uint8_t minutes, uint8_t seconds, uint8_t format,
                        uint8_t repeat_one)
{
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    // With the recorder as source the minutes and seconds are the recording's, so the playback
    // fields and the scan decision are skipped.
    if (media_source() == MEDIA_SOURCE_RECORDER) {
        if (player_recording)
            player_set_time(rec->rec_time, minutes, seconds);
        return;
    }
    rec->songs = songs;
    const int32_t play = media_play_state();
    // In other states the labels keep the last song number instead of taking one that belongs to
    // no running song.
    if (play == MEDIA_PLAY_PLAYING || play == PLAYER_PLAY_STATE_PAUSED) {
        if (current != rec->current)
            std::printf("song change: %d\n", current);
        rec->current = current;
        rec->pos_label->setText(QString::number(current));
        rec->songs_label->setText(QString::number(songs));
        rec->total_label->setText(QString::number(songs));
    }
    rec->elapsed_min = minutes;
    rec->elapsed_sec = seconds;
    player_set_time(rec->elapsed_label, minutes, seconds);
    if (format != player_last_format) {
        player_last_format = format;
        rec->format_label->setText(format >= 1 && format <= PLAYER_FORMATS
                                       ? QString::fromLatin1(PLAYER_FORMAT_NAMES[format - 1u])
                                       : QString());
    }
    rec->repeat_icon->set_path(repeat_one ? PLAYER_IMG_REPEAT_ONE : PLAYER_IMG_REPEAT_ALL);

    if (!player_ours || player_scan_block || songs == 0 || media_scan_running())
        return;
    // A count unlike the cached one calls for a scan, but once per total. If the disk reports 120
    // songs and the scan ends with 118, the counts still differ, yet player_scanned_total is 120
    // and no endless rescanning follows.
    if (songs != rec->cached_songs) {
        if (songs != player_scanned_total)
            player_start_scan(rec);
    } else if (slist_get_count(rec->standby_list) > 0) {
        player_bring_cache_in(rec);
    }
}

void player_on_time(uint8_t seconds, uint8_t total_min, uint8_t total_sec, uint32_t file_id, uint32_t)
{
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    // The search runs on a change of file or on request, not with every report, so the user's own
    // scrolling is not undone each second.
    if (rec->locate_pending || file_id != rec->playing_file) {
        rec->locate_pending = 0;
        rec->playing_file = file_id;
        player_locate_playing(rec);
    }
    // This report has no elapsed minute, so it is carried here. After 2:59, second 0 raises the
    // minute to 3; if player_on_progress has already set 3, it differs from the remembered 2 and
    // is not raised again.
    if (seconds == 0 && player_last_second == 59 && rec->elapsed_min == player_last_minute)
        rec->elapsed_min = static_cast<uint8_t>(rec->elapsed_min + 1);
    player_last_minute = rec->elapsed_min;
    player_last_second = seconds;
    rec->elapsed_sec = seconds;
    rec->total_min = total_min;
    rec->total_sec = total_sec;
    player_set_time(rec->elapsed_label, rec->elapsed_min, seconds);
    const int32_t total = total_sec + total_min * 60;
    // A total of 0 would divide by zero, so the bar keeps its value. Otherwise 90 of 240 seconds
    // gives 9000 / 240 = 37, and the clamp holds a time past the end at 100.
    if (total != 0) {
        const int32_t elapsed = seconds + rec->elapsed_min * 60;
        rec->progress->set_value(std::clamp(elapsed * 100 / total, 0, 100));
    }
    player_set_time(rec->total_time_label, total_min, total_sec);
}

// The report's bytes are not used; the state comes from media_play_state. The LEDs are updated
// before the page test, so they follow even when the page is closed.
void player_on_play_state(const uint8_t *)
{
    surface_media_leds_update();
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    const uint8_t playing = media_play_state() == MEDIA_PLAY_PLAYING ? 1 : 0;
    // Acting on a change alone keeps repeated reports from restarting the disc animation.
    if (playing != rec->playing) {
        rec->playing = playing;
        player_set_play_icon(rec->play_icon, playing != 0);
        if (playing)
            disc_play(rec->disc);
        else
            disc_stop(rec->disc);
    }
    player_sync_source_tab(rec);
}

void player_on_item_found(const media_node_t *folder, const char *name, uint32_t id, uint16_t, uint8_t first)
{
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    // The test for an empty list also covers a file that comes without a folder start, so back()
    // below has a record to return.
    if (first || rec->folders.empty())
        player_add_folder(rec->folder_list, &rec->folders, folder ? folder->name.c_str() : "");
    // Rows and records are appended together, so the last row and the last record are the same
    // folder.
    const int32_t last = slist_get_count(rec->folder_list) - 1;
    player_folder_t *files = rec->folders.back().get();
    player_file_t file{};
    file.id = id;
    player_copy_name(&file.name, name ? name : "");
    // Stored before the suffix is written, because the suffix counts the stored files.
    files->files.push_back(file);
    player_set_suffix(rec->folder_list, last);

    // The selected folder's file list grows along with the scan. row is the count before adding,
    // hence the zero-based index of the new row, while its label shows row + 1.
    if (last == slist_get_selected(rec->folder_list)) {
        const int32_t row = slist_get_count(rec->file_list);
        player_add_file_row(rec->file_list, row + 1, file);
        if (id == rec->playing_file) {
            slist_select(rec->file_list, row);
            if (!rec->idle)
                slist_scroll_to(rec->file_list, row);
        }
    } else if (id == rec->playing_file && !rec->idle) {
        // Opening the folder fills the file list from the records, which already hold this file.
        slist_select(rec->folder_list, last);
        player_fill_file_list(rec);
    }
    const int32_t found = media_state_get()->songs;
    rec->found_label->setText(QString::number(found));
    // More files than the player reported end the scan early: with 100 songs reported, the 101st
    // file found stops it.
    if (rec->songs > 0 && rec->songs < found && media_scan_running())
        media_scan_stop();
}

void player_on_scan_finished(int32_t count, int32_t code)
{
    std::printf("scan finished! count: %d    err: %d\n", count, code);
    player_t *rec = player_rec_ptr;
    if (rec) {
        // This count is what player_on_progress compares with the disk's total, now and after the
        // disk is plugged in again.
        rec->cached_songs = count;
        player_refresh_anim_stop(rec);
        std::printf("saving play list...\n");
        // A list that could not be saved is told by the writer instead.
        if (player_list_save(rec, PLAYER_LIST_FILE))
            std::printf("save play list finish!\n");
    }
    // Without a disk the block stays until player_on_udisk_in lifts it.
    if (player_disk_present)
        player_scan_block = 0;
}

bool player_is_ours()
{
    return player_ours != 0;
}

bool player_scan_blocked()
{
    return player_scan_block != 0;
}

// The flag is kept outside the page record, so it stays right while the page is closed.
bool player_is_recording()
{
    return player_recording != 0;
}

QTimer *player_claim_timer()
{
    return player_claim_timer_ptr.data();
}
