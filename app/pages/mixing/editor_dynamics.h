// editor_dynamics: the compressor and gate views the channel editors share. Each view is a
// plain record of its widgets, built into the editor's pager; the editor hands it the words of
// its channel and it fills its buttons and graphs, and the editor's handlers pass it the drags
// of its large graph and the taps on its ON button, which it writes through the model. The compressor serves the
// input and bus editors (each with its own codes), the gate only the input editor.
#pragma once

#include <QWidget>

#include <cstdint>

class button_t;
struct chan_editor_t;
class dyngraph_widget_t;
class gategraph_widget_t;

// The compressor's words in a channel type.
struct editor_comp_codes_t {
    uint8_t on;
    uint8_t ratio;
    uint8_t attack;
    uint8_t release;
    uint8_t threshold;
    uint8_t gain;
};
extern const editor_comp_codes_t editor_comp_input_codes;
extern const editor_comp_codes_t editor_comp_bus_codes;

struct editor_comp_t {
    const editor_comp_codes_t *codes;
    dyngraph_widget_t *graph; // the view's graph: its drags write threshold and ratio
    dyngraph_widget_t *small; // the compact graph of the editor's COMP tile
    button_t *on;   // ON/OFF
    button_t *gain;
    button_t *threshold;
    button_t *ratio;
    button_t *attack;
    button_t *release;
};

struct editor_gate_t {
    gategraph_widget_t *graph; // the view's graph: its drags write threshold, attack, hold and decay
    gategraph_widget_t *small; // the compact graph of the editor's GATE tile
    button_t *on;   // ON/OFF
    button_t *threshold;
    button_t *attack;
    button_t *decay;
    button_t *hold;
};

// The compressor's large graph (input/output level grid, yellow indicator, 360 px square).
dyngraph_widget_t *editor_comp_graph_create(QWidget *parent);
// The compact compressor graph of a COMP tile.
dyngraph_widget_t *editor_comp_small_create(QWidget *parent);
// The compressor view as label/button rows beside the graph.
void editor_comp_build_rows(editor_comp_t *comp, QWidget *view);
// A gate graph with the gate's look and its default attack, hold and decay.
gategraph_widget_t *editor_gate_graph_create(QWidget *parent, bool compact);
// The gate view: the graph beside the label/button rows.
void editor_gate_build(editor_gate_t *gate, QWidget *view);

// A tap on the view's ON button flips the channel's on word; false for any other target.
bool editor_comp_click(const editor_comp_t *comp, const chan_editor_t *ed, const QWidget *target);
bool editor_gate_click(const editor_gate_t *gate, const chan_editor_t *ed, const QWidget *target);

// A changed word of the editor's channel; true when it was one of the view's.
bool editor_comp_show(editor_comp_t *comp, uint16_t id, uint16_t value, uint8_t code);
bool editor_gate_show(editor_gate_t *gate, const chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t code);

// The large graph was dragged: its values are written to the channel shown.
void editor_comp_drag(const editor_comp_t *comp, const chan_editor_t *ed);
void editor_gate_drag(const editor_gate_t *gate, const chan_editor_t *ed);
