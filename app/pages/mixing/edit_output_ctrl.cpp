// edit_output controls: the knob group and the VOL fader's target, the handlers of the bus
// editor's buttons, strips, EQ drag and compressor graph, the encoder and the panel keys.
#include "app/pages/mixing/edit_output_internal.h"

#include <algorithm>
#include <string>

#include "app/model/names.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/chan_copy.h"
#include "app/pages/mixing/edit_cont.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/dyn_graph.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/fader.h"
#include "app/widgets/strip.h"
#include "app/widgets/tile.h"

namespace {

// A row pairs a code of the shown bus with the fader mode used to edit it. It holds no channel,
// because edit_output_id adds the bus when a control is selected, so one table serves whichever
// bus the page shows.
struct edit_output_knob_t {
    uint8_t code;
    chan_editor_fader_t mode;
};

// Targets of the knob group's controls, in the group's order.
constexpr std::array<edit_output_knob_t, EDIT_OUTPUT_KNOB_COUNT> EDIT_OUTPUT_KNOBS = [] {
    std::array<edit_output_knob_t, EDIT_OUTPUT_KNOB_COUNT> k{};
    k[0] = {BUS_CODE_LEVEL, CHAN_EDITOR_FADER_LEVEL};
    k[1] = {BUS_CODE_DELAY, CHAN_EDITOR_FADER_DELAY};
    k[2] = {BUS_CODE_LOW_CUT_FREQ, CHAN_EDITOR_FADER_TABLE};
    k[3] = {BUS_CODE_HIGH_CUT_FREQ, CHAN_EDITOR_FADER_TABLE};
    for (int32_t b = 0; b < EDIT_OUTPUT_BANDS; ++b) {
        // Each band takes four consecutive codes, of which offsets 1, 0 and 2 become knobs, in
        // that order. For the second band (b = 1) slots 7, 8 and 9 get BUS_CODE_BAND1_FREQ + 5, +
        // 4 and + 6. Seven bands fill slots 4 to 24, so the compressor starts at 25.
        const auto freq = static_cast<uint8_t>(BUS_CODE_BAND1_FREQ + 4 * b);
        k[static_cast<size_t>(4 + 3 * b)] = {static_cast<uint8_t>(freq + 1), CHAN_EDITOR_FADER_TABLE};
        k[static_cast<size_t>(5 + 3 * b)] = {freq, CHAN_EDITOR_FADER_TABLE};
        k[static_cast<size_t>(6 + 3 * b)] = {static_cast<uint8_t>(freq + 2), CHAN_EDITOR_FADER_TABLE};
    }
    k[25] = {BUS_CODE_COMP_GAIN, CHAN_EDITOR_FADER_RANGE};
    k[26] = {BUS_CODE_COMP_THRESHOLD, CHAN_EDITOR_FADER_TABLE};
    k[27] = {BUS_CODE_COMP_RATIO, CHAN_EDITOR_FADER_TABLE};
    k[28] = {BUS_CODE_COMP_ATTACK, CHAN_EDITOR_FADER_RANGE};
    k[29] = {BUS_CODE_COMP_RELEASE, CHAN_EDITOR_FADER_RANGE};
    return k;
}();

// The knob group's controls in the group's order.
std::array<QWidget *, EDIT_OUTPUT_KNOB_COUNT> edit_output_knob_controls(const edit_output_t *rec)
{
    // Widgets and targets are matched by position alone: slot n here must be the control for slot
    // n of EDIT_OUTPUT_KNOBS. A control moved in one list and not in the other would edit the
    // wrong parameter.
    std::array<QWidget *, EDIT_OUTPUT_KNOB_COUNT> k{};
    k[0] = rec->vol_tile;
    k[1] = rec->delay_tile;
    k[2] = rec->peq.lc_freq;
    k[3] = rec->peq.hc_freq;
    // The band buttons have to arrive band by band, three to a band, to line up with slots 4 to 24
    // of the target table.
    std::copy(rec->peq.band_btns.begin(), rec->peq.band_btns.end(), k.begin() + 4);
    k[25] = rec->comp.gain;
    k[26] = rec->comp.threshold;
    k[27] = rec->comp.ratio;
    k[28] = rec->comp.attack;
    k[29] = rec->comp.release;
    return k;
}

// Serves the EQ and compressor views, where the selection is shown. The fader bank needs it off
// and its strips filled, so the click handler opens that view with its own steps.
void edit_output_show_view(edit_output_t *rec, int32_t view)
{
    child_group_select_index(rec->pager, static_cast<uint32_t>(view));
    chan_editor_reset_target(rec);
    edit_output_set_select(rec, true);
}

} // namespace

