// set_mute_group and set_phantom_group: the settings pages of the mixer's four mute groups
// and four phantom-power groups. Each shows the groups as tabs, the on switch of every group
// and a grid of member buttons for the group chosen in the tabs. All state lives in the
// mixer's parameters (group switch words and membership bits); the pages only read and write
// parameters and refresh from them.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

#include "app/ui/choice_group.h"
#include "app/ui/page.h"

constexpr int32_t SET_GROUP_COUNT = 4;
constexpr int32_t SET_GROUP_ROW_LEN = 8;
constexpr int32_t SET_GROUP_INPUTS = 16;
constexpr int32_t SET_GROUP_STEREO = 5; // the three stereo inputs and the two effect returns
constexpr int32_t SET_GROUP_AUX = 8;
constexpr int32_t SET_GROUP_MAIN = 2;
constexpr int32_t SET_MUTE_GROUP_MEMBERS = SET_GROUP_INPUTS + SET_GROUP_STEREO + SET_GROUP_AUX + SET_GROUP_MAIN;
constexpr int32_t SET_GROUP_NONE = -1;
constexpr int32_t SET_GROUP_REFRESH_MS = 50;
constexpr int32_t SET_GROUP_SQUARE_MS = 50;
constexpr int32_t SET_GROUP_MEMBER_MAX_H = 72;

struct set_mute_group_t {
    QWidget *obj;
    QWidget *main_col;
    QWidget *group_box;
    std::array<QWidget *, SET_GROUP_COUNT> tabs;
    std::array<QWidget *, SET_GROUP_COUNT> switches; // MUTE
    QWidget *input_block;
    std::array<QWidget *, SET_GROUP_INPUTS> inputs;
    QWidget *stereo_block;
    std::array<QWidget *, SET_GROUP_STEREO> stereo; // inputs 16, 18, 24, effect returns 0, 1
    QWidget *aux_block;
    std::array<QWidget *, SET_GROUP_AUX> aux;
    QWidget *main_block;
    std::array<QWidget *, SET_GROUP_MAIN> mains;
    QWidget *all_btn;  // ALL MUTED
    QWidget *none_btn; // UNMUTE
    choice_group_ptr_t tab_group;
    int32_t selected; // 0..3, -1 none
    QTimer *square_timer;
    QTimer *refresh_timer;
};

struct set_phantom_group_t {
    QWidget *obj;
    QWidget *main_col;
    QWidget *group_box;
    std::array<QWidget *, SET_GROUP_COUNT> tabs;
    std::array<QWidget *, SET_GROUP_COUNT> switches; // ON
    QWidget *member_block;
    std::array<QWidget *, SET_GROUP_INPUTS> members;
    QWidget *all_btn;  // ALL ON
    QWidget *none_btn; // ALL OFF
    choice_group_ptr_t tab_group;
    int32_t selected;
    QTimer *square_timer;
    QTimer *refresh_timer;
};

extern const page_desc_t set_mute_group_page_desc;
extern const page_desc_t set_phantom_group_page_desc;

void set_mute_group_create(QWidget *page, int32_t id);
int32_t set_mute_group_enter(QWidget *page);
void set_mute_group_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);
void set_phantom_group_create(QWidget *page, int32_t id);
int32_t set_phantom_group_enter(QWidget *page);
void set_phantom_group_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);

// Handlers.
void set_mute_group_tab_cb(choice_group_t *group, QWidget *tab);
void set_mute_group_button_cb(set_mute_group_t *rec, QWidget *btn);
void set_mute_group_member_cb(set_mute_group_t *rec, QWidget *member);
void set_mute_group_resize_cb(set_mute_group_t *rec);
void set_mute_group_square_timer_cb(set_mute_group_t *rec);
void set_mute_group_refresh_timer_cb(set_mute_group_t *rec);
void set_phantom_group_tab_cb(choice_group_t *group, QWidget *tab);
void set_phantom_group_button_cb(set_phantom_group_t *rec, QWidget *btn);
void set_phantom_group_member_cb(set_phantom_group_t *rec, QWidget *member);
void set_phantom_group_resize_cb(set_phantom_group_t *rec);
void set_phantom_group_square_timer_cb(set_phantom_group_t *rec);
void set_phantom_group_refresh_timer_cb(set_phantom_group_t *rec);

// Refreshers: tabs, switches and members; the members alone.
void set_mute_group_refresh(set_mute_group_t *rec);
void set_mute_group_refresh_members(set_mute_group_t *rec);
void set_phantom_group_refresh(set_phantom_group_t *rec);

// The channel of a member button: (index << 8) | channel type.
int32_t set_group_member_chan(const QWidget *member);
