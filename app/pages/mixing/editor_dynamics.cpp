// editor_dynamics: the compressor and gate views of the channel editors, their look, what the
// stored words show on them and what their drags and taps write.
#include "app/pages/mixing/editor_dynamics.h"

#include <QLabel>

#include <array>
#include <cmath>

#include "app/model/param_codes.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/chan_editor.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/dyn_graph.h"
#include "app/widgets/gate_graph.h"

// Builds the compressor and gate views, shows stored words on their buttons and graphs, and writes
// taps and drags back to the model. A changed word enters through editor_comp_show or
// editor_gate_show, which pick the widgets by its code and read most values from the model by id.
// Clicks and drags only call param_set, and the views follow when the write comes back through the
// show functions. The build functions leave the small graphs, and for the compressor the code
// table, to the editor, which must set them before words arrive.
const editor_comp_codes_t editor_comp_input_codes = {
    .on = INPUT_CODE_COMP_ON,
    .ratio = INPUT_CODE_COMP_RATIO,
    .attack = INPUT_CODE_COMP_ATTACK,
    .release = INPUT_CODE_COMP_RELEASE,
    .threshold = INPUT_CODE_COMP_THRESHOLD,
    .gain = INPUT_CODE_COMP_GAIN,
};

// The same fields with the bus codes: the compressor functions compare and write through
// comp->codes, so they need no branch on the channel type.
const editor_comp_codes_t editor_comp_bus_codes = {
    .on = BUS_CODE_COMP_ON,
    .ratio = BUS_CODE_COMP_RATIO,
    .attack = BUS_CODE_COMP_ATTACK,
    .release = BUS_CODE_COMP_RELEASE,
    .threshold = BUS_CODE_COMP_THRESHOLD,
    .gain = BUS_CODE_COMP_GAIN,
};

namespace {

constexpr uint16_t EDITOR_COMP_COLOR = UI_COLOR_YELLOW;
constexpr uint16_t EDITOR_GATE_COLOR = UI_COLOR_GREEN;
// Starting times of a gate graph, in force until the stored words arrive. The decay here is a time
// like the other two, not the factor that the decay word stores: 1500 over an attack of 80 is a
// ratio of 18.75.
constexpr int32_t EDITOR_GATE_ATTACK = 80;
constexpr int32_t EDITOR_GATE_HOLD = 2300;
constexpr int32_t EDITOR_GATE_DECAY = 1500;
// Value kinds of the gate's attack and hold words.
constexpr int32_t EDITOR_GATE_ATTACK_KIND = 6;
constexpr int32_t EDITOR_GATE_HOLD_KIND = 7;
constexpr int16_t EDITOR_DYN_BTN_W = 120;
constexpr int16_t EDITOR_DYN_BTN_H = 48;
// editor_dyn_row also tests for this scheme to decide whether a click toggles the button, so a
// value row must not use it.
constexpr uint32_t EDITOR_DYN_SCHEME_ON = 4;
constexpr uint32_t EDITOR_DYN_SCHEME_VALUE = 2;

// One table serves both axes of the large compressor graph, which keeps input and output on the
// same scale, with a mark every 20 from -80 to 0.
const std::array<dyngraph_grid_t, 5> editor_comp_grid = {{
    {-80.0, "-80", 0},
    {-60.0, "-60", 0},
    {-40.0, "-40", 0},
    {-20.0, "-20", 0},
    {0.0, "0", 0},
}};

QWidget *editor_dyn_box(QWidget *parent, uint8_t flow, int16_t gap)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(box, flow, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, gap);
    return box;
}

// One row of a view: a right-aligned label and its button (ON/OFF, or a value with its bar).
button_t *editor_dyn_row(QWidget *parent, const char *label, const char *text, uint32_t scheme, int32_t bar)
{
    QWidget *row = editor_dyn_box(parent, UI_FLEX_FLOW_ROW, 8);
    auto *l = new QLabel(row);
    // Plain text keeps Qt from reading a translated label as markup.
    l->setTextFormat(Qt::PlainText);
    // With this set, presses on the label go to the widget beneath it instead of ending at the
    // label.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_text_color(l, UI_COLOR_WHITE);
    ui_set_font_px(l, 16);
    l->setText(QString::fromUtf8(label));
    // Equal label widths keep the buttons of all rows in one line. A text wider than 120 would
    // widen its row and shift its button.
    l->setMinimumWidth(120);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    button_t *b = button_create(row);
    button_set_scheme(b, scheme);
    // Only the ON button changes its checked state by itself on a click; a value button stays as
    // it is.
    b->set_click_toggles(scheme == EDITOR_DYN_SCHEME_ON);
    button_set_text(b, text);
    // A negative bar means a button without one, while 0 is a bar at its lowest position, as the
    // gate rows start with.
    if (bar >= 0)
        button_set_bar(b, bar);
    ui_set_size(b, EDITOR_DYN_BTN_W, EDITOR_DYN_BTN_H);
    return b;
}

