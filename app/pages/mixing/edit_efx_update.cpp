// edit_efx update flow: the widgets filled from the parameter store (message, param_changed,
// name changes), the fader bank of DIGI, FX1 and FX2, the meter and the group refresh.
#include <algorithm>
#include <array>

#include "app/app.h"
#include "app/model/group.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/edit_efx_internal.h"
#include "app/protocol/link.h"
#include "app/ui/i18n.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/meter.h"
#include "app/widgets/tile.h"

namespace {

// Bank strip of each channel slot, -1 for none.
std::array<int8_t, CHAN_SLOT_COUNT> edit_efx_strip_map = [] {
    // Strip 0 is a real strip, so a zero-filled map would point each slot at it; -1 marks every
    // slot as having no strip until edit_efx_fill_strips runs.
    std::array<int8_t, CHAN_SLOT_COUNT> map{};
    map.fill(-1);
    return map;
}();

constexpr uint8_t EDIT_EFX_DIGI_INDEX = 24;
// The table below must have this many entries, and rec->strip_count may not be smaller, because
// edit_efx_fill_strips indexes rec->strips up to this count.
constexpr int32_t EDIT_EFX_BANK_SHOWN = 3;

// The channels of the fader bank, in strip order.
constexpr std::array<chan_ref_t, EDIT_EFX_BANK_SHOWN> EDIT_EFX_BANK_CHANS = {{
    {CHAN_TYPE_INPUT, EDIT_EFX_DIGI_INDEX},
    {CHAN_TYPE_FX, 0},
    {CHAN_TYPE_FX, 1},
}};

void edit_efx_set_send_tile(tile_t *tile, uint16_t id, uint16_t value)
{
    // The text is formatted from the id alone; the raw word passed in only decides whether the
    // badge shows.
    tile_set_value(tile, param_format(id));
    tile_set_badge_hidden(tile, !chan_level_tap(value));
}

void edit_efx_show_fx_type(edit_efx_t *rec, uint16_t value)
{
    // The second return numbers its types from 17, so they are moved down onto the same buttons:
    // value 18 gives b = 2 and selects type_btns[1].
    int32_t b = value;
    if (rec->index == 1 && value >= 17)
        b -= 16;
    // A type outside the buttons selects nothing, so the earlier selection stays.
    if (b >= 1 && b <= EDIT_EFX_TYPE_COUNT)
        choice_group_select(rec->type_group.get(), rec->type_btns[static_cast<size_t>(b - 1)]);
    // The labels take the unshifted value, since the type number differs between the two returns.
    tile_set_title(rec->param1_tile, value_fx_param1_label(value));
    tile_set_title(rec->param2_tile, value_fx_param2_label(value));
    // A new type brings its own parameters, so PARAM1 to PARAM4 are requested again, except while
    // loading_type is set.
    if (!rec->loading_type)
        param_request_range(edit_efx_id(rec, FX_CODE_PARAM1), edit_efx_id(rec, FX_CODE_PARAM4));
}

// The own return's words that the PEQ view does not take.
void edit_efx_show_own(edit_efx_t *rec, uint16_t id, uint16_t value, uint8_t code)
{
    // The send codes are contiguous, so the distance from FX_CODE_SEND_FIRST is the tile index:
    // the first code fills send_tiles[0].
    if (code >= FX_CODE_SEND_FIRST && code < FX_CODE_SEND_FIRST + EDIT_EFX_SEND_COUNT) {
        edit_efx_set_send_tile(rec->send_tiles[code - FX_CODE_SEND_FIRST], id, value);
        return;
    }
    switch (code) {
    case FX_CODE_LEVEL: tile_set_value(rec->vol_tile, param_format(id)); break;
    // The word says "on" while the button shows mute, so the sense is turned round: 0 lights mute.
    case FX_CODE_ON: strip_set_mute(rec->vol_strip, value == 0); break;
    case FX_CODE_SOLO: strip_set_solo(rec->vol_strip, chan_level_is_active(value)); break;
    case FX_CODE_TYPE: edit_efx_show_fx_type(rec, value); break;
    case FX_CODE_PARAM1: tile_set_value(rec->param1_tile, param_format(id)); break;
    case FX_CODE_PARAM2: tile_set_value(rec->param2_tile, param_format(id)); break;
    default: break;
    }
}

// Fader bank: level, on and solo words of the channels that have a strip.
void edit_efx_show_bank(edit_efx_t *rec, uint16_t id, uint16_t value, uint8_t t, uint8_t i, uint8_t c)
{
    // Types outside this range are dropped before a slot is worked out, because the slot indexes
    // the strip map directly.
    if (t < CHAN_TYPE_INPUT || t > CHAN_TYPE_BUS)
        return;
    const int8_t s = edit_efx_strip_map[chan_slot_of(t, i)];
    if (s < 0)
        return;
    editor_bank_show(&rec->bank, rec->strips[static_cast<size_t>(s)], id, value, c);
}

void edit_efx_notify_chan(uint8_t chan_type, uint8_t index, uint8_t first, uint8_t last)
{
    // The counter is wider than the bounds: a uint8_t would wrap from 255 to 0 and never end the
    // loop if last were 255.
    for (int32_t c = first; c <= last; ++c)
        page_notify_param(param_id(chan_type, index, static_cast<uint8_t>(c)));
}

} // namespace

