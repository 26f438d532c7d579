// editor_peq: the parametric-EQ view of the channel editors: what the stored words show on its
// buttons and both graphs, and what its taps and drags write.
#include "app/pages/mixing/editor_peq.h"

#include <cstring>

#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/value.h"
#include "app/pages/mixing/chan_editor.h"
#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"

// Shows a channel's equaliser words on buttons and on two graphs, and turns taps and drags into
// writes. A code table for each channel type lets the same functions serve inputs, effect returns
// and buses. editor_peq_init must come first, as it sets that table and sizes the list of band
// buttons. editor_peq_show matches the on and cut words by code and the band words by kind, while
// editor_peq_click and editor_peq_drag write to the model and leave the display to the echo.
const editor_peq_codes_t editor_peq_input_codes = {
    .eq_on = INPUT_CODE_EQ_ON,
    .low_cut = INPUT_CODE_LOW_CUT,
    .low_cut_freq = INPUT_CODE_LOW_CUT_FREQ,
    .high_cut = INPUT_CODE_HIGH_CUT,
    .high_cut_freq = INPUT_CODE_HIGH_CUT_FREQ,
    .band1_freq = INPUT_CODE_BAND1_FREQ,
    .reset_first = INPUT_CODE_EQ_ON,
    .reset_last = INPUT_CODE_LAST,
};

// FX_CODE_BYPASS fills the eq_on field, so the shared code reads it as an on word: 0 checks the
// bypass button.
const editor_peq_codes_t editor_peq_fx_codes = {
    .eq_on = FX_CODE_BYPASS,
    .low_cut = FX_CODE_LOW_CUT,
    .low_cut_freq = FX_CODE_LOW_CUT_FREQ,
    .high_cut = FX_CODE_HIGH_CUT,
    .high_cut_freq = FX_CODE_HIGH_CUT_FREQ,
    .band1_freq = FX_CODE_BAND1_FREQ,
    .reset_first = FX_CODE_BYPASS,
    .reset_last = FX_CODE_RESET_LAST,
};

const editor_peq_codes_t editor_peq_bus_codes = {
    .eq_on = BUS_CODE_EQ_ON,
    .low_cut = BUS_CODE_LOW_CUT,
    .low_cut_freq = BUS_CODE_LOW_CUT_FREQ,
    .high_cut = BUS_CODE_HIGH_CUT,
    .high_cut_freq = BUS_CODE_HIGH_CUT_FREQ,
    .band1_freq = BUS_CODE_BAND1_FREQ,
    .reset_first = BUS_CODE_EQ_ON,
    .reset_last = BUS_CODE_EQ_LAST,
};

