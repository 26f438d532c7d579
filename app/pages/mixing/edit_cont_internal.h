// Private to the frame of the channel editors (edit_cont.cpp) and to the tests that reach its
// controls: its sizes and colours, the page record, its slots and its handlers.
#pragma once

#include <QLabel>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include "app/model/chan.h"
#include "app/pages/mixing/edit_cont.h"
#include "app/ui/choice_group.h"
#include "app/ui/palette.h"

class chsel_t;
class titlebtn_t;

constexpr int16_t EDIT_CONT_GAP = 8;
constexpr int16_t EDIT_CONT_BODY_GAP = 4;
constexpr int16_t EDIT_CONT_HEADER_H = 60;
constexpr int16_t EDIT_CONT_HEADER_GAP = 4;
constexpr int16_t EDIT_CONT_LEFT_W = 180;
constexpr int16_t EDIT_CONT_CLOSE_W = 60;
constexpr uint16_t EDIT_CONT_CLOSE_BG = UI_COLOR_CRIMSON;
constexpr uint16_t EDIT_CONT_FRAME_COLOR = 0x1E86;
constexpr uint16_t EDIT_CONT_TITLE_BG = 0x0AE3;
constexpr int32_t EDIT_CONT_TITLE_FONT_PX = 16;
constexpr int16_t EDIT_CONT_TAB_W = 114;
constexpr int16_t EDIT_CONT_TAB_GAP = 2;
constexpr int32_t EDIT_CONT_TAB_FONT_PX = 14;
// The channel-step button stands after this many tabs.
constexpr int32_t EDIT_CONT_STEP_AFTER_TAB = 3;
// Number of editable channels the channel-step button walks through.
constexpr int32_t EDIT_CONT_CYCLE_COUNT = 35;
// A tab that has not had a channel edited under it yet.
constexpr int32_t EDIT_CONT_TAB_NONE = -1;

struct edit_cont_t {
    QWidget *obj;                 // the page object
    int32_t channel;              // the channel slot being edited
    QWidget *body;                // header, tab row and editor container
    std::vector<titlebtn_t *> tabs; // one title button per layer in table order, then MAIN
    std::vector<int32_t> tab_last; // per tab: slot of the last channel edited under it, or -1
    int32_t tab_count;
    choice_group_ptr_t tab_group;
    QWidget *close_btn;
    QLabel *wifi_img;
    QWidget *title_btn;
    QLabel *kind_label;
    QLabel *name_label;
    chsel_t *step_btn;            // the channel-step button
    std::array<uint8_t, CHAN_SLOT_COUNT> cycle_list; // channel slots in stepping order
    int32_t cycle_count;
    QWidget *bottom;              // the place of the meter bridge
};

void edit_cont_create(QWidget *page, int32_t id);
int32_t edit_cont_enter(QWidget *page);
int32_t edit_cont_message(QWidget *page, int32_t slot);
void edit_cont_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);
void edit_cont_chan_name_changed(QWidget *page, uint8_t slot, const char *name);

// Fills cycle_list: CH1-CH16, the left inputs of the stereo pairs, DIGI, the effect returns,
// AUX1-AUX8, the DCAs, LEFT and RIGHT.
void edit_cont_build_cycle(edit_cont_t *rec);

// What a tap on a tab, on the close or title button and on the channel-step button do.
void edit_cont_tab_select_cb(choice_group_t *group, QWidget *tab);
void edit_cont_header_cb(edit_cont_t *rec, QWidget *target);
void edit_cont_step_cb(QWidget *widget, uint8_t part, void *user_data);
