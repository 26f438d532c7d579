// The player page of the media tab: the source selector (USB-disk player, recorder, Bluetooth,
// optical and coaxial inputs), the USB disk's folders and songs with the transport controls and
// the turntable, the recorder's start/stop control and the Bluetooth transport. The page is
// driven by the handlers of the media link; the folder and song list comes from the remote
// folder scanner and is cached in "playlist.json" in the working directory so that a disk seen
// before shows at once. While another client uses the player, a notice covers the page.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/protocol/media.h"
#include "app/ui/page.h"
#include "app/ui/palette.h"
#include "app/widgets/button.h"
#include "app/widgets/disc.h"
#include "app/widgets/scroll_list.h"

constexpr const char *PLAYER_LIST_FILE = "playlist.json";
// What the console line of a play list that could not be written calls it.
constexpr const char *PLAYER_LIST_WHAT = "play list file";
// A play list file larger than this is not read.
constexpr size_t PLAYER_LIST_FILE_MAX = 32 * 1024 * 1024;
constexpr int32_t PLAYER_SOURCE_ROWS = 5;
// Object name of the source dropdown's open list (a box of the window while it is open).
constexpr const char *PLAYER_SOURCE_LIST_NAME = "player_source_list";
constexpr int32_t PLAYER_NAME_SIZE = 100; // file name: at most 99 bytes and a NUL
constexpr int32_t PLAYER_ROW_H = 56;
constexpr uint32_t PLAYER_CLAIM_MS = 1000;
constexpr uint32_t PLAYER_GUARD_MS = 3000;
constexpr uint32_t PLAYER_IDLE_MS = 10000;
constexpr uint32_t PLAYER_PLAY_DELAY_MS = 1000;
constexpr uint32_t PLAYER_REFRESH_MS = 80;
constexpr int32_t PLAYER_REFRESH_STEP = 150; // 0.1 degree
constexpr int32_t PLAYER_ANGLE_REST = 1;     // 0.1 degree
constexpr int32_t PLAYER_FULL_TURN = 3600;
constexpr uint16_t PLAYER_NOTICE_BG = UI_COLOR_GREY_19;
constexpr uint16_t PLAYER_PRESSED_COLOR = 0x2DBE;
// Source codes: low byte the source kind, high byte the digital sub-input.
constexpr int32_t PLAYER_CODE_PLAYER = 2;
constexpr int32_t PLAYER_CODE_RECORDER = 5;
constexpr int32_t PLAYER_CODE_BLUETOOTH = 6;
constexpr int32_t PLAYER_CODE_USBAUDIO = 9;
constexpr int32_t PLAYER_CODE_COAX = 0x0A;
constexpr int32_t PLAYER_CODE_OPTICAL = 0x20A;

constexpr const char *PLAYER_IMG_BACK = "res/common/img_back.png";
constexpr const char *PLAYER_IMG_LEAVE = "res/media/png_icon_leave_folder.png";
constexpr const char *PLAYER_IMG_PGUP = "res/media/png_icon_pageup.png";
constexpr const char *PLAYER_IMG_PGDN = "res/media/png_icon_pagedown.png";
constexpr const char *PLAYER_IMG_REPEAT_ALL = "res/media/png_icon_repeat_all.png";
constexpr const char *PLAYER_IMG_REPEAT_ONE = "res/media/png_icon_repeat_one.png";
constexpr const char *PLAYER_IMG_REFRESH = "res/media/png_icon_refresh.png";
constexpr const char *PLAYER_IMG_PREV = "res/media/png_icon_prev_song.png";
constexpr const char *PLAYER_IMG_PLAY = "res/media/png_icon_play.png";
constexpr const char *PLAYER_IMG_PAUSE = "res/media/png_icon_pause.png";
constexpr const char *PLAYER_IMG_NEXT = "res/media/png_icon_next_song.png";
constexpr const char *PLAYER_IMG_BLUETOOTH = "res/media/img_bluetooth.png";
constexpr const char *PLAYER_IMG_OPTICAL = "res/media/img_optical.png";
constexpr const char *PLAYER_IMG_COAXIAL = "res/media/img_coaxial.png";

// One row of the source selector.
struct player_source_t {
    const char *label;
    int32_t code;
};
extern const std::array<player_source_t, PLAYER_SOURCE_ROWS> player_sources;

// One song of a folder row.
struct player_file_t {
    uint32_t id; // item identifier
    std::array<char, PLAYER_NAME_SIZE> name;
};
// The records behind one folder row (the row's user data points at it).
struct player_folder_t {
    std::vector<player_file_t> files;
};
using player_folders_t = std::vector<std::unique_ptr<player_folder_t>>;

