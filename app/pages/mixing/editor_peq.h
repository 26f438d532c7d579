// editor_peq: the parametric-EQ view the channel editors share (input four bands, effect
// return four, output bus seven). The view is a plain record of its widgets, built into the
// editor's pager by the editor's own layout code; the editor hands it the words of its channel,
// and its handlers pass it the taps on the filter, BYPASS and RESET buttons and the drags of
// the large graph, which the view writes through the model.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include "app/widgets/eq_graph.h"

class button_t;
struct chan_editor_t;

// The EQ's words in a channel type; band b has its frequency, gain and Q at band1_freq + 4b + 0..2.
struct editor_peq_codes_t {
    uint8_t eq_on; // 0: the EQ is bypassed
    uint8_t low_cut;
    uint8_t low_cut_freq;
    uint8_t high_cut;
    uint8_t high_cut_freq;
    uint8_t band1_freq;
    uint8_t reset_first; // RESET restores the factory values of reset_first..reset_last
    uint8_t reset_last;
};
extern const editor_peq_codes_t editor_peq_input_codes;
extern const editor_peq_codes_t editor_peq_fx_codes;
extern const editor_peq_codes_t editor_peq_bus_codes;

struct editor_peq_t {
    const editor_peq_codes_t *codes;
    int32_t bands;  // bands with buttons
    eqgraph_widget_t *graph; // the view's graph: its drags write the filter and band frequencies and gains
    eqgraph_widget_t *small; // the compact graph of the editor's PEQ tile
    button_t *bypass;
    button_t *reset;
    button_t *lc_freq;
    button_t *lc_type;
    button_t *lc_slope;
    button_t *hc_freq;
    button_t *hc_type;
    button_t *hc_slope;
    std::vector<button_t *> band_btns; // gain, frequency, Q of each band
};

// Sets the codes and makes room for the buttons of the bands.
void editor_peq_init(editor_peq_t *peq, const editor_peq_codes_t *codes, int32_t bands);
// The look of the input's and the effect return's EQ graphs: solid grid, blue curve, the
// default bands and filters.
void editor_peq_graph_style(eqgraph_widget_t *graph, int32_t bands, bool compact);
// The buttons whose taps editor_peq_click takes: the filter types and slopes, BYPASS, RESET.
std::array<button_t *, 6> editor_peq_taps(const editor_peq_t *peq);

// A changed word of the editor's channel; true when it was one of the view's.
bool editor_peq_show(editor_peq_t *peq, const chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t code);
// A tap on a filter type or slope steps the filter word, BYPASS flips the EQ, RESET restores the
// factory EQ; false for any other target.
bool editor_peq_click(const editor_peq_t *peq, const chan_editor_t *ed, const QWidget *target);
// A drag step of the large graph: a filter's frequency, or a band's frequency then gain.
void editor_peq_drag(const editor_peq_t *peq, const chan_editor_t *ed, eqgraph_widget_t *graph,
                     eqgraph_section_t *section);