int8_t edit_efx_strip_pos(int32_t slot)
{
    // Any slot number may be asked for; one outside the map gets the same -1 as a channel without
    // a strip.
    if (slot < 0 || slot >= static_cast<int32_t>(edit_efx_strip_map.size()))
        return -1;
    return edit_efx_strip_map[static_cast<size_t>(slot)];
}

const chan_editor_ops_t edit_efx_ops = {
    .shown_id = nullptr,
    .partner_param = nullptr,
    .bank_param =
        [](chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t t, uint8_t i, uint8_t c) {
            auto *rec = static_cast<edit_efx_t *>(ed);
            // Bank words are drawn only while the bank view is visible; those that arrive under
            // another view leave the strips as they are.
            if (child_group_get_visible_index(rec->pager) == EDIT_EFX_VIEW_BANK)
                edit_efx_show_bank(rec, id, value, t, i, c);
        },
    .own_param =
        [](chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t code) {
            auto *rec = static_cast<edit_efx_t *>(ed);
            // The PEQ view is offered the word first, and only a word it does not take goes on to
            // the tiles and the volume strip.
            if (!editor_peq_show(&rec->peq, rec, id, value, code))
                edit_efx_show_own(rec, id, value, code);
        },
    .groups_changed =
        [](chan_editor_t *ed) {
            auto *rec = static_cast<edit_efx_t *>(ed);
            // The callback holds the bare record pointer, so it may only run while the record is
            // alive.
            editor_groups_restart(&rec->groups, rec->obj, [rec] { edit_efx_group_timer_cb(rec); });
        },
    .other_param = nullptr,
    .meter = [](chan_editor_t *ed) { edit_efx_meter_timer_cb(static_cast<edit_efx_t *>(ed)); },
};


int32_t edit_efx_message(QWidget *page, int32_t arg)
{
    edit_efx_t *rec = page_record_get<edit_efx_t>(page);
    if (!rec)
        return 0;
    // The shared editor handles the message before anything here reads rec->index, on which the
    // type names, the titles and the notified ids depend.
    chan_editor_message(rec, arg);
    edit_efx_fill_strips(rec);

    for (int32_t i = 0; i < EDIT_EFX_TYPE_COUNT; ++i) {
        // The second return's types follow those of the first: for i = 0 the type is 1 or
        // EDIT_EFX_TYPE_COUNT + 1, yet both buttons are numbered "1.".
        const int32_t type = i + 1 + (rec->index == 0 ? 0 : EDIT_EFX_TYPE_COUNT);
        button_set_text_fmt(rec->type_btns[static_cast<size_t>(i)], "%d. %s", i + 1,
                            value_format(VALUE_KIND_FX_TYPE, static_cast<uint16_t>(type)));
    }

    tile_set_title(rec->vol_tile, chan_name(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index)));
    for (int32_t i = 0; i < 8; ++i)
        tile_set_title(rec->send_tiles[static_cast<size_t>(i)], chan_name(CHAN_TYPE_BUS, static_cast<uint8_t>(i)));
    // Tiles 8 and 9 belong to the main pair, whose bus index comes from chan_main_left() and need
    // not follow the eight buses above.
    tile_set_title(rec->send_tiles[8], chan_name(CHAN_TYPE_BUS, chan_main_left()));
    tile_set_title(rec->send_tiles[9], chan_name(CHAN_TYPE_BUS, static_cast<uint8_t>(chan_main_left() + 1)));

    // Levels and switches are not set here; their codes go through page_notify_param, once the
    // strips have their channels.
    edit_efx_notify_chan(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index), FX_CODE_LEVEL,
                         FX_CODE_SELECT);
    for (uint8_t d = 0; d < EDIT_EFX_GROUP_COUNT; ++d)
        edit_efx_notify_chan(CHAN_TYPE_DCA, d, DCA_CODE_MEMBERS_FIRST, DCA_CODE_MEMBERS_LAST);
    for (uint8_t g = 0; g < EDIT_EFX_GROUP_COUNT; ++g)
        edit_efx_notify_chan(CHAN_TYPE_MUTE_GROUP, g, MUTE_GROUP_CODE_SWITCH, MUTE_GROUP_CODE_LAST);

    chan_editor_meter_start(rec, EDIT_EFX_METER_MS);
    return 0;
}

