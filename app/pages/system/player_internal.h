// Private to the player page's files (player.cpp, player_layout.cpp, player_lists.cpp,
// player_cache.cpp, player_media.cpp): the file-level state they share and the helpers one of
// them offers the others.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/pages/system/player.h"
#include "app/widgets/scroll_list.h"

// File-level state (player.cpp): it outlives the page. The page record while it is built, whether
// this client holds the player, the claim timer while it does, whether a scan may start, the last
// playing format shown, and the song total the last scan was started for.
extern player_t *player_rec_ptr;
extern uint8_t player_ours;
extern QPointer<QTimer> player_claim_timer_ptr;
extern uint8_t player_scan_block;
extern uint8_t player_last_format;
extern int32_t player_scanned_total;

// Source selection (player.cpp): shows the row of the mixer's source.
void player_sync_source_tab(player_t *rec);

// Layout (player_layout.cpp).
void player_build_header(player_t *rec, QWidget *page);
QWidget *player_build_player_view(player_t *rec);
QWidget *player_build_recorder_view(player_t *rec);
QWidget *player_build_bt_view(player_t *rec);
QWidget *player_build_image_view(player_t *rec, const char *path);
QWidget *player_view_of(const player_t *rec, int32_t code);
void player_build_busy(player_t *rec, QWidget *page);

// Folder and file lists (player_lists.cpp).
int32_t player_add_folder(slist_widget_t *list, player_folders_t *folders, const char *name);
void player_set_suffix(slist_widget_t *list, int32_t index);
void player_add_file_row(slist_widget_t *list, int32_t pos, const player_file_t &file);
void player_swap_lists(player_t *rec);
void player_start_scan(player_t *rec);
void player_bring_cache_in(player_t *rec);
void player_folder_clicked_cb(slist_widget_t *list, int32_t, slist_item_t *);
void player_file_clicked_cb(slist_widget_t *, int32_t, slist_item_t *item);

// Refresh animation (player_media.cpp): stops it and shows the icon at rest.
void player_refresh_anim_stop(player_t *rec);

// Copies text into a fixed buffer, cut at the last whole UTF-8 character that fits.
template <size_t N> void player_copy_name(std::array<char, N> *dst, const char *src)
{
    size_t n = std::min(std::strlen(src), N - 1);
    if (n < std::strlen(src))
        while (n > 0 && (static_cast<uint8_t>(src[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(dst->data(), src, n);
    (*dst)[n] = '\0';
}