void edit_output_attach(edit_output_t *rec)
{
    const std::array<QWidget *, EDIT_OUTPUT_KNOB_COUNT> knobs = edit_output_knob_controls(rec);
    rec->knob_group.reset(choice_group_create(knobs.data(), EDIT_OUTPUT_KNOB_COUNT));
    // The select callback gets only the group and finds the record through this user data, so the
    // pointer is set before the callback.
    choice_group_set_user_data(rec->knob_group.get(), rec);
    choice_group_set_cb(rec->knob_group.get(), edit_output_knob_select_cb);

    QWidget *clicks[] = {rec->phase_tile, rec->peq_tile, rec->comp_tile, rec->param_btn,
                         rec->fader_btn,  rec->copy_btn, rec->paste_btn, rec->comp.on};
    auto attach = [rec](QWidget *w) {
        // The cast is unchecked, so only widgets built on widget_base_t may go through here. The
        // widget is also the connection's context object, which ends the connection with it; rec
        // is a plain pointer and has to stay valid as long as the widget can be clicked.
        auto *base = static_cast<widget_base_t *>(w);
        QObject::connect(base, &widget_base_t::short_clicked, base, [rec, w] { edit_output_click_cb(w, rec); });
    };
    for (QWidget *w : clicks)
        attach(w);
    for (QWidget *w : editor_peq_taps(&rec->peq))
        attach(w);
    for (QWidget *w : rec->groups.dca_btns)
        attach(w);
    for (QWidget *w : rec->groups.mute_btns)
        attach(w);
    auto *vol = static_cast<widget_base_t *>(rec->vol_tile);
    // The VOL tile is also the first knob of the group, so a long press renames the bus while
    // selecting the tile makes LEVEL the target.
    QObject::connect(vol, &widget_base_t::long_pressed, vol, [rec] { edit_output_rename_cb(rec); });
    eqgraph_set_callback(rec->peq.graph, edit_output_peq_drag_cb, rec);
    dyngraph_base_t *comp = rec->comp.graph;
    QObject::connect(comp, &dyngraph_base_t::value_changed, comp, [rec] { edit_output_comp_cb(rec); });
}

void edit_output_set_select(edit_output_t *rec, bool on)
{
    chan_editor_set_select(rec, on);
}

// All short clicks attached above end here and are told apart by comparing widget pointers. The
// page's own buttons are tested first; the EQ and then the compressor may claim the target, and
// only what both refuse goes to the DCA and mute group buttons.
void edit_output_click_cb(QWidget *target, edit_output_t *rec)
{
    if (target == rec->phase_tile) {
        edit_output_toggle(edit_output_id(rec, BUS_CODE_PHASE));
    } else if (target == rec->peq_tile || target == rec->param_btn) {
        edit_output_show_view(rec, EDIT_OUTPUT_VIEW_PEQ);
    } else if (target == rec->comp_tile) {
        edit_output_show_view(rec, EDIT_OUTPUT_VIEW_COMP);
    } else if (target == rec->fader_btn) {
        // The pager has to show the bank before the strips are filled: bank words are dropped
        // while another view is visible, so filling first would leave levels and switches undrawn.
        child_group_select_index(rec->pager, EDIT_OUTPUT_VIEW_BANK);
        chan_editor_reset_target(rec);
        edit_output_set_select(rec, false);
        edit_output_fill_strips(rec);
    } else if (target == rec->copy_btn) {
        copy_editor_copy(rec->type, rec->index);
    } else if (target == rec->paste_btn) {
        copy_editor_paste(rec->type, rec->index);
    } else if (!editor_peq_click(&rec->peq, rec, target) && !editor_comp_click(&rec->comp, rec, target)) {
        editor_groups_click(&rec->groups, target, edit_output_slot(rec), -1);
    }
}

