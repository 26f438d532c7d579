// brief_channel: what the page shows follows the model: parameter and name changes of the
// shown strips, the MAIN panel and the DCA bank, and the overview strips' meters.
#include "app/pages/mixing/brief_channel.h"

#include <algorithm>

#include "app/model/group.h"
#include "app/model/group_words.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/meterbridge.h"
#include "app/protocol/link.h"
#include "app/ui/i18n.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/meter.h"
#include "app/widgets/sendbars.h"

namespace {

// A stereo-input send is fed by the right half when its routing reads 2.
constexpr uint8_t BC_ROUTE_RIGHT = 2;

// Meter values run in tenths of a segment (bc_meter_step multiplies the segment count by 10), so
// this fall is one whole segment per tick.
constexpr int32_t BC_METER_FALL = 10;

// What a parameter code of a shown overview strip changes.
enum bc_update_t : uint8_t {
    BC_UPD_PHANTOM,
    BC_UPD_GATE,
    BC_UPD_GAIN,
    BC_UPD_MUTE,
    BC_UPD_PAN,
    BC_UPD_LEVEL,
    BC_UPD_SEND,
    BC_UPD_SOLO,
    BC_UPD_COMP,
    BC_UPD_HPF_TYPE,
    BC_UPD_HPF_FREQ,
    BC_UPD_LPF_TYPE,
    BC_UPD_LPF_FREQ,
};

// A row covers an inclusive range, and a single code repeats itself as first and last. The lookup
// takes the first row that matches, so a new row must not overlap an older one: the later of the
// two would go unused for the shared codes.
struct bc_code_row_t {
    uint8_t first; // codes first..last
    uint8_t last;
    bc_update_t update;
};

// The codes of the three channel types do not overlap, so one table serves them all.
constexpr bc_code_row_t BC_CODE_TABLE[] = {
    {1, 1, BC_UPD_PHANTOM},       {2, 2, BC_UPD_GATE},         {8, 8, BC_UPD_GAIN},
    {10, 10, BC_UPD_MUTE},        {64, 64, BC_UPD_MUTE},       {172, 172, BC_UPD_MUTE},
    {11, 11, BC_UPD_PAN},         {12, 12, BC_UPD_LEVEL},      {62, 62, BC_UPD_LEVEL},
    {171, 171, BC_UPD_LEVEL},     {13, 22, BC_UPD_SEND},       {25, 26, BC_UPD_SEND},
    {173, 182, BC_UPD_SEND},      {23, 23, BC_UPD_SOLO},       {74, 74, BC_UPD_SOLO},
    {183, 183, BC_UPD_SOLO},      {29, 29, BC_UPD_COMP},       {68, 68, BC_UPD_COMP},
    {38, 38, BC_UPD_HPF_TYPE},    {79, 79, BC_UPD_HPF_TYPE},   {187, 187, BC_UPD_HPF_TYPE},
    {39, 39, BC_UPD_HPF_FREQ},    {80, 80, BC_UPD_HPF_FREQ},   {188, 188, BC_UPD_HPF_FREQ},
    {40, 40, BC_UPD_LPF_TYPE},    {81, 81, BC_UPD_LPF_TYPE},   {189, 189, BC_UPD_LPF_TYPE},
    {41, 41, BC_UPD_LPF_FREQ},    {82, 82, BC_UPD_LPF_FREQ},   {190, 190, BC_UPD_LPF_FREQ},
};

// The right input of a stereo pair: its sends and its main-right send show on the pair's strip.
bool bc_right_input_changed(uint8_t type, uint8_t index, uint8_t code, uint16_t id, uint16_t value,
                            const brief_channel_t *rec)
{
    // Testing index 0 first keeps index - 1 from wrapping round to 255. The pair is looked up
    // through the left neighbour: a change of input 5 asks whether input 4 has a partner. False
    // sends the change on to the normal handling.
    if (type != CHAN_TYPE_INPUT || index == 0 || !chan_has_partner(type, static_cast<uint8_t>(index - 1)))
        return false;
    const int8_t pos = brief_channel_strip_pos(chan_slot_of(type, static_cast<uint8_t>(index - 1)));
    // Still true when the pair has no visible strip: the change belongs to the right half and is
    // used up here, so the caller does not look for a strip of its own for it.
    if (pos < 0 || !rec->strip_recs[static_cast<size_t>(pos)].shown)
        return true;
    sendbars_t *bars = ovstrip_get_send_panel(rec->strips[static_cast<size_t>(pos)]);
    // The range test has to come first, since the offset from the first AUX code is a send number
    // only inside that range.
    const bool route = code >= INPUT_CODE_AUX1 && code <= INPUT_CODE_AUX8 &&
                       chan_st_route_get(index, static_cast<uint8_t>(code - INPUT_CODE_AUX1)) == BC_ROUTE_RIGHT;
    // A send routed from the left half is left alone, so the right input's word cannot overwrite
    // what the left one shows. The id handed on is the right input's own, not the pair's left one.
    if (route || code == INPUT_CODE_MAIN_RIGHT)
        sendbars_update(bars, id, value);
    return true;
}

// Works in two passes: the table handles switches, levels, sends and filters by code, then the
// parameter's kind picks out the EQ bands. The first pass does not return, so a code found in the
// table is still tested for an EQ kind.
void bc_strip_changed(ovstrip_t *strip, const brief_channel_strip_rec_t &s, uint8_t code, uint16_t id,
                      uint16_t value)
{
    const bc_code_row_t *row = std::find_if(std::begin(BC_CODE_TABLE), std::end(BC_CODE_TABLE),
                                            [code](const bc_code_row_t &r) { return code >= r.first && code <= r.last; });
    eqgraph_widget_t *eq = ovstrip_get_eq_graph(strip);
    if (row != std::end(BC_CODE_TABLE)) {
        switch (row->update) {
        case BC_UPD_PHANTOM: ovstrip_set_phantom(strip, value != 0); break;
        case BC_UPD_GATE: ovstrip_set_gate_lamp(strip, value != 0); break;
        case BC_UPD_GAIN: ovstrip_set_gain(strip, static_cast<float>(param_get_float(id))); break;
        // The stored word means "on", so the mute display is its inverse: 0 lights the mute.
        case BC_UPD_MUTE: ovstrip_set_mute(strip, value == 0); break;
        case BC_UPD_PAN: ovstrip_set_pan(strip, param_get_index(id)); break;
        case BC_UPD_LEVEL: ovstrip_set_level(strip, static_cast<float>(param_get_float(id))); break;
        case BC_UPD_SEND:
            // In a stereo pair the main-right send on the strip comes from the right input,
            // through bc_right_input_changed. The left input's own main-right word is skipped
            // here, or the two would overwrite each other.
            if (!(code == INPUT_CODE_MAIN_RIGHT && s.type == CHAN_TYPE_INPUT &&
                  chan_has_partner(CHAN_TYPE_INPUT, static_cast<uint8_t>(s.index))))
                sendbars_update(ovstrip_get_send_panel(strip), id, value);
            break;
        // The solo word is judged as a level by chan_level_is_active, not as a plain zero or
        // nonzero switch.
        case BC_UPD_SOLO: ovstrip_set_solo(strip, chan_level_is_active(value)); break;
        case BC_UPD_COMP: ovstrip_set_comp_lamp(strip, value != 0); break;
        case BC_UPD_HPF_TYPE: eqgraph_section_set_type(eqgraph_get_hpf(eq), value); break;
        case BC_UPD_HPF_FREQ: eqgraph_section_set_freq(eqgraph_get_hpf(eq), param_get_float(id)); break;
        case BC_UPD_LPF_TYPE: eqgraph_section_set_type(eqgraph_get_lpf(eq), value); break;
        case BC_UPD_LPF_FREQ: eqgraph_section_set_freq(eqgraph_get_lpf(eq), param_get_float(id)); break;
        }
    }
    // Leaves early for all but the three EQ kinds, so the band lookup below runs only for EQ words
    // and the final else can only mean Q.
    const uint8_t kind = param_kind(id);
    if (kind != VALUE_KIND_EQ_FREQ && kind != VALUE_KIND_EQ_GAIN && kind != VALUE_KIND_EQ_Q)
        return;
    eqgraph_section_t *band =
        eqgraph_get_band(eq, param_eq_band(static_cast<uint8_t>(s.type), static_cast<uint8_t>(s.index), code));
    // A code can have an EQ kind and still map to no band of the graph; then there is nothing to
    // draw.
    if (!band)
        return;
    if (kind == VALUE_KIND_EQ_FREQ)
        eqgraph_section_set_freq(band, param_get_float(id));
    else if (kind == VALUE_KIND_EQ_GAIN)
        eqgraph_section_set_gain(band, param_get_float(id));
    else
        eqgraph_section_set_q(band, param_get_float(id));
}

void bc_main_changed(brief_channel_t *rec, uint8_t index, uint8_t code, uint16_t id, uint16_t value)
{
    // Anything other than the left bus counts as side 1, so the caller must pass only the two main
    // buses, as brief_channel_param_changed does.
    const int32_t side = index == chan_main_left() ? 0 : 1;
    brief_channel_main_side_t &s = rec->sides[static_cast<size_t>(side)];
    if (code == BUS_CODE_LEVEL) {
        // Fader and text are both read from the store by id, not from value, so the store must
        // already hold the new level when this runs.
        fader_set_value(s.fader, static_cast<float>(param_get_float(id)));
        s.level->setText(QString::fromUtf8(param_format(id)));
    } else if (code == BUS_CODE_ON) {
        // Inverted like the strips: an "on" word of 0 checks the mute button.
        s.mute->setChecked(value == 0);
    } else if ((code == BUS_CODE_MONITOR_LEFT && side == 0) || (code == BUS_CODE_MONITOR_RIGHT && side == 1)) {
        // Each side follows its own monitor word; the left word arriving for the right side, or
        // the reverse, changes nothing.
        s.solo->setChecked(chan_level_is_active(value));
    }
}

void bc_dca_changed(brief_channel_t *rec, uint8_t index, uint8_t code, uint16_t id, uint16_t value)
{
    // The index comes straight out of the parameter id, so it is checked before it reaches the
    // strip array.
    if (index >= BC_DCA_COUNT)
        return;
    strip_t *strip = rec->dca_strips[index];
    if (code == DCA_CODE_LEVEL) {
        strip_set_value(strip, static_cast<float>(param_get_float(id)));
    } else if (code == DCA_CODE_ON) {
        // State and caption come from the same test, so they change together; keep both when
        // editing either.
        strip_set_off(strip, value != 0);
        button_set_text(strip_get_off_btn(strip), i18n_get_text(value != 0 ? "ON" : "OFF"));
    }
}

// A meter: jumps up at once, falls by at most 10 per tick.
void bc_meter_step(meter_widget_t *meter, int8_t level)
{
    // Takes the larger of the new level and the old value less one fall. From 80 with a new level
    // of 5 segments: max(50, 70) gives 70, then 60, then 50, where it rests. From 30 with 8
    // segments it goes to 80 at once.
    meter_set_value(meter, std::max(chan_meter_segments(level) * 10, meter_get_value(meter) - BC_METER_FALL));
}

} // namespace

