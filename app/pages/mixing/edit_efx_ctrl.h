// The input side of the effect-return editor: what taps, long presses, knob and effect-type
// choices, graph drags, strip moves and encoder steps write to the parameter model. Writes
// go through param_set; the page then redraws from the model through its param_changed slot.
#pragma once

#include <QWidget>

#include <cstdint>

#include "app/pages/mixing/edit_efx.h"
#include "app/ui/choice_group.h"
#include "app/widgets/eq_graph.h"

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
