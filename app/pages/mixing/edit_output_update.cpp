// edit_output update flow: the widgets filled from the parameter store (message,
// param_changed, name changes), the fader bank, the meter and the group refresh.
#include "app/pages/mixing/edit_output_internal.h"

#include <algorithm>
#include <array>

#include "app/model/group.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/meterbridge.h"
#include "app/protocol/link.h"
#include "app/ui/i18n.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/fader.h"
#include "app/widgets/meter.h"
#include "app/widgets/strip.h"
#include "app/widgets/tile.h"

namespace {

// Fader-bank strip of each channel slot, -1 for none.
std::array<int8_t, CHAN_SLOT_COUNT> edit_output_strip_map = [] {
    std::array<int8_t, CHAN_SLOT_COUNT> map{};
    // The braces above leave zeros, and 0 is a valid strip number, so without this fill each slot
    // would seem to sit on the first strip.
    map.fill(-1);
    return map;
}();

// The bus's own words.
void edit_output_own(edit_output_t *rec, uint16_t id, uint16_t value, uint8_t code)
{
    // The compressor is asked first, then the EQ, and a true answer means the word has been dealt
    // with. Only codes that both decline reach the switch.
    if (editor_comp_show(&rec->comp, id, value, code) || editor_peq_show(&rec->peq, rec, id, value, code))
        return;
    auto *vol = static_cast<strip_t *>(rec->vol_strip);
    // RIGHT takes its solo state from BUS_CODE_MONITOR_RIGHT, while LEFT and the AUX buses take it
    // from BUS_CODE_MONITOR_LEFT. The other word is ignored, or the two would overwrite each other
    // on the same strip.
    const bool right = rec->index == chan_main_right();
    switch (code) {
    case BUS_CODE_LEVEL:
        tile_set_value(rec->vol_tile, param_format(id));
        break;
    case BUS_CODE_PHASE:
        edit_output_set_phase_img(rec, value != 0);
        break;
    case BUS_CODE_ON:
        // The word says "on" and the strip shows "mute", so the sense is inverted: 0 lights the
        // mute.
        strip_set_mute(vol, value == 0);
        break;
    case BUS_CODE_DELAY:
        tile_set_value(rec->delay_tile, param_format(id));
        break;
    case BUS_CODE_MONITOR_LEFT:
        if (!right)
            strip_set_solo(vol, chan_level_is_active(value));
        break;
    case BUS_CODE_MONITOR_RIGHT:
        if (right)
            strip_set_solo(vol, chan_level_is_active(value));
        break;
    default:
        break;
    }
}

void edit_output_bank(edit_output_t *rec, uint16_t id, uint16_t value, uint8_t t, uint8_t i, uint8_t c)
{
    // Types outside this range have no place in the bank and are turned away before their slot is
    // worked out and used as an index.
    if (t < CHAN_TYPE_INPUT || t > CHAN_TYPE_BUS)
        return;
    const int8_t s = edit_output_strip_map[chan_slot_of(t, i)];
    if (s < 0)
        return;
    editor_bank_show(&rec->bank, rec->strips[static_cast<size_t>(s)], id, value, c);
}

} // namespace

int8_t edit_output_strip_pos(int32_t slot)
{
    // The range is tested while the number is still signed; a negative slot cast to size_t would
    // index far outside the map.
    if (slot < 0 || slot >= CHAN_SLOT_COUNT)
        return -1;
    return edit_output_strip_map[static_cast<size_t>(slot)];
}

void edit_output_strips_forget()
{
    // The map is shared file state and outlives the page's record, so it has to be cleared when
    // the strips go. After that edit_output_strip_pos answers -1 for any slot.
    edit_output_strip_map.fill(-1);
}

const chan_editor_ops_t edit_output_ops = {
    .shown_id = nullptr,
    .partner_param = nullptr,
    .bank_param =
        [](chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t t, uint8_t i, uint8_t c) {
            auto *rec = static_cast<edit_output_t *>(ed);
            // Words for hidden strips are skipped. Nothing is lost, because opening the bank calls
            // edit_output_fill_strips, which has the words told again.
            if (child_group_get_visible_index(rec->pager) == EDIT_OUTPUT_VIEW_BANK)
                edit_output_bank(rec, id, value, t, i, c);
        },
    .own_param = [](chan_editor_t *ed, uint16_t id, uint16_t value,
                    uint8_t code) { edit_output_own(static_cast<edit_output_t *>(ed), id, value, code); },
    .groups_changed =
        [](chan_editor_t *ed) {
            auto *rec = static_cast<edit_output_t *>(ed);
            // The group buttons are not redrawn here; the refresh is handed over as a callback
            // that reads the bus from the record when it runs.
            editor_groups_restart(&rec->groups, rec->obj, [rec] { edit_output_group_timer_cb(rec); });
        },
    .other_param = nullptr,
    .meter = [](chan_editor_t *ed) { edit_output_meter_timer_cb(static_cast<edit_output_t *>(ed)); },
};

