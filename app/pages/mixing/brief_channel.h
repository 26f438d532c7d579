// brief_channel: the strips page of one layer. For the input, effect-return and AUX layers it
// shows up to eight overview strips in two rows of four; for the DCA layer a bank of four DCA
// strips. Beside them stands the MAIN panel (LEFT and RIGHT with link, mute, solo and faders),
// below them the meter bridge, which this page creates. The page asks before it switches 48 V
// phantom power on, renames channels and DCAs on a long press and opens a channel's editor.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

#include "app/model/chan.h"
#include "app/ui/choice_group.h"
#include "app/ui/page.h"
#include "app/widgets/button.h"
#include "app/widgets/fader.h"
#include "app/widgets/ovstrip.h"
#include "app/widgets/strip.h"

constexpr int32_t BC_STRIP_COUNT = 8;
constexpr int32_t BC_ROW_COUNT = 2;
constexpr int32_t BC_ROW_STRIPS = 4;
constexpr int32_t BC_DCA_COUNT = 4;
constexpr int32_t BC_MAIN_SIDES = 2;
// Layers whose last focused strip is remembered (the layers of overview strips).
constexpr int32_t BC_FOCUS_LAYERS = 4;
constexpr int32_t BC_METER_TIMER_MS = 100;
constexpr int32_t BC_MAIN_W = 180;
// Stereo solo words of the main buses: LEFT follows its code 74, RIGHT its code 75.
constexpr uint16_t BC_LEFT_SOLO_ID = 2560;
constexpr uint16_t BC_LEFT_SOLO2_ID = 2561;
constexpr uint16_t BC_RIGHT_SOLO_ID = 2670;
constexpr uint16_t BC_RIGHT_SOLO2_ID = 2669;
// Text entry: the text keyboard, a tap outside commits and the empty text is allowed.
constexpr uint16_t BC_RENAME_ID = 0xFFFF;
constexpr uint16_t BC_RENAME_FLAGS = 0xC000;

// What an overview strip holds.
struct brief_channel_strip_rec_t {
    uint8_t shown; // the strip holds a channel
    int32_t type;  // chan_type_t
    int32_t index;
};

// One side of the MAIN panel (0 LEFT, bus 8; 1 RIGHT, bus 9).
struct brief_channel_main_side_t {
    button_t *mute;
    button_t *solo;
    fader_t *fader;
    QLabel *level;
};

struct brief_channel_t {
    QWidget *obj;
    int32_t layer; // the layer laid out (ui_layer is read, never written)
    QWidget *main_area;
    QWidget *strips_col;
    std::array<QWidget *, BC_ROW_COUNT> rows;
    QWidget *dca_bank;
    std::array<QWidget *, BC_FOCUS_LAYERS> focus_by_layer;
    std::array<ovstrip_t *, BC_STRIP_COUNT> strips; // row 0 positions 0-3, then row 1 4-7
    std::array<brief_channel_strip_rec_t, BC_STRIP_COUNT> strip_recs;
    std::array<strip_t *, BC_DCA_COUNT> dca_strips;
    QLabel *main_label;
    button_t *link_btn;
    std::array<brief_channel_main_side_t, BC_MAIN_SIDES> sides;
    std::array<QWidget *, BC_STRIP_COUNT> placeholders; // four after each row
    QWidget *popup;
    QLabel *popup_label;
    button_t *no_btn;
    button_t *yes_btn;
    QWidget *pending_48v; // the strip whose 48 V waits for YES
    choice_group_ptr_t focus_group;
    QTimer *meter_timer; // NULL while the page is not entered
    QWidget *bottom;
    QWidget *bridge;
};

// Strip position (0-7) of a channel slot, -1 when no strip shows it or for a slot out of range.
int8_t brief_channel_strip_pos(int32_t slot);

extern const page_desc_t brief_channel_page_desc;

void brief_channel_create(QWidget *page, int32_t id);
void brief_channel_leave(QWidget *page);
int32_t brief_channel_enter(QWidget *page);
// arg: a channel slot to show and focus, or -1 for ui_layer.
int32_t brief_channel_message(QWidget *page, int32_t arg);
void brief_channel_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);
void brief_channel_chan_name_changed(QWidget *page, uint8_t slot, const char *name);

// Lays out a layer (nothing for a layer outside the table).
void brief_channel_layout(brief_channel_t *rec, int32_t layer);
// The focus group's callback: highlights the strip (and its linked partner).
void brief_channel_focus_strip(choice_group_t *group, QWidget *strip);
// The strips' user callbacks (user data: the record).
void brief_channel_strip_cb(QWidget *strip, uint8_t part, void *user);
void brief_channel_dca_strip_cb(QWidget *strip, uint8_t part, void *user);
// A tap on the MAIN label, LINK L&R, an M or S of the MAIN panel, or the pop-up's NO and YES.
void brief_channel_main_click_cb(brief_channel_t *rec, QWidget *target);
void brief_channel_main_fader_cb(brief_channel_t *rec, QWidget *fader);
// Long presses that open the text entry over a strip's name, and their commits.
void brief_channel_strip_rename_cb(brief_channel_t *rec, QWidget *strip);
void brief_channel_dca_rename_cb(brief_channel_t *rec, QWidget *strip);
void brief_channel_strip_rename_done_cb(QWidget *obj, uint16_t id, uint8_t flags_low, void *user, const char *text);
void brief_channel_dca_rename_done_cb(QWidget *obj, uint16_t id, uint8_t flags_low, void *user, const char *text);
// The overview strips' meters, every 100 ms between enter and leave.
void brief_channel_meter_timer_cb(brief_channel_t *rec);

// Shared by the page's files: the page's record, a strip's position (0-7, -1 for none), the
// channel slot an overview strip holds, and hiding the 48 V pop-up.
brief_channel_t *brief_channel_rec_of(QWidget *page);
int32_t brief_channel_strip_pos(const brief_channel_t *rec, const QWidget *strip);
uint8_t brief_channel_strip_slot(const brief_channel_strip_rec_t &s);
void brief_channel_hide_popup(brief_channel_t *rec);
