// The scene page of the settings menu: the mixer's local scenes 1-12 by name, with call, save,
// rename, export to a scene file and import from one, the switch that locks the front panel's
// scene keys, and the entry points through which those keys call and save scenes.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

#include "app/pages/system/scene_xfer.h"
#include "app/ui/choice_group.h"
#include "app/ui/page.h"
#include "app/widgets/toggle.h"
#include "app/ui/palette.h"

constexpr int32_t SET_SCENE_ROWS = 12;
constexpr uint16_t SET_SCENE_PARAM_CURRENT = 2971;
constexpr uint16_t SET_SCENE_ROW_BG = UI_COLOR_SLATE;
constexpr uint16_t SET_SCENE_ROW_ACTIVE_BG = UI_COLOR_BLUE;
constexpr uint16_t SET_SCENE_ROW_ACTIVE_BORDER = UI_COLOR_CYAN;
constexpr uint16_t SET_SCENE_HINT_COLOR = UI_COLOR_YELLOW;
constexpr uint16_t SET_SCENE_OK_COLOR = UI_COLOR_GREEN;
constexpr uint16_t SET_SCENE_FAIL_COLOR = UI_COLOR_RED;
constexpr uint32_t SET_SCENE_RESULT_PERIOD_MS = 1000;
constexpr uint32_t SET_SCENE_POPUP_MS = 1500;
constexpr uint32_t SET_SCENE_IMPORT_POLL_MS = 20;
// Result ticks: no decision before these many ticks; failure at the last.
constexpr int32_t SET_SCENE_CALL_MIN_TICKS = 4;
constexpr int32_t SET_SCENE_SAVE_MIN_TICKS = 2;
constexpr int32_t SET_SCENE_FAIL_TICKS = 9;

struct set_scene_row_t {
    QWidget *row;
    QLabel *num;
    QWidget *name_box;
    QLabel *name;
};

// The page record, owned by the page object.
struct set_scene_t {
    QWidget *page;
    QLabel *title;
    std::array<set_scene_row_t, SET_SCENE_ROWS> rows;
    QWidget *rename;
    QWidget *call;
    QWidget *save;
    QWidget *import_btn;
    QWidget *export_btn;
    toggle_t *lock;
    choice_group_ptr_t group;
    scene_xfer_t xfer;     // export to and import from a scene file
    QPointer<QTimer> import_poll_timer; // 20 ms, from enter to leave
};

extern const page_desc_t set_scene_page_desc;

// The page's record, NULL while the page was never built (or was deleted).
set_scene_t *set_scene_rec();

// Front panel: a short press (call) or a long press (save) of scene key index (0-5).
// False, with nothing done, while a call or save is watched or pending.
bool set_scene_call_from_key(uint8_t index);
bool set_scene_save_from_key(uint8_t index);
// Calls or saves scene 1-12 with the busy overlay showing progress and result.
void set_scene_call(uint8_t scene);
void set_scene_save(uint8_t scene);
// The mixer's scene-key lock (on: the value was "ON").
void set_scene_set_key_lock(uint8_t on);
bool is_scene_key_locked();

// Ends the watch of a call or save that the lock stopped before the mixer answered: no result
// is shown, and the busy overlay goes.
void set_scene_watch_stop();
// The result watch's one-second ticks and the end of the result popup (timer callbacks).
void set_scene_call_timer_cb();
void set_scene_save_timer_cb();
void set_scene_popup_hide_cb();
// The timer of the call or save being watched, NULL when none.
QTimer *set_scene_result_timer();
