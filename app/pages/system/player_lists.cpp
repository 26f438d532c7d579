// The player page's folder and file lists: the shown and standby folder lists with their file
// records, the file list of the chosen folder, the scan start and finding the playing file.
#include "app/pages/system/player.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "app/pages/system/player_internal.h"
#include "app/protocol/media_scan.h"
#include "app/widgets/scroll_list.h"

namespace {

// Empties a folder list and the records behind its rows.
void player_clear_folders(slist_widget_t *list, player_folders_t *folders)
{
    // Rows go first: a row's user pointer refers to a record owned by folders, so clearing the
    // records first would leave rows pointing at freed memory.
    slist_clear(list);
    folders->clear();
}

// Reaches the record through the row's user pointer, which player_add_folder set. Null when the
// list has no item at index, so callers test the result.
player_folder_t *player_folder_of(slist_widget_t *list, int32_t index)
{
    slist_item_t *item = slist_get_item(list, index);
    return item ? static_cast<player_folder_t *>(item->user) : nullptr;
}

} // namespace

// Adds a folder row with an empty record list to a folder list; the row's index.
int32_t player_add_folder(slist_widget_t *list, player_folders_t *folders, const char *name)
{
    // The record is allocated on its own because the row keeps its raw address: growing the
    // container moves the owning pointer, not the record.
    folders->push_back(std::make_unique<player_folder_t>());
    return slist_add(list, -1, name, folders->back().get());
}

// Writes the record's current file count behind the folder name, such as "(12)". The count is a
// snapshot, so this has to run again after a file is added.
void player_set_suffix(slist_widget_t *list, int32_t index)
{
    slist_item_t *item = slist_get_item(list, index);
    if (!item)
        return;
    const auto *folder = static_cast<const player_folder_t *>(item->user);
    std::snprintf(item->suffix.data(), item->suffix.size(), "(%d)", static_cast<int>(folder->files.size()));
    list->update();
}

// pos is the number shown to the user and starts at 1. The row's user pointer carries the file id
// itself, not an address; player_file_clicked_cb casts it back and nothing may dereference it.
void player_add_file_row(slist_widget_t *list, int32_t pos, const player_file_t &file)
{
    char text[SLIST_TEXT_SIZE + PLAYER_NAME_SIZE];
    std::snprintf(text, sizeof text, "%d.%s", pos, file.name.data());
    slist_add(list, -1, text, reinterpret_cast<void *>(static_cast<uintptr_t>(file.id)));
}

// Swaps the shown and the standby folder lists (widgets and records).
void player_swap_lists(player_t *rec)
{
    // Widgets and records change places together, since the rows of a list point into its own
    // records. Visibility does not move along: the caller hides the new standby list.
    std::swap(rec->folder_list, rec->standby_list);
    std::swap(rec->folders, rec->standby_folders);
}

// The block keeps later progress reports from starting a second scan, and the remembered song
// total keeps the same count from being scanned again afterwards. The standby list goes too, as it
// no longer matches the disk.
void player_start_scan(player_t *rec)
{
    player_scan_block = 1;
    player_scanned_total = rec->songs;
    player_clear_view(rec);
    player_clear_standby_folders(rec);
    media_scan_start();
    rec->counters->show();
    rec->refresh_timer->start();
}

// Shows the cached list of a disk seen before and asks for the playing file.
void player_bring_cache_in(player_t *rec)
{
    // Emptied before the swap, so the list that becomes standby has no rows and player_on_progress
    // does not bring the cache in a second time.
    player_clear_lists(rec);
    player_swap_lists(rec);
    rec->standby_list->hide();
    player_show_folder_list(rec);
    player_idle_timer_start(rec);
    // The pending flag makes the next time report search for the file even if its id equals the 0
    // set here.
    rec->playing_file = 0;
    rec->locate_pending = 1;
    media_cmd_d0_5();
}

void player_folder_clicked_cb(slist_widget_t *list, int32_t, slist_item_t *)
{
    // The two folder widgets trade roles, so a click counts only when it comes from the one shown
    // now.
    player_t *rec = player_rec_ptr;
    if (!rec || list != rec->folder_list || !player_ours)
        return;
    player_fill_file_list(rec);
}

