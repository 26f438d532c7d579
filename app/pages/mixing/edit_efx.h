// edit_efx: the editor of one effect return (FX1 or FX2). The left column holds the return's
// meter, the EFFECT TYPES button and a small PEQ picture; the centre pages between the effect
// view (sixteen effect types and the two effect parameters), the PEQ view (filters and four
// bands) and a fader bank of DIGI, FX1 and FX2, above the DCA and mute-group buttons and the
// PARAM/FADER switch; the right column holds the VOL strip, whose fader edits the selected
// control, and the ten send tiles. The page fills its widgets from the parameter store through
// its param_changed slot; edit_efx_ctrl.h holds what touching the controls does.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

#include "app/model/chan.h"
#include "app/pages/mixing/chan_editor.h"
#include "app/pages/mixing/editor_bank.h"
#include "app/pages/mixing/editor_groups.h"
#include "app/pages/mixing/editor_peq.h"
#include "app/ui/choice_group.h"
#include "app/ui/page.h"
#include "app/widgets/button.h"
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

extern const page_desc_t edit_efx_page_desc;
// The effect editor's part of the shared channel-editor steps.
extern const chan_editor_ops_t edit_efx_ops;

void edit_efx_create(QWidget *page, int32_t id);
void edit_efx_leave(QWidget *page);
int32_t edit_efx_message(QWidget *page, int32_t arg);
void edit_efx_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);
void edit_efx_chan_name_changed(QWidget *page, uint8_t slot, const char *name);

// The effect return the editor shows; 0 when the page was never built.
int32_t edit_efx_get_channel();

// Identifier of a code of the page's return.
uint16_t edit_efx_id(const edit_efx_t *rec, uint8_t code);
// Refills the fader bank with DIGI, FX1 and FX2 and re-notifies their level, on and solo words.
void edit_efx_fill_strips(edit_efx_t *rec);
void edit_efx_meter_timer_cb(edit_efx_t *rec);
void edit_efx_group_timer_cb(edit_efx_t *rec);
// The page object was deleted: forget its record.
void edit_efx_delete_cb(edit_efx_t *rec);