void edit_output_rename_cb(edit_output_t *rec)
{
    QLabel *title = tile_get_title(rec->vol_tile);
    const QByteArray text = title->text().toUtf8();
    // Empty text is let through on purpose, since edit_output_rename_done_cb turns it into the
    // default name. The record travels as the user pointer.
    textentry_open(edit_output_rename_done_cb, nullptr, title, 0xFFFF,
                   TEXTENTRY_FLAG_TAP_COMMITS | TEXTENTRY_FLAG_ALLOW_EMPTY, rec, text.constData());
}

void edit_output_rename_done_cb(QWidget *, uint16_t, uint8_t, void *user, const char *text)
{
    auto *rec = static_cast<edit_output_t *>(user);
    const auto index = static_cast<uint8_t>(rec->index);
    // Null or empty text gives the bus its default name, and that name is then stored like a typed
    // one. The bus is the one shown when this callback runs, because the index is read from the
    // record here.
    const std::string name = text && text[0] ? text : chan_default_name(CHAN_TYPE_BUS, index);
    names_chan_set(edit_output_slot(rec), name.c_str());
    tile_set_title(rec->vol_tile, name.c_str());
    edit_cont_refresh_title();
    // The strips are refreshed whichever view is visible, since the renamed bus may be among those
    // in the bank.
    for (strip_t *strip : rec->strips)
        editor_bank_show_name(strip);
}

void edit_output_knob_select_cb(choice_group_t *group, QWidget *selected)
{
    auto *rec = static_cast<edit_output_t *>(choice_group_get_user_data(group));
    // Clearing the target first lets the end of the function see whether a knob really set one.
    rec->enc_target = PARAM_ID_NONE;
    const std::array<QWidget *, EDIT_OUTPUT_KNOB_COUNT> knobs = edit_output_knob_controls(rec);
    const auto it = std::find(knobs.begin(), knobs.end(), selected);
    if (it != knobs.end()) {
        // The position found picks the target: the delay tile is at 1 and gives BUS_CODE_DELAY
        // with the delay mode, the first button of the second band is at 7 and gives
        // BUS_CODE_BAND1_FREQ + 5 with the table mode.
        const edit_output_knob_t &knob = EDIT_OUTPUT_KNOBS[static_cast<size_t>(it - knobs.begin())];
        chan_editor_apply_knob(rec, edit_output_id(rec, knob.code), knob.mode);
    }
    // LEVEL is the fallback, both for a selection that is not in the list and for a knob that left
    // the target unset, so the VOL fader and encoder go back to the bus level.
    if (rec->enc_target == PARAM_ID_NONE)
        chan_editor_apply_knob(rec, edit_output_id(rec, BUS_CODE_LEVEL), CHAN_EDITOR_FADER_LEVEL);
    // Telling the page the target's word again redraws what depends on it from the store, without
    // writing a value.
    edit_output_notify(rec->enc_target);
}

void edit_output_vol_strip_cb(QWidget *strip, uint8_t part, void *user)
{
    chan_editor_vol_strip(static_cast<edit_output_t *>(user), strip, part);
}

void edit_output_strip_cb(QWidget *strip, uint8_t part, void *user)
{
    editor_bank_strip(&static_cast<edit_output_t *>(user)->bank, strip, part);
}

void edit_output_peq_drag_cb(eqgraph_widget_t *graph, eqgraph_section_t *section, void *user)
{
    // The record is const here: a drag step does not alter it directly.
    const auto *rec = static_cast<const edit_output_t *>(user);
    editor_peq_drag(&rec->peq, rec, graph, section);
}

void edit_output_comp_cb(edit_output_t *rec)
{
    editor_comp_drag(&rec->comp, rec);
}

void edit_output_encoder(QWidget *page, uint16_t encoder, int16_t delta)
{
    // A page without a record ignores the encoder; the panel keys below follow the same rule.
    if (edit_output_t *rec = page_record_get<edit_output_t>(page))
        chan_editor_encoder(rec, encoder, delta);
}

void edit_output_key(QWidget *page, int32_t key)
{
    if (const edit_output_t *rec = page_record_get<edit_output_t>(page))
        copy_editor_key(rec->type, rec->index, key);
}