// Text and bar of a value button from the stored word.
void editor_dyn_value(button_t *btn, uint16_t id)
{
    // Text and bar are looked up by id, not taken from the word passed to the show function, so
    // the model must already hold the new word.
    button_set_text(btn, param_format(id));
    button_set_bar(btn, param_position(id));
}

// The ON/OFF button and the graph's active look.
void editor_dyn_on(button_t *btn, dyngraph_base_t *graph, bool on)
{
    // The graph comes in as the common base of the compressor and gate graphs, which lets both
    // views share this helper.
    ui_set_checked(btn, on);
    button_set_text(btn, i18n_get_text(on ? "ON" : "OFF"));
    dyngraph_set_active(graph, on);
}

void editor_dyn_toggle(uint16_t id)
{
    // Any stored value other than 0 counts as on and becomes 0.
    param_set(id, param_get(id) == 0 ? 1 : 0);
}

// The decay factor nearest to the graph's decay over its attack.
double editor_gate_decay_factor(int32_t attack, int32_t decay)
{
    // The cast keeps the fraction: a decay of 210 over an attack of 100 is 2.1, where integer
    // division would give 2. An attack of 0 cannot be divided by, so the ratio becomes 0 and the
    // factor closest to 0 is chosen.
    const double ratio = attack > 0 ? static_cast<double>(decay) / attack : 0.0;
    int32_t best = 0;
    // Candidate 0 is the starting best, so the loop begins at 1 and tests the other five. The
    // strict comparison keeps the lower index when two factors are equally near.
    for (int32_t i = 1; i < 6; ++i)
        if (std::fabs(value_decay_factor(i) - ratio) < std::fabs(value_decay_factor(best) - ratio))
            best = i;
    // The factor itself is returned, not its index, because the caller encodes it with
    // value_float_to_raw.
    return value_decay_factor(best);
}

} // namespace

dyngraph_widget_t *editor_comp_graph_create(QWidget *parent)
{
    dyngraph_widget_t *graph = dyngraph_create(parent, editor_comp_grid.data(), static_cast<int32_t>(editor_comp_grid.size()),
                                     editor_comp_grid.data(), static_cast<int32_t>(editor_comp_grid.size()));
    dyngraph_set_indicator_color(graph, EDITOR_COMP_COLOR);
    return graph;
}

dyngraph_widget_t *editor_comp_small_create(QWidget *parent)
{
    // The tile's graph gets no grid marks on either axis, hence the null tables with a count of 0.
    dyngraph_widget_t *graph = dyngraph_create(parent, nullptr, 0, nullptr, 0);
    dyngraph_set_compact(graph, true);
    ui_set_bg(graph, UI_COLOR_BLACK, UI_OPA_COVER);
    dyngraph_set_indicator_color(graph, EDITOR_COMP_COLOR);
    return graph;
}

void editor_comp_build_rows(editor_comp_t *comp, QWidget *view)
{
    ui_set_flex(view, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 16);
    comp->graph = editor_comp_graph_create(view);
    ui_set_bg(comp->graph, UI_COLOR_BLACK, UI_OPA_COVER);
    ui_set_radius(comp->graph, 6);
    ui_set_size(comp->graph, 360, 360);
    QWidget *col = editor_dyn_box(view, UI_FLEX_FLOW_COLUMN, 12);
    comp->on = editor_dyn_row(col, i18n_get_text("COMPRESSOR"), i18n_get_text("ON"), EDITOR_DYN_SCHEME_ON, -1);
    // The starting text and the bar at 50 last only until this value's word first reaches
    // editor_comp_show, which replaces both.
    comp->gain = editor_dyn_row(col, i18n_get_text("GAIN"), "0.0dB", EDITOR_DYN_SCHEME_VALUE, 50);
    comp->threshold = editor_dyn_row(col, i18n_get_text("THRESHOLD"), "0.0dB", EDITOR_DYN_SCHEME_VALUE, 50);
    comp->ratio = editor_dyn_row(col, i18n_get_text("RATIO"), "0.0dB", EDITOR_DYN_SCHEME_VALUE, 50);
    comp->attack = editor_dyn_row(col, i18n_get_text("ATTACK"), "0.0dB", EDITOR_DYN_SCHEME_VALUE, 50);
    comp->release = editor_dyn_row(col, i18n_get_text("RELEASE"), "0.0dB", EDITOR_DYN_SCHEME_VALUE, 50);
}