void edit_efx_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t)
{
    if (edit_efx_t *rec = page_record_get<edit_efx_t>(page))
        chan_editor_param_changed(rec, id, value);
}

void edit_efx_chan_name_changed(QWidget *page, uint8_t slot, const char *name)
{
    edit_efx_t *rec = page_record_get<edit_efx_t>(page);
    if (!rec)
        return;
    // A null name and an empty one both mean that the built-in name is shown.
    const bool empty = !name || !*name;
    // The given name, or the built-in name of the channel being labelled.
    auto label = [&](uint8_t chan_type, uint8_t index) { return empty ? chan_default_name(chan_type, index) : name; };

    if (slot == chan_slot_of(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index)))
        tile_set_title(rec->vol_tile, label(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index)));
    for (uint8_t b = 0; b < 8; ++b) {
        if (slot == chan_slot_of(CHAN_TYPE_BUS, b))
            tile_set_title(rec->send_tiles[b], label(CHAN_TYPE_BUS, b));
    }
    for (uint8_t k = 0; k < 2; ++k) {
        const uint8_t bus = static_cast<uint8_t>(chan_main_left() + k);
        if (slot == chan_slot_of(CHAN_TYPE_BUS, bus))
            tile_set_title(rec->send_tiles[static_cast<size_t>(8 + k)], label(CHAN_TYPE_BUS, bus));
    }
    // The strips get the name as it came, null or empty included, not the label chosen above.
    for (int32_t s = 0; s < rec->strip_count; ++s)
        editor_bank_name_changed(rec->strips[static_cast<size_t>(s)], slot, name);
}

void edit_efx_fill_strips(edit_efx_t *rec)
{
    // The old mapping goes first, so that no channel keeps pointing at a strip that is reassigned
    // below.
    edit_efx_strip_map.fill(-1);
    rec->filler->hide();
    for (int32_t s = 0; s < rec->strip_count; ++s) {
        rec->strips[static_cast<size_t>(s)]->hide();
        editor_bank_set_chan(rec->strips[static_cast<size_t>(s)], 0, 0);
    }
    for (int32_t s = 0; s < EDIT_EFX_BANK_SHOWN; ++s) {
        const chan_ref_t &ch = EDIT_EFX_BANK_CHANS[static_cast<size_t>(s)];
        strip_t *strip = rec->strips[static_cast<size_t>(s)];
        strip->show();
        editor_bank_set_chan(strip, ch.chan_type, ch.index);
        // The map must be filled before the notifications at the end, since edit_efx_show_bank
        // drops words of channels without an entry.
        edit_efx_strip_map[chan_slot_of(ch.chan_type, ch.index)] = static_cast<int8_t>(s);
        strip_set_name(strip, ch.chan_type == CHAN_TYPE_INPUT ? i18n_get_text("DIGI") : chan_name(ch.chan_type, ch.index));
    }
    rec->filler->show();
    // The filler gets the weight of the strips left hidden: with strip_count 8 it grows by 5, so
    // the three shown do not spread over the whole row.
    ui_set_grow(rec->filler, static_cast<uint8_t>(rec->strip_count - EDIT_EFX_BANK_SHOWN));
    for (const chan_ref_t &ch : EDIT_EFX_BANK_CHANS)
        edit_efx_notify_chan(ch.chan_type, ch.index, PARAM_CODE_LEVEL, PARAM_CODE_SOLO);
}

void edit_efx_meter_timer_cb(edit_efx_t *rec)
{
    // Without a link the meter is left as it stands.
    if (!app_link_alive)
        return;
    uint8_t half = 0;
    const uint16_t word = param_get(chan_meter_ref(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index), &half));
    // One word carries two signed levels, and half picks the byte: 0xC4E2 gives -30 from the low
    // byte and -60 from the high one.
    const auto level = static_cast<int8_t>(half ? word >> 8 : word & 0xFF);
    chan_editor_meter_fall(rec->meter, level);
}

void edit_efx_group_timer_cb(edit_efx_t *rec)
{
    editor_groups_show(&rec->groups, chan_slot_of(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index)));
}