// A picture that acts as a button: tinted while pressed, a release inside it is a tap.
class player_icon_t : public QLabel {
public:
    player_icon_t(QWidget *parent, const char *path, uint16_t pressed_tint, uint8_t pressed_opa);
    // Shows another picture (same tint).
    void set_path(const char *path);
    void (*tap_cb)(QWidget *control) = nullptr;
    const char *path() const { return img_path; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void show_tint(bool pressed);
    const char *img_path;
    uint16_t tint;
    uint8_t tint_opa;
};

// The page record, owned by the page object.
struct player_t {
    QWidget *page;
    QWidget *busy;
    QLabel *busy_label;
    QWidget *view_group;
    QWidget *player_view;
    QWidget *recorder_view;
    QWidget *bt_view;
    QWidget *usbaudio_view;
    QWidget *optical_view;
    QWidget *coax_view;
    std::array<QWidget *, PLAYER_SOURCE_ROWS> row_views; // the tab view of each source row
    player_icon_t *back_btn;
    QComboBox *source_dd;
    QWidget *up_btn; // leaves the file list ("Back")
    QWidget *pgup_btn;
    QWidget *pgdn_btn;
    QLabel *up_label;
    QLabel *pgup_label;
    QLabel *pgdn_label;
    player_icon_t *repeat_icon;
    QLabel *path_label;
    QWidget *counters;
    QLabel *found_label;
    QLabel *total_label;
    QWidget *refresh_btn;
    QLabel *refresh_icon;
    QTimer *refresh_timer;
    int32_t refresh_angle; // 0.1 degree
    slist_widget_t *folder_list;  // shown folder list
    slist_widget_t *standby_list; // standby folder list (the cache)
    slist_widget_t *file_list;
    player_folders_t folders;         // records of the shown folder list's rows
    player_folders_t standby_folders; // records of the standby list's rows
    disc_t *disc;
    QLabel *pos_label;
    QLabel *songs_label;
    QLabel *format_label;
    QLabel *elapsed_label;
    QLabel *total_time_label;
    bar_t *progress;
    player_icon_t *prev_icon;
    player_icon_t *play_icon;
    player_icon_t *next_icon;
    int32_t songs;          // song total reported by the mixer
    int32_t current;        // current song number
    uint32_t playing_file;  // identifier of the file playing
    uint8_t locate_pending;
    uint8_t elapsed_min;
    uint8_t elapsed_sec;
    uint8_t total_min;
    uint8_t total_sec;
    int32_t cached_songs;   // files in the loaded or last scanned list
    uint8_t idle;
    QTimer *idle_timer;
    uint32_t chosen_file;
    QTimer *play_timer;
    QLabel *rec_status;
    QLabel *rec_time;
    button_t *rec_btn;
    QLabel *bt_status;
    std::array<player_icon_t *, 3> bt_icons; // previous, play, next
    uint8_t playing;
};

extern const page_desc_t player_page_desc;

// The page record; NULL while the page is not built.
player_t *player_rec();

// Page slots.
void player_create(QWidget *page, int32_t id);
int32_t player_enter(QWidget *page);
int32_t player_message(QWidget *page, int32_t arg);
void player_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);

// Fills the media link's callback table with the page's handlers.
void player_media_callbacks_install();

// The source code of the row whose view is shown; 0 when the page is not built or none is.
int32_t player_get_source();

// Media link handlers.
void player_on_udisk_in();
void player_on_udisk_out();
void player_on_play_device(int32_t source);
void player_on_recorder_state(int32_t state);
void player_on_connection(uint8_t connected, uint8_t playing);
void player_on_progress(uint16_t songs, uint16_t current, uint8_t minutes, uint8_t seconds, uint8_t format,
                        uint8_t repeat_one);
// Elapsed seconds of the minute, the song's length, the playing file and (unused) the elapsed
// seconds in all.
void player_on_time(uint8_t seconds, uint8_t total_min, uint8_t total_sec, uint32_t file_id, uint32_t elapsed_all);
void player_on_play_state(const uint8_t *payload);
void player_on_item_found(const media_node_t *folder, const char *name, uint32_t id, uint16_t index, uint8_t first);
void player_on_scan_finished(int32_t count, int32_t code);

// What a tap on any control of the page does.
void player_button_cb(QWidget *control);
// The dropdown was changed by the user to row r.
void player_source_cb(int32_t row);
// Timer steps.
void player_claim_timer_cb();
void player_idle_timer_cb();
void player_play_timer_cb();
void player_refresh_anim_cb();

// List handling.
void player_fill_file_list(player_t *rec);
void player_show_file_list(player_t *rec);
void player_show_folder_list(player_t *rec);
void player_clear_view(player_t *rec);
void player_clear_lists(player_t *rec);
void player_clear_standby_folders(player_t *rec);
void player_locate_playing(player_t *rec);
void player_idle_timer_start(player_t *rec);

// The play list cache: loads "playlist.json" into the standby list (the number of files loaded,
// 0 when nothing was; a file that is there but cannot be loaded (no regular file, too large,
// UTF-16, not JSON, cut short, nested too deep) is told in one console line, "play list file
// <path> <why>: nothing is loaded from it"), and writes the shown folder list to it through
// plat_file_write (false, told in one console line, when it cannot be printed or written).
int32_t player_list_load(player_t *rec, const char *path);
bool player_list_save(const player_t *rec, const char *path);

// File-level state, for the LED logic and the tests.
bool player_is_ours();
bool player_scan_blocked();
bool player_is_recording();
QTimer *player_claim_timer();
