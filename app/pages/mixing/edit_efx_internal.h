// Private to the effect-return editor's files (edit_efx.cpp with the record, the layout and the
// page's life, edit_efx_ctrl.cpp with what touching the controls writes, edit_efx_update.cpp
// with the flow from the model to the widgets) and to the tests and the screen tour that reach
// its controls. The VOL strip's fader edits the selected control (the encoder target); the page
// fills its widgets from the parameter store through its param_changed slot.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

#include "app/model/chan.h"
#include "app/pages/mixing/chan_editor.h"
#include "app/pages/mixing/edit_efx.h"
#include "app/pages/mixing/editor_bank.h"
#include "app/pages/mixing/editor_groups.h"
#include "app/pages/mixing/editor_peq.h"
#include "app/ui/choice_group.h"
#include "app/widgets/button.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/fader.h"
#include "app/widgets/strip.h"
#include "app/widgets/tile.h"

constexpr int32_t EDIT_EFX_SEND_COUNT = 10;
constexpr int32_t EDIT_EFX_TYPE_COUNT = 16;
constexpr int32_t EDIT_EFX_BAND_COUNT = 4;
constexpr int32_t EDIT_EFX_GROUP_COUNT = 4;
constexpr int32_t EDIT_EFX_STRIP_COUNT = 8;
constexpr int32_t EDIT_EFX_KNOB_COUNT = 27;

// Pager views.
constexpr int32_t EDIT_EFX_VIEW_EFFECT = 0;
constexpr int32_t EDIT_EFX_VIEW_PEQ = 1;
constexpr int32_t EDIT_EFX_VIEW_BANK = 2;

constexpr int32_t EDIT_EFX_METER_MS = 100;

// The skeleton's channel type is always 2 (effect return); its index is 0 = FX1, 1 = FX2, 0 until
// the first message.
struct edit_efx_t : chan_editor_t {

    meter_widget_t *meter;

    QWidget *types_btn;       // "EFFECT\nTYPES"
    QWidget *peq_tile;

    tile_t *vol_tile;
    std::array<tile_t *, EDIT_EFX_SEND_COUNT> send_tiles; // AUX1-AUX8, LEFT, RIGHT

    tile_t *param1_tile;
    tile_t *param2_tile;

    std::array<button_t *, EDIT_EFX_TYPE_COUNT> type_btns; // type 1 first
    choice_group_ptr_t type_group;
    uint8_t loading_type; // set while the stored values of a chosen type are being loaded

    editor_peq_t peq;

    QWidget *bank_page;

    editor_groups_t groups;

    std::array<strip_t *, EDIT_EFX_STRIP_COUNT> strips;
    int32_t strip_count;
    QWidget *filler;

    editor_bank_t bank;

};

// Bank strip of a channel slot, -1 for none and for a slot out of range.
int8_t edit_efx_strip_pos(int32_t slot);

// The effect editor's part of the shared channel-editor steps.
extern const chan_editor_ops_t edit_efx_ops;

void edit_efx_create(QWidget *page, int32_t id);
void edit_efx_leave(QWidget *page);
int32_t edit_efx_message(QWidget *page, int32_t arg);
void edit_efx_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);
void edit_efx_chan_name_changed(QWidget *page, uint8_t slot, const char *name);

// Identifier of a code of the page's return.
uint16_t edit_efx_id(const edit_efx_t *rec, uint8_t code);
// Refills the fader bank with DIGI, FX1 and FX2 and re-notifies their level, on and solo words.
void edit_efx_fill_strips(edit_efx_t *rec);
void edit_efx_meter_timer_cb(edit_efx_t *rec);
void edit_efx_group_timer_cb(edit_efx_t *rec);
// The page object was deleted: forget its record.
void edit_efx_delete_cb(edit_efx_t *rec);

// Controls: what taps, long presses, knob and effect-type choices, graph drags, strip moves and
// encoder steps write to the parameter model.

// Attaches the choice groups and every handler to the built page (called once by create).
void edit_efx_ctrl_attach(edit_efx_t *rec);

// PARAM checked and FADER unchecked when param is true, the reverse otherwise.
void edit_efx_set_select(edit_efx_t *rec, bool param);
// No knob selected: the VOL fader edits the return's level through the built-in dB law.
void edit_efx_select_fader(edit_efx_t *rec);

void edit_efx_click_cb(QWidget *target, edit_efx_t *rec);
void edit_efx_knob_click_cb(QWidget *target, edit_efx_t *rec);
void edit_efx_knob_select_cb(choice_group_t *group, QWidget *obj);
void edit_efx_type_select_cb(choice_group_t *group, QWidget *obj);
void edit_efx_peq_drag_cb(eqgraph_widget_t *graph, eqgraph_section_t *section, void *user);
void edit_efx_vol_strip_cb(QWidget *strip, uint8_t part, void *user);
void edit_efx_strip_cb(QWidget *strip, uint8_t part, void *user);
void edit_efx_rename_done_cb(QWidget *obj, uint16_t id, uint8_t flags, void *user, const char *text);
void edit_efx_encoder(QWidget *page, uint16_t encoder, int16_t delta);