// Splits the id into type, index and code and offers the change to each part of the page in turn.
// Only the right half of a stereo pair ends the walk early; the other tests are independent,
// because one word may show in several places.
void brief_channel_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t)
{
    brief_channel_t *rec = brief_channel_rec_of(page);
    if (!rec)
        return;
    const uint8_t type = param_chan_type(id);
    const uint8_t index = param_chan_index(id);
    const uint8_t code = param_code(id);

    if (bc_right_input_changed(type, index, code, id, value, rec))
        return;
    if (type == CHAN_TYPE_INPUT || type == CHAN_TYPE_FX || type == CHAN_TYPE_BUS) {
        const int8_t pos = brief_channel_strip_pos(chan_slot_of(type, index));
        if (pos >= 0 && rec->strip_recs[static_cast<size_t>(pos)].shown)
            bc_strip_changed(rec->strips[static_cast<size_t>(pos)], rec->strip_recs[static_cast<size_t>(pos)], code,
                             id, value);
    }
    // Not an else of the strip branch: a main bus word also has to reach the MAIN panel, whether
    // or not a strip shows that bus.
    if (type == CHAN_TYPE_BUS && (index == chan_main_left() || index == chan_main_right()))
        bc_main_changed(rec, index, code, id, value);
    if (type == CHAN_TYPE_DCA)
        bc_dca_changed(rec, index, code, id, value);
    // The button reads the link state of the main pair back from the model rather than using
    // value.
    if (id == CHAN_BUS_LINK_ID)
        rec->link_btn->setChecked(chan_bus_link_get(chan_main_left()) != 0);
    if (id == CHAN_INPUT_LINK_ID) {
        // A changed input link can alter what the focused strip stands for, so the current
        // selection is focused again. With nothing selected there is nothing to redo.
        QWidget *selected = choice_group_get_selected(rec->focus_group.get());
        if (selected)
            brief_channel_focus_strip(rec->focus_group.get(), selected);
    }
}