int32_t edit_output_message(QWidget *page, int32_t arg)
{
    edit_output_t *rec = page_record_get<edit_output_t>(page);
    if (!rec)
        return 0;
    // The shared step comes first because the title, the bar and the words told below all depend
    // on the bus in rec->index.
    chan_editor_message(rec, arg);
    edit_output_fill_strips(rec);
    tile_set_title(rec->vol_tile, chan_name(CHAN_TYPE_BUS, static_cast<uint8_t>(rec->index)));

    const bool main = edit_output_is_main(rec);
    rec->line->setVisible(!main);
    rec->bottom_bar->setVisible(!main);
    // LEFT and RIGHT hide the bar below the views, so a bank left open from an AUX bus is replaced
    // by the EQ. The selection, switched off for the bank, is switched on again.
    if (main && child_group_get_visible_index(rec->pager) == EDIT_OUTPUT_VIEW_BANK) {
        child_group_select_index(rec->pager, EDIT_OUTPUT_VIEW_PEQ);
        edit_output_set_select(rec, true);
    }

    // The widgets are filled by telling the page each word again, the last code included, so
    // opening a bus and a later change take the same drawing path.
    for (int32_t c = BUS_CODE_LEVEL; c <= BUS_CODE_SHOWN_LAST; ++c)
        edit_output_notify(edit_output_id(rec, static_cast<uint8_t>(c)));
    // Four DCAs with four member words each make 16 words.
    for (uint8_t d = 0; d < EDIT_OUTPUT_GROUPS; ++d)
        for (uint8_t c = DCA_CODE_MEMBERS_FIRST; c < DCA_CODE_MEMBERS_FIRST + EDIT_OUTPUT_GROUPS; ++c)
            edit_output_notify(param_id(CHAN_TYPE_DCA, d, c));
    for (uint8_t g = 0; g < EDIT_OUTPUT_GROUPS; ++g)
        for (uint8_t c = MUTE_GROUP_CODE_SWITCH; c <= MUTE_GROUP_CODE_LAST; ++c)
            edit_output_notify(param_id(CHAN_TYPE_MUTE_GROUP, g, c));

    chan_editor_meter_start(rec, EDIT_OUTPUT_METER_MS);
    return 0;
}

void edit_output_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t)
{
    // The unnamed last argument is ignored: a change is drawn alike whether or not it came from
    // the mixer.
    if (edit_output_t *rec = page_record_get<edit_output_t>(page))
        chan_editor_param_changed(rec, id, value);
}

void edit_output_chan_name_changed(QWidget *page, uint8_t slot, const char *name)
{
    edit_output_t *rec = page_record_get<edit_output_t>(page);
    if (!rec)
        return;
    const bool empty = !name || !name[0];
    if (slot == edit_output_slot(rec))
        tile_set_title(rec->vol_tile,
                       empty ? chan_default_name(CHAN_TYPE_BUS, static_cast<uint8_t>(rec->index)) : name);
    // Each strip is offered the change together with the slot. The name is passed on as received,
    // so it may be null or empty here, unlike in the title above.
    for (strip_t *strip : rec->strips)
        editor_bank_name_changed(strip, slot, name);
}

void edit_output_fill_strips(edit_output_t *rec)
{
    // Old entries go first, so that no slot keeps pointing at a strip it no longer owns.
    edit_output_strip_map.fill(-1);
    rec->filler->hide();
    for (int32_t j = 0; j < rec->strip_count; ++j) {
        strip_t *strip = rec->strips[static_cast<size_t>(j)];
        strip->show();
        editor_bank_set_chan(strip, CHAN_TYPE_BUS, static_cast<uint8_t>(j));
        // Strip j shows bus j: strip 2 gets the bus with index 2, and that bus's slot maps back to
        // 2.
        edit_output_strip_map[chan_slot_of(CHAN_TYPE_BUS, static_cast<uint8_t>(j))] = static_cast<int8_t>(j);
        strip_set_name(strip, chan_name(CHAN_TYPE_BUS, static_cast<uint8_t>(j)));
    }
    // The words are told only after the mapping, as edit_output_bank finds the strip through the
    // map and drops a word whose slot still holds -1.
    for (int32_t j = 0; j < rec->strip_count; ++j)
        for (uint8_t c : {PARAM_CODE_LEVEL, PARAM_CODE_ON, PARAM_CODE_SOLO})
            edit_output_notify(param_id(CHAN_TYPE_BUS, static_cast<uint8_t>(j), c));
}

void edit_output_meter_timer_cb(edit_output_t *rec)
{
    // With no link, or no meter word for the bus, the meter is left as it stands.
    if (!app_link_alive)
        return;
    uint8_t half = 0;
    const uint16_t ref = chan_meter_ref(CHAN_TYPE_BUS, static_cast<uint8_t>(rec->index), &half);
    if (ref == PARAM_ID_NONE)
        return;
    const uint16_t word = param_get(ref);
    // One word carries two signed levels, and half picks the byte. For 0x2AF6 the high byte gives
    // 42 and the low byte, 0xF6, gives -10.
    auto level = static_cast<int8_t>(half ? word >> 8 : word & 0xFF);
    // For post-fader metering the bus's trimmed fader level is added, so the meter follows the
    // fader.
    if (app_meter_post_fader)
        level = chan_level_add_db(level, chan_level_trimmed(edit_output_id(rec, PARAM_CODE_LEVEL)));
    chan_editor_meter_fall(rec->meter, level);
}

void edit_output_group_timer_cb(edit_output_t *rec)
{
    editor_groups_show(&rec->groups, edit_output_slot(rec));
}