// The large graph and the tile's graph both come from here, so they start with the same colour and
// times and differ only in the compact setting.
gategraph_widget_t *editor_gate_graph_create(QWidget *parent, bool compact)
{
    gategraph_widget_t *graph = gategraph_create(parent, nullptr, 0, nullptr, 0);
    gategraph_set_compact(graph, compact);
    ui_set_bg(graph, UI_COLOR_BLACK, UI_OPA_COVER);
    dyngraph_set_indicator_color(graph, EDITOR_GATE_COLOR);
    gategraph_set_attack(graph, EDITOR_GATE_ATTACK);
    gategraph_set_hold(graph, EDITOR_GATE_HOLD);
    gategraph_set_decay(graph, EDITOR_GATE_DECAY);
    return graph;
}

void editor_gate_build(editor_gate_t *gate, QWidget *view)
{
    ui_set_flex(view, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 16);
    gate->graph = editor_gate_graph_create(view, false);
    ui_set_radius(gate->graph, 6);
    ui_set_size(gate->graph, 380, 360);
    QWidget *col = editor_dyn_box(view, UI_FLEX_FLOW_COLUMN, 12);
    gate->on = editor_dyn_row(col, i18n_get_text("GATE"), i18n_get_text("ON"), EDITOR_DYN_SCHEME_ON, -1);
    gate->threshold = editor_dyn_row(col, i18n_get_text("THRESHOLD"), "0.0dB", EDITOR_DYN_SCHEME_VALUE, 0);
    gate->attack = editor_dyn_row(col, i18n_get_text("ATTACK"), "0ms", EDITOR_DYN_SCHEME_VALUE, 0);
    gate->decay = editor_dyn_row(col, i18n_get_text("DECAY"), "x2", EDITOR_DYN_SCHEME_VALUE, 0);
    gate->hold = editor_dyn_row(col, i18n_get_text("HOLD"), "0ms", EDITOR_DYN_SCHEME_VALUE, 0);
}

// Returns false for the value buttons too, so the caller can go on to match the target elsewhere.
// The id is formed from the editor at the time of the tap, so the write goes to the channel it
// shows then.
bool editor_comp_click(const editor_comp_t *comp, const chan_editor_t *ed, const QWidget *target)
{
    if (target != comp->on)
        return false;
    editor_dyn_toggle(chan_editor_id(ed, comp->codes->on));
    return true;
}

bool editor_gate_click(const editor_gate_t *gate, const chan_editor_t *ed, const QWidget *target)
{
    if (target != gate->on)
        return false;
    editor_dyn_toggle(chan_editor_id(ed, INPUT_CODE_GATE_ON));
    return true;
}

bool editor_comp_show(editor_comp_t *comp, uint16_t id, uint16_t value, uint8_t code)
{
    // The codes come from a table at run time and are not constants, so this is a chain of
    // comparisons where the gate can use a switch.
    const editor_comp_codes_t &c = *comp->codes;
    if (code == c.on) {
        editor_dyn_on(comp->on, comp->graph, value != 0);
    } else if (code == c.ratio) {
        editor_dyn_value(comp->ratio, id);
        // Ratio, threshold and gain go to the large graph and the tile's graph alike, so the two
        // keep the same curve.
        for (dyngraph_widget_t *g : {comp->graph, comp->small})
            dyngraph_set_ratio(g, param_get_float(id));
    } else if (code == c.attack) {
        // Attack and release are passed to neither graph; only their buttons change.
        editor_dyn_value(comp->attack, id);
    } else if (code == c.release) {
        editor_dyn_value(comp->release, id);
    } else if (code == c.threshold) {
        editor_dyn_value(comp->threshold, id);
        for (dyngraph_widget_t *g : {comp->graph, comp->small})
            dyngraph_set_threshold(g, param_get_float(id));
    } else if (code == c.gain) {
        editor_dyn_value(comp->gain, id);
        for (dyngraph_widget_t *g : {comp->graph, comp->small})
            dyngraph_set_gain(g, param_get_float(id));
    } else {
        // The word is not one of the compressor's, and false leaves it to the editor.
        return false;
    }
    return true;
}