void player_file_clicked_cb(slist_widget_t *, int32_t, slist_item_t *item)
{
    player_t *rec = player_rec_ptr;
    if (!rec || !player_ours)
        return;
    // Playing is delayed: player_play_timer_cb reads chosen_file when it runs, so of several quick
    // clicks the last one counts.
    rec->chosen_file = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item->user));
    rec->play_timer->start();
}

void player_fill_file_list(player_t *rec)
{
    const int32_t sel = slist_get_selected(rec->folder_list);
    const player_folder_t *folder = player_folder_of(rec->folder_list, sel);
    // Shown first: a hidden list learns its height only when it is shown.
    player_show_file_list(rec);
    slist_clear(rec->file_list);
    if (folder) {
        int32_t pos = 0;
        int32_t playing_row = -1;
        for (const player_file_t &file : folder->files) {
            // pos is still the zero-based row here and is raised only for the label: the third
            // file is row 2 and reads "3.". With duplicate ids the first row wins.
            if (file.id == rec->playing_file && playing_row < 0)
                playing_row = pos;
            player_add_file_row(rec->file_list, ++pos, file);
        }
        if (playing_row >= 0) {
            slist_select(rec->file_list, playing_row);
            slist_scroll_to(rec->file_list, playing_row);
        }
    }
}

void player_show_file_list(player_t *rec)
{
    rec->folder_list->hide();
    rec->file_list->show();
    slist_item_t *item = slist_get_item(rec->folder_list, slist_get_selected(rec->folder_list));
    rec->path_label->setText(item ? QString::fromUtf8(item->text.data()) : QString());
}

void player_show_folder_list(player_t *rec)
{
    rec->file_list->hide();
    rec->folder_list->show();
    rec->path_label->setText(QStringLiteral("/"));
}

// Resets what is shown but leaves the standby list and cached_songs alone, so a list set aside at
// unplugging survives.
void player_clear_view(player_t *rec)
{
    player_clear_lists(rec);
    rec->file_list->hide();
    rec->folder_list->show();
    rec->path_label->setText(QStringLiteral("/"));
    for (QLabel *l : {rec->pos_label, rec->songs_label, rec->found_label, rec->total_label})
        l->setText(QStringLiteral("0"));
    rec->elapsed_label->setText(QStringLiteral("00:00"));
    rec->total_time_label->setText(QStringLiteral("00:00"));
    rec->progress->set_value(0);
}

void player_clear_lists(player_t *rec)
{
    slist_clear(rec->file_list);
    player_clear_folders(rec->folder_list, &rec->folders);
}

// The cached count is dropped with the rows; left behind, it would make a disk with that many
// songs look already listed.
void player_clear_standby_folders(player_t *rec)
{
    player_clear_folders(rec->standby_list, &rec->standby_folders);
    rec->cached_songs = 0;
}

// Searches the records in row order and stops at the first match. An id not found changes nothing
// on the page, which is normal while a scan has not reached the file.
void player_locate_playing(player_t *rec)
{
    const int32_t folders = slist_get_count(rec->folder_list);
    int32_t fi = -1;
    int32_t ri = -1;
    for (int32_t i = 0; i < folders && fi < 0; ++i) {
        const player_folder_t *folder = player_folder_of(rec->folder_list, i);
        for (size_t k = 0; folder && k < folder->files.size(); ++k) {
            if (folder->files[k].id == rec->playing_file) {
                fi = i;
                ri = static_cast<int32_t>(k);
                break;
            }
        }
    }
    if (fi < 0)
        return;
    if (fi == slist_get_selected(rec->folder_list)) {
        if (slist_get_count(rec->file_list) == 0)
            player_fill_file_list(rec);
        slist_select(rec->file_list, ri);
    } else {
        // The folder is selected before the fill, because player_fill_file_list reads the
        // selection to choose its records.
        slist_select(rec->folder_list, fi);
        player_fill_file_list(rec);
    }
    if (rec->file_list->isHidden())
        player_show_file_list(rec);
    slist_scroll_to(rec->file_list, ri);
}