void brief_channel_chan_name_changed(QWidget *page, uint8_t slot, const char *name)
{
    brief_channel_t *rec = brief_channel_rec_of(page);
    if (!rec)
        return;
    for (int32_t i = 0; i < BC_STRIP_COUNT; ++i) {
        const brief_channel_strip_rec_t &s = rec->strip_recs[static_cast<size_t>(i)];
        // Unused records are skipped before their slot is worked out, since a hidden or empty one
        // has no valid channel to compare.
        if (!s.shown || s.type == 0 || brief_channel_strip_slot(s) != slot)
            continue;
        // A null or empty name means the channel has none of its own, so the default for its type
        // and index is shown.
        const bool empty = !name || !*name;
        ovstrip_set_name(rec->strips[static_cast<size_t>(i)],
                         empty ? chan_default_name(static_cast<uint8_t>(s.type), static_cast<uint8_t>(s.index)) : name);
        // Stops at the first match, which relies on a channel being shown on at most one strip.
        return;
    }
}

void brief_channel_meter_timer_cb(brief_channel_t *rec)
{
    // Without a link the meters keep their last values; they do not fall to zero.
    if (!app_link_alive)
        return;
    for (int32_t i = 0; i < BC_STRIP_COUNT; ++i) {
        ovstrip_t *strip = rec->strips[static_cast<size_t>(i)];
        const brief_channel_strip_rec_t &s = rec->strip_recs[static_cast<size_t>(i)];
        if (strip->isHidden())
            continue;
        const auto type = static_cast<uint8_t>(s.type);
        const auto index = static_cast<uint8_t>(s.index);
        uint8_t half = 0;
        // The result is the id of a word that packs two meter bytes, and half says which byte is
        // this channel's. 0xFFFF means the channel has no meter.
        const uint16_t id = chan_meter_ref(type, index, &half);
        if (id == 0xFFFF)
            continue;
        const uint16_t word = param_get(id);
        // The cast to int8_t restores the sign. With word 0xF6EC, half 0 takes 0xEC, which is -20,
        // and half 1 takes 0xF6, which is -10.
        int8_t level = static_cast<int8_t>(half ? word >> 8 : word & 0xFF);
        // For a bus in post-fader mode the fader level is added to the metered level before it is
        // drawn.
        if (type == CHAN_TYPE_BUS && app_meter_post_fader)
            level = chan_level_add_db(level, param_get(param_id(CHAN_TYPE_BUS, index, PARAM_CODE_LEVEL)));
        bc_meter_step(ovstrip_get_left_meter(strip), level);
        // The right half of a pair is in the high byte of the same word, so no second read is
        // needed.
        if (chan_has_partner(type, index))
            bc_meter_step(ovstrip_get_right_meter(strip), static_cast<int8_t>(word >> 8));
    }
}