// Needs the editor as well as the id, because the decay time is made from two words of the channel
// while id names only one.
bool editor_gate_show(editor_gate_t *gate, const chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t code)
{
    switch (code) {
    case INPUT_CODE_GATE_ON:
        editor_dyn_on(gate->on, gate->graph, value != 0);
        return true;
    case INPUT_CODE_GATE_THRESHOLD:
        editor_dyn_value(gate->threshold, id);
        for (gategraph_widget_t *g : {gate->graph, gate->small})
            gategraph_set_threshold(g, static_cast<float>(param_get_float(id)));
        return true;
    case INPUT_CODE_GATE_ATTACK:
    // Attack and decay share a branch since either one changes the decay time. With a factor of 4,
    // an attack going from 20 to 30 moves the decay from 80 to 120 although the decay word stays
    // the same.
    case INPUT_CODE_GATE_DECAY: {
        if (code == INPUT_CODE_GATE_ATTACK) {
            editor_dyn_value(gate->attack, id);
        } else {
            // The stored text is the bare factor, so the x is added here and editor_dyn_value
            // cannot be used.
            button_set_text_fmt(gate->decay, "x%s", param_format(id));
            button_set_bar(gate->decay, param_position(id));
        }
        // The graph's decay is a time: the attack times the stored factor.
        const double attack = param_get_float(chan_editor_id(ed, INPUT_CODE_GATE_ATTACK));
        // The product is formed before the cast to whole numbers, so a fraction in the attack
        // still counts: 12.5 times 2 gives 25, not 24.
        const double decay = attack * param_get_float(chan_editor_id(ed, INPUT_CODE_GATE_DECAY));
        for (gategraph_widget_t *g : {gate->graph, gate->small}) {
            if (code == INPUT_CODE_GATE_ATTACK)
                gategraph_set_attack(g, static_cast<int32_t>(attack));
            gategraph_set_decay(g, static_cast<int32_t>(decay));
        }
        return true;
    }
    case INPUT_CODE_GATE_HOLD:
        editor_dyn_value(gate->hold, id);
        for (gategraph_widget_t *g : {gate->graph, gate->small})
            gategraph_set_hold(g, static_cast<int32_t>(param_get_float(id)));
        return true;
    default:
        return false;
    }
}

// Every value is read from the graph before the first write: each write comes back at once
// through param_changed, which sets the graph again from the stored words.
void editor_comp_drag(const editor_comp_t *comp, const chan_editor_t *ed)
{
    const uint16_t threshold = value_float_to_raw(VALUE_KIND_COMP_THRESHOLD, dyngraph_get_threshold(comp->graph));
    const uint16_t ratio = value_float_to_raw(VALUE_KIND_COMP_RATIO, dyngraph_get_ratio(comp->graph));
    // When the write comes back, the graph moves from the dragged position to the value that the
    // stored word stands for.
    param_set(chan_editor_id(ed, comp->codes->threshold), threshold);
    param_set(chan_editor_id(ed, comp->codes->ratio), ratio);
}

// A new attack also moves the decay to attack x the stored factor when it comes back.
void editor_gate_drag(const editor_gate_t *gate, const chan_editor_t *ed)
{
    gategraph_widget_t *graph = gate->graph;
    // Read once and used twice: as the divisor for the decay factor and as the attack that is
    // written below.
    const int32_t attack = gategraph_get_attack(graph);
    const uint16_t threshold = value_float_to_raw(VALUE_KIND_GATE_THRESHOLD, gategraph_get_threshold(graph));
    const uint16_t hold = value_float_to_raw(EDITOR_GATE_HOLD_KIND, gategraph_get_hold(graph));
    // The graph holds a decay time but the word stores a factor, so the time is divided by the
    // dragged attack and set to the nearest factor.
    const uint16_t decay =
        value_float_to_raw(VALUE_KIND_GATE_DECAY, editor_gate_decay_factor(attack, gategraph_get_decay(graph)));
    param_set(chan_editor_id(ed, INPUT_CODE_GATE_THRESHOLD), threshold);
    // This write is why the decay was worked out beforehand. With a stored factor of 2 and a drag
    // to attack 100 and decay 400, the echo sets the graph's decay to 200; a ratio taken after
    // that would be 2 instead of 4, and the dragged decay would be lost.
    param_set(chan_editor_id(ed, INPUT_CODE_GATE_ATTACK), value_float_to_raw(EDITOR_GATE_ATTACK_KIND, attack));
    param_set(chan_editor_id(ed, INPUT_CODE_GATE_HOLD), hold);
    // Coming last, its echo multiplies the new attack by the new factor.
    param_set(chan_editor_id(ed, INPUT_CODE_GATE_DECAY), decay);
}