namespace {

constexpr uint8_t EDITOR_PEQ_SMALL_FILL_OPA = 127;
constexpr uint8_t EDITOR_PEQ_LARGE_FILL_OPA = 153;
// Starting frequencies of the two cut filters, replaced when their frequency words arrive.
constexpr double EDITOR_PEQ_LOW_CUT_HZ = 23.0;
constexpr double EDITOR_PEQ_HIGH_CUT_HZ = 16000.0;
constexpr int32_t EDITOR_PEQ_LOW_CUT_DESIGN = 8;
constexpr int32_t EDITOR_PEQ_HIGH_CUT_DESIGN = 9;

// Text and bar of a value button from the stored word.
void editor_peq_value(button_t *btn, uint16_t id)
{
    button_set_text(btn, param_format(id));
    button_set_bar(btn, param_position(id));
}

// A low cut is a high-pass filter, so low selects the hpf section and a high cut the lpf section.
eqgraph_section_t *editor_peq_filter(eqgraph_widget_t *graph, bool low)
{
    return low ? eqgraph_get_hpf(graph) : eqgraph_get_lpf(graph);
}

// A filter word: its type and slope texts (the text holds both, one after the other) and its
// design in both graphs.
void editor_peq_show_filter(editor_peq_t *peq, uint16_t id, uint16_t value, bool low)
{
    const char *type_text = param_format(id);
    button_set_text(low ? peq->lc_type : peq->hc_type, type_text);
    // Steps over the first text and its terminator: after a type of 4 characters the slope starts
    // at offset 5. The id must belong to a filter word, as the second text is read without a
    // check.
    button_set_text(low ? peq->lc_slope : peq->hc_slope, type_text + std::strlen(type_text) + 1);
    for (eqgraph_widget_t *g : {peq->graph, peq->small})
        eqgraph_section_set_type(editor_peq_filter(g, low), value);
}

void editor_peq_show_filter_freq(editor_peq_t *peq, uint16_t id, bool low)
{
    editor_peq_value(low ? peq->lc_freq : peq->hc_freq, id);
    for (eqgraph_widget_t *g : {peq->graph, peq->small})
        eqgraph_section_set_freq(editor_peq_filter(g, low), param_get_float(id));
}

// A band word: its button when the band has one, its section in each graph that has the band.
bool editor_peq_show_band(editor_peq_t *peq, const chan_editor_t *ed, uint16_t id, uint8_t code)
{
    const uint8_t kind = param_kind(id);
    // The range test relies on the three band kinds being adjacent, frequency lowest and Q
    // highest. Whatever in that range is neither gain nor frequency is treated as Q below.
    if (kind < VALUE_KIND_EQ_FREQ || kind > VALUE_KIND_EQ_Q)
        return false;
    const int32_t b = param_eq_band(static_cast<uint8_t>(ed->type), static_cast<uint8_t>(ed->index), code);
    if (b < 0)
        return false;
    // Buttons lie in threes per band, in the order gain, frequency, Q. Band 2, counted from 0, has
    // its frequency button at 3 * 2 + 1 = 7.
    const int32_t part = kind == VALUE_KIND_EQ_GAIN ? 0 : kind == VALUE_KIND_EQ_FREQ ? 1 : 2;
    // A band beyond the button count still goes on to the graphs.
    if (b < peq->bands)
        editor_peq_value(peq->band_btns[static_cast<size_t>(3 * b + part)], id);
    const double v = param_get_float(id);
    for (eqgraph_widget_t *g : {peq->graph, peq->small}) {
        // The two graphs need not have the same number of bands; one without this band is skipped.
        eqgraph_section_t *section = eqgraph_get_band(g, b);
        if (!section)
            continue;
        if (kind == VALUE_KIND_EQ_FREQ)
            eqgraph_section_set_freq(section, v);
        else if (kind == VALUE_KIND_EQ_GAIN)
            eqgraph_section_set_gain(section, v);
        else
            eqgraph_section_set_q(section, v);
    }
    return true;
}

} // namespace

void editor_peq_init(editor_peq_t *peq, const editor_peq_codes_t *codes, int32_t bands)
{
    peq->codes = codes;
    peq->bands = bands;
    // Leaves three null entries per band, 12 for 4 bands, for the layout code to fill. Calling
    // this after the buttons are built would drop their pointers.
    peq->band_btns.assign(static_cast<size_t>(3 * bands), nullptr);
}

void editor_peq_graph_style(eqgraph_widget_t *graph, int32_t bands, bool compact)
{
    eqgraph_set_compact(graph, compact);
    eqgraph_set_solid_grid(graph, true);
    eqgraph_set_curve_color(graph, UI_COLOR_BLUE);
    eqgraph_set_line(graph, false);
    eqgraph_set_fill_opa(graph, compact ? EDITOR_PEQ_SMALL_FILL_OPA : EDITOR_PEQ_LARGE_FILL_OPA);
    eqgraph_add_default_bands(graph, bands);
    // Filter words and drags look up the two cut sections added here and in the next step, so a
    // graph has to be styled before it receives either.
    eqgraph_add_hpf(graph, EDITOR_PEQ_LOW_CUT_HZ, EDITOR_PEQ_LOW_CUT_DESIGN);
    eqgraph_add_lpf(graph, EDITOR_PEQ_HIGH_CUT_HZ, EDITOR_PEQ_HIGH_CUT_DESIGN);
}

// The same six buttons that editor_peq_click answers to; a button added to one must be added to
// the other.
std::array<button_t *, 6> editor_peq_taps(const editor_peq_t *peq)
{
    return {peq->lc_type, peq->lc_slope, peq->hc_type, peq->hc_slope, peq->bypass, peq->reset};
}

