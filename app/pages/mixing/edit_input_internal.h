// Private to the input editor's files (edit_input.cpp with the record, the layout and the page's
// life, edit_input_ctrl.cpp with what touching the controls writes, edit_input_update.cpp with
// the flow from the model to the widgets) and to the tests and the screen tour that reach its
// controls. The VOL fader and the panel encoder edit whichever control is selected (the encoder
// target); the page draws only from the parameter store through its param_changed slot.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/pages/mixing/chan_editor.h"
#include "app/pages/mixing/edit_input.h"
#include "app/pages/mixing/editor_bank.h"
#include "app/pages/mixing/editor_dynamics.h"
#include "app/pages/mixing/editor_groups.h"
#include "app/pages/mixing/editor_peq.h"
#include "app/widgets/tile.h"
#include "app/widgets/toggle.h"

class pan_t;

constexpr int32_t EDIT_INPUT_MONO_COUNT = 16; // CH1-CH16 have the input selection
constexpr int32_t EDIT_INPUT_IN_BUTTONS = 16;
constexpr int32_t EDIT_INPUT_AUX_COUNT = 8;
constexpr int32_t EDIT_INPUT_SEND_COUNT = 12; // AUX1-8, FX1, FX2, LEFT, RIGHT
constexpr int32_t EDIT_INPUT_BANDS = 4;
constexpr int32_t EDIT_INPUT_GROUPS = 4;
constexpr int32_t EDIT_INPUT_KNOB_COUNT = 41;
constexpr int32_t EDIT_INPUT_METER_MS = 100;
constexpr int32_t EDIT_INPUT_REFRESH_MS = 50;

// Send tile positions in `sends`.
constexpr int32_t EDIT_INPUT_SEND_FX1 = 8;
constexpr int32_t EDIT_INPUT_SEND_LEFT = 10;
constexpr int32_t EDIT_INPUT_SEND_RIGHT = 11;

// The routing row keeps its name button at least this wide.
constexpr int16_t EDIT_INPUT_NAME_MIN_W = 200;

// The skeleton's channel type is always 1; its index is the input shown.
struct edit_input_t : chan_editor_t {

    meter_widget_t *meter;
    meter_widget_t *meter_partner;

    QWidget *peq_tile;
    QWidget *gate_tile;
    QWidget *comp_tile;

    QWidget *phantom_btn;
    QWidget *phase_tile;
    QLabel *phase_img;
    tile_t *vol_tile;
    tile_t *gain_tile;
    tile_t *delay_tile;
    QWidget *hiz_btn;
    QWidget *pan_btn;
    pan_t *pan_knob;
    QLabel *pan_l;
    QLabel *pan_r;

    std::array<tile_t *, EDIT_INPUT_SEND_COUNT> sends; // AUX1-8, FX1, FX2, LEFT, RIGHT

    std::array<button_t *, EDIT_INPUT_IN_BUTTONS> in_btns;
    choice_group_ptr_t source_group;

    QWidget *rec_in_box;
    toggle_t *in_pct;
    toggle_t *rec_in;
    QWidget *rec_play_box;
    QWidget *rec_play;
    toggle_t *play_pct;
    QLabel *play_src_label;
    QLabel *play_pct_label;
    QLabel *play_arrow;
    QWidget *gain_toggle;
    QWidget *name_btn;
    QWidget *routing_row;

    QTimer *routing_timer;

    editor_peq_t peq;

    editor_gate_t gate;
    editor_comp_t comp;

    QLabel *confirm_label;
    QWidget *confirm_no;
    QWidget *confirm_yes;

    QWidget *view_input;
    QWidget *view_peq;
    QWidget *view_gate;
    QWidget *view_comp;
    QWidget *view_confirm;
    QWidget *view_bank;
    QWidget *return_view;

    editor_groups_t groups;

    QWidget *bottom_grid;
    QLabel *link_label;
    QLabel *copy_label;
    QLabel *paste_label;
    QLabel *select_label;
    QWidget *link_btn;
    QWidget *copy_btn;
    QWidget *paste_btn;
    QWidget *select_box;

    std::vector<strip_t *> strips;
    int32_t strip_count;
    QWidget *filler;

    editor_bank_t bank;

    QWidget *marker;
    QWidget *marker_l;
    QWidget *marker_r;
};

// Fader-bank strip of a channel slot, -1 for none and for a slot out of range.
int8_t edit_input_strip_pos(int32_t slot);
// No slot has a fader-bank strip any more (the page is gone).
void edit_input_strips_forget();

// The input editor's part of the shared channel-editor steps.
extern const chan_editor_ops_t edit_input_ops;

// Page slots.
void edit_input_create(QWidget *page, int32_t id);
void edit_input_leave(QWidget *page);
int32_t edit_input_message(QWidget *page, int32_t arg);
void edit_input_key(QWidget *page, int32_t key);
void edit_input_encoder(QWidget *page, uint16_t encoder, int16_t delta);
void edit_input_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);
void edit_input_chan_name_changed(QWidget *page, uint8_t slot, const char *name);

// Layout: the centre pager with its views.
void edit_input_create_views(edit_input_t *rec, QWidget *centre);
// Attaches the choice groups and the handlers of the controls.
void edit_input_attach_controls(edit_input_t *rec);

// Controls.
void edit_input_click_cb(QWidget *target, edit_input_t *rec);
void edit_input_knob_click_cb(QWidget *target, edit_input_t *rec);
void edit_input_knob_select_cb(choice_group_t *group, QWidget *selected);
void edit_input_source_select_cb(choice_group_t *group, QWidget *selected);
void edit_input_vol_strip_cb(QWidget *strip, uint8_t part, void *user);
void edit_input_strip_cb(QWidget *strip, uint8_t part, void *user);
void edit_input_dyn_cb(QWidget *graph, edit_input_t *rec);
void edit_input_peq_drag_cb(eqgraph_widget_t *graph, eqgraph_section_t *section, void *user);
void edit_input_rename_done_cb(QWidget *obj, uint16_t id, uint8_t flags, void *user, const char *text);
void edit_input_select_fader(edit_input_t *rec);
void edit_input_set_select(edit_input_t *rec, bool on);
void edit_input_copy(edit_input_t *rec);
void edit_input_paste(edit_input_t *rec);
// The identifier whose word a send code shows: the partner's for RIGHT and for AUX sends
// routed from the right half of a stereo input, else the channel's own.
uint16_t edit_input_shown_id(const edit_input_t *rec, uint8_t code);
// The skeleton's shown_id: a send word of the channel stands for the word edit_input_shown_id
// names; every other word shows itself.
uint16_t edit_input_shown_word(const chan_editor_t *ed, uint16_t id);

// Update flow.
void edit_input_fill_strips(edit_input_t *rec);
void edit_input_meter_timer_cb(edit_input_t *rec);
void edit_input_group_timer_cb(edit_input_t *rec);
void edit_input_routing_timer_cb(edit_input_t *rec);
void edit_input_routing_refresh(edit_input_t *rec);
// Sizes the routing row's toggles to the row (its resize watcher calls it).
void edit_input_views_size_cb(edit_input_t *rec);
void edit_input_update_send_marker(edit_input_t *rec);
void edit_input_show_send_marker(edit_input_t *rec);
