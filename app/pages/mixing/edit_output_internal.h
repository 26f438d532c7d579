// Private to the bus editor's files (edit_output.cpp with the record, the layout and the page's
// life, edit_output_ctrl.cpp with what touching the controls writes, edit_output_update.cpp with
// the flow from the model to the widgets) and to the tests and the screen tour that reach its
// controls. The VOL fader and the panel encoder edit whichever control is selected (the encoder
// target); the page draws only from the parameter store through its param_changed slot.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include "app/model/chan.h"
#include "app/pages/mixing/chan_editor.h"
#include "app/pages/mixing/edit_output.h"
#include "app/pages/mixing/editor_bank.h"
#include "app/pages/mixing/editor_dynamics.h"
#include "app/pages/mixing/editor_groups.h"
#include "app/pages/mixing/editor_peq.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/tile.h"

constexpr int32_t EDIT_OUTPUT_BANDS = 7;
constexpr int32_t EDIT_OUTPUT_GROUPS = 4;
constexpr int32_t EDIT_OUTPUT_STRIPS = 8;
constexpr int32_t EDIT_OUTPUT_KNOB_COUNT = 30;
constexpr int32_t EDIT_OUTPUT_METER_MS = 100;

// Pager views.
constexpr int32_t EDIT_OUTPUT_VIEW_PEQ = 0;
constexpr int32_t EDIT_OUTPUT_VIEW_COMP = 1;
constexpr int32_t EDIT_OUTPUT_VIEW_BANK = 2;

// The skeleton's channel type is always 3; its index is the bus shown.
struct edit_output_t : chan_editor_t {
    meter_widget_t *meter;

    QWidget *peq_tile;
    QWidget *comp_tile;

    tile_t *phase_tile;
    QLabel *phase_img;
    tile_t *vol_tile;
    tile_t *delay_tile;

    editor_peq_t peq;

    editor_comp_t comp;

    QWidget *view_bank;

    editor_groups_t groups;

    QWidget *line;
    QWidget *bottom_bar;
    QWidget *bottom_grid;
    QLabel *copy_label;
    QLabel *paste_label;
    QLabel *select_label;
    QWidget *copy_btn;
    QWidget *paste_btn;

    std::vector<strip_t *> strips;
    int32_t strip_count;
    QWidget *filler;

    editor_bank_t bank;

};

// Fader-bank strip of a channel slot, -1 for none and for a slot out of range.
int8_t edit_output_strip_pos(int32_t slot);
// No slot has a fader-bank strip any more (the page is gone).
void edit_output_strips_forget();

// The bus editor's part of the shared channel-editor steps.
extern const chan_editor_ops_t edit_output_ops;

// Page slots.
void edit_output_create(QWidget *page, int32_t id);
void edit_output_leave(QWidget *page);
int32_t edit_output_message(QWidget *page, int32_t arg);
// The input editor's panel keys (COPY, PASTE) on this bus.
void edit_output_key(QWidget *page, int32_t key);
void edit_output_encoder(QWidget *page, uint16_t encoder, int16_t delta);
void edit_output_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);
void edit_output_chan_name_changed(QWidget *page, uint8_t slot, const char *name);

// What the layout, the controls and the update flow share: the identifier of one of the
// bus's codes, its channel slot, whether it is LEFT or RIGHT, a switch flipped, a changed word
// told to the page again (nothing for PARAM_ID_INVALID), the polarity picture.
uint16_t edit_output_id(const edit_output_t *rec, uint8_t code);
uint8_t edit_output_slot(const edit_output_t *rec);
bool edit_output_is_main(const edit_output_t *rec);
void edit_output_toggle(uint16_t id);
void edit_output_notify(uint16_t id);
void edit_output_set_phase_img(edit_output_t *rec, bool positive);

// Controls.
// Attaches the knob group and the handlers of the controls.
void edit_output_attach(edit_output_t *rec);
void edit_output_click_cb(QWidget *target, edit_output_t *rec);
void edit_output_rename_cb(edit_output_t *rec);
void edit_output_rename_done_cb(QWidget *obj, uint16_t id, uint8_t flags, void *user, const char *text);
void edit_output_knob_select_cb(choice_group_t *group, QWidget *selected);
void edit_output_vol_strip_cb(QWidget *strip, uint8_t part, void *user);
void edit_output_strip_cb(QWidget *strip, uint8_t part, void *user);
// A drag step of the large compressor graph: its threshold, then its ratio.
void edit_output_comp_cb(edit_output_t *rec);
// A drag step of the large EQ graph: the dragged section's frequency (and a band's gain).
void edit_output_peq_drag_cb(eqgraph_widget_t *graph, eqgraph_section_t *section, void *user);
void edit_output_set_select(edit_output_t *rec, bool on);

// Update flow.
void edit_output_fill_strips(edit_output_t *rec);
void edit_output_meter_timer_cb(edit_output_t *rec);
void edit_output_group_timer_cb(edit_output_t *rec);