bool editor_peq_show(editor_peq_t *peq, const chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t code)
{
    const editor_peq_codes_t &c = *peq->codes;
    // The button shows bypass, the inverse of the on word, so a stored 0 checks it.
    if (code == c.eq_on)
        ui_set_checked(peq->bypass, value == 0);
    else if (code == c.low_cut || code == c.high_cut)
        editor_peq_show_filter(peq, id, value, code == c.low_cut);
    else if (code == c.low_cut_freq || code == c.high_cut_freq)
        editor_peq_show_filter_freq(peq, id, code == c.low_cut_freq);
    else
        return editor_peq_show_band(peq, ed, id, code);
    return true;
}

bool editor_peq_click(const editor_peq_t *peq, const chan_editor_t *ed, const QWidget *target)
{
    const editor_peq_codes_t &c = *peq->codes;
    if (target == peq->lc_type || target == peq->lc_slope || target == peq->hc_type || target == peq->hc_slope) {
        const bool low = target == peq->lc_type || target == peq->lc_slope;
        const bool slope = target == peq->lc_slope || target == peq->hc_slope;
        // The type and slope buttons of a filter step the same word; only the mode tells which
        // part moves on.
        param_step(chan_editor_id(ed, low ? c.low_cut : c.high_cut), 1,
                   slope ? VALUE_STEP_MODE_SLOPE : VALUE_STEP_MODE_TYPE);
    } else if (target == peq->bypass) {
        // Reads the button after it has toggled: checked means bypassed and writes 0, matching
        // what editor_peq_show displays.
        param_set(chan_editor_id(ed, c.eq_on), ui_is_checked(peq->bypass) ? 0 : 1);
    } else if (target == peq->reset) {
        // Both ends of the range are included, and the first is the on word, so a reset also
        // restores that. The counter is wider than the 8-bit codes, so it can pass a last code of
        // 255 and end the loop.
        for (int32_t code = c.reset_first; code <= c.reset_last; ++code) {
            const uint16_t id = chan_editor_id(ed, static_cast<uint8_t>(code));
            // Codes in the range that have no parameter on this channel are skipped.
            if (id != PARAM_ID_INVALID)
                param_set(id, preset_factory_get(id));
        }
    } else {
        return false;
    }
    return true;
}

// Both values are read before the first write, whose echo sets the section again.
void editor_peq_drag(const editor_peq_t *peq, const chan_editor_t *ed, eqgraph_widget_t *graph,
                     eqgraph_section_t *section)
{
    const editor_peq_codes_t &c = *peq->codes;
    const double hz = eqgraph_section_get_freq(section);
    const double gain = eqgraph_section_get_gain(section);
    // A cut filter stores no gain here, so dragging it writes only the frequency.
    if (section == eqgraph_get_hpf(graph)) {
        param_set(chan_editor_id(ed, c.low_cut_freq), value_float_to_raw(VALUE_KIND_LOW_CUT_FREQ, hz));
        return;
    }
    if (section == eqgraph_get_lpf(graph)) {
        param_set(chan_editor_id(ed, c.high_cut_freq), value_float_to_raw(VALUE_KIND_HIGH_CUT_FREQ, hz));
        return;
    }
    // The section carries no band number, so its band is found by comparing pointers. If no band
    // matches, nothing is written.
    for (int32_t b = 0; b < eqgraph_get_band_count(graph); ++b) {
        if (eqgraph_get_band(graph, b) != section)
            continue;
        // Band 0 gives band1_freq itself and band 2 lies two strides further. The gain word
        // directly follows the frequency word, hence the + 1 below; Q is not written by a drag.
        const auto freq = static_cast<uint8_t>(c.band1_freq + EQ_BAND_STRIDE * b);
        param_set(chan_editor_id(ed, freq), value_float_to_raw(VALUE_KIND_EQ_FREQ, hz));
        param_set(chan_editor_id(ed, static_cast<uint8_t>(freq + 1)), value_float_to_raw(VALUE_KIND_EQ_GAIN, gain));
        return;
    }
}
