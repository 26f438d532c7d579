// The overview strip of the channel overview: for one channel its gain text, gate and
// compressor lamps, 48v, M and S buttons, a miniature EQ curve, two level meters, the pan,
// a fader with its dB text and, when asked for, a send-level panel beside it. Taps of the
// name, 48v, M and S buttons and fader moves are reported through the user callback; the
// meters, the EQ graph and the send panel are fed by the page through the parts' getters.
#pragma once

#include <QLabel>

#include "app/ui/widget_base.h"
#include "app/widgets/button.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/fader.h"
#include "app/widgets/meter.h"
#include "app/widgets/pan_knob.h"
#include "app/widgets/sendbars.h"
#include "app/widgets/strip.h"

extern const widget_class_t ovstrip_class;

// The EQ graph's high-pass and low-pass sections until the page sets them.
constexpr double OVSTRIP_EQ_HPF_FREQ = 23.0;
constexpr int32_t OVSTRIP_EQ_HPF_DESIGN = 8;
constexpr double OVSTRIP_EQ_LPF_FREQ = 16000.0;
constexpr int32_t OVSTRIP_EQ_LPF_DESIGN = 9;
constexpr int32_t OVSTRIP_EQ_BANDS = 4;

// How the strip's parts stand for the kind of channel it shows.
enum ovstrip_layout_t : uint8_t {
    // Everything as made: gain text, G and C lamps, the 48v, M and S row, pan.
    OVSTRIP_LAYOUT_MONO,
    // A stereo pair: M and S take the gain and lamp line (the lamp box keeps only the C lamp),
    // the button row and the 48v button are hidden.
    OVSTRIP_LAYOUT_STEREO,
    // An effect return: no gain and lamp line, no pan, no 48v button.
    OVSTRIP_LAYOUT_RETURN,
    // A bus: as an effect return, but the lamp line stays with only the C lamp, labelled "COMP".
    OVSTRIP_LAYOUT_BUS,
};

class ovstrip_t : public strip_base_t, private strip_parts_t {
    Q_OBJECT
public:
    explicit ovstrip_t(QWidget *parent);

private:
    friend ovstrip_t *ovstrip_create(QWidget *parent);
    friend void ovstrip_set_name(ovstrip_t *strip, const char *text);
    friend void ovstrip_set_gain(ovstrip_t *strip, float db);
    friend void ovstrip_set_gate_lamp(ovstrip_t *strip, bool on);
    friend void ovstrip_set_comp_lamp(ovstrip_t *strip, bool on);
    friend void ovstrip_set_phantom(ovstrip_t *strip, bool on);
    friend void ovstrip_set_mute(ovstrip_t *strip, bool on);
    friend void ovstrip_set_solo(ovstrip_t *strip, bool on);
    friend void ovstrip_set_pan(ovstrip_t *strip, int32_t value);
    friend void ovstrip_set_level(ovstrip_t *strip, float db);
    friend void ovstrip_set_stereo(ovstrip_t *strip, bool on);
    friend void ovstrip_show_sends(ovstrip_t *strip, bool on);
    friend void ovstrip_set_layout(ovstrip_t *strip, ovstrip_layout_t layout);
    friend void ovstrip_set_eq_max_height(ovstrip_t *strip, int32_t height);
    friend QWidget *ovstrip_get_body(const ovstrip_t *strip);
    friend meter_widget_t *ovstrip_get_left_meter(const ovstrip_t *strip);
    friend meter_widget_t *ovstrip_get_right_meter(const ovstrip_t *strip);
    friend fader_t *ovstrip_get_fader(const ovstrip_t *strip);
    friend button_t *ovstrip_get_name_btn(const ovstrip_t *strip);
    friend QWidget *ovstrip_get_info_box(const ovstrip_t *strip);
    friend QWidget *ovstrip_get_lamp_box(const ovstrip_t *strip);
    friend QLabel *ovstrip_get_gain_label(const ovstrip_t *strip);
    friend QLabel *ovstrip_get_c_label(const ovstrip_t *strip);
    friend QWidget *ovstrip_get_g_lamp(const ovstrip_t *strip);
    friend QWidget *ovstrip_get_c_lamp(const ovstrip_t *strip);
    friend QWidget *ovstrip_get_button_row(const ovstrip_t *strip);
    friend button_t *ovstrip_get_phantom_btn(const ovstrip_t *strip);
    friend button_t *ovstrip_get_mute_btn(const ovstrip_t *strip);
    friend button_t *ovstrip_get_solo_btn(const ovstrip_t *strip);
    friend eqgraph_widget_t *ovstrip_get_eq_graph(const ovstrip_t *strip);
    friend QWidget *ovstrip_get_pan_row(const ovstrip_t *strip);
    friend pan_t *ovstrip_get_pan(const ovstrip_t *strip);
    friend QLabel *ovstrip_get_level_label(const ovstrip_t *strip);
    friend sendbars_t *ovstrip_get_send_panel(const ovstrip_t *strip);

    // The meters and the fader; name, gain and lamps, 48v/M/S, EQ thumbnail, pan and dB text.
    void build_left();
    void build_info(QWidget *column);
    void build_eq(QWidget *column);
    void build_right();

    QWidget *body = nullptr;
    meter_widget_t *left_meter = nullptr;
    meter_widget_t *right_meter = nullptr;
    QWidget *info_box = nullptr;
    QWidget *lamp_box = nullptr;
    QLabel *gain_label = nullptr;
    QLabel *g_label = nullptr;
    QLabel *c_label = nullptr;
    QWidget *g_lamp = nullptr;
    QWidget *c_lamp = nullptr;
    QWidget *button_row = nullptr;
    button_t *phantom_btn = nullptr;
    eqgraph_widget_t *eq_graph = nullptr;
    QWidget *pan_row = nullptr;
    pan_t *pan = nullptr;
    QLabel *level_label = nullptr;
    sendbars_t *send_panel = nullptr; // made by the first ovstrip_show_sends
};

ovstrip_t *ovstrip_create(QWidget *parent);
void ovstrip_set_name(ovstrip_t *strip, const char *text);
// "GAIN" and, on the next line, the gain with one decimal and "dB".
void ovstrip_set_gain(ovstrip_t *strip, float db);
// Checked state of the G lamp, the C lamp, the 48v, M and S buttons; emit nothing.
void ovstrip_set_gate_lamp(ovstrip_t *strip, bool on);
void ovstrip_set_comp_lamp(ovstrip_t *strip, bool on);
void ovstrip_set_phantom(ovstrip_t *strip, bool on);
void ovstrip_set_mute(ovstrip_t *strip, bool on);
void ovstrip_set_solo(ovstrip_t *strip, bool on);
// The pan knob's value, -100 to 100.
void ovstrip_set_pan(ovstrip_t *strip, int32_t value);
// The fader's value in dB and its level text.
void ovstrip_set_level(ovstrip_t *strip, float db);
// Shows the right level meter when on, hides it when off.
void ovstrip_set_stereo(ovstrip_t *strip, bool on);
// The first call makes the send panel beside the strip's body, sharing the width with it;
// then the panel is shown when on and hidden when off.
void ovstrip_show_sends(ovstrip_t *strip, bool on);
// Arranges the parts for a kind of channel; any layout can follow any other.
void ovstrip_set_layout(ovstrip_t *strip, ovstrip_layout_t layout);
// The EQ graph's greatest height in pixels.
void ovstrip_set_eq_max_height(ovstrip_t *strip, int32_t height);
// The parts, for the page that feeds the meters, the EQ graph and the send panel, and for
// the tests. The send panel is NULL until the first ovstrip_show_sends.
QWidget *ovstrip_get_body(const ovstrip_t *strip);
meter_widget_t *ovstrip_get_left_meter(const ovstrip_t *strip);
meter_widget_t *ovstrip_get_right_meter(const ovstrip_t *strip);
fader_t *ovstrip_get_fader(const ovstrip_t *strip);
button_t *ovstrip_get_name_btn(const ovstrip_t *strip);
QWidget *ovstrip_get_info_box(const ovstrip_t *strip);
QWidget *ovstrip_get_lamp_box(const ovstrip_t *strip);
QLabel *ovstrip_get_gain_label(const ovstrip_t *strip);
QLabel *ovstrip_get_c_label(const ovstrip_t *strip);
QWidget *ovstrip_get_g_lamp(const ovstrip_t *strip);
QWidget *ovstrip_get_c_lamp(const ovstrip_t *strip);
QWidget *ovstrip_get_button_row(const ovstrip_t *strip);
button_t *ovstrip_get_phantom_btn(const ovstrip_t *strip);
button_t *ovstrip_get_mute_btn(const ovstrip_t *strip);
button_t *ovstrip_get_solo_btn(const ovstrip_t *strip);
eqgraph_widget_t *ovstrip_get_eq_graph(const ovstrip_t *strip);
QWidget *ovstrip_get_pan_row(const ovstrip_t *strip);
pan_t *ovstrip_get_pan(const ovstrip_t *strip);
QLabel *ovstrip_get_level_label(const ovstrip_t *strip);
sendbars_t *ovstrip_get_send_panel(const ovstrip_t *strip);
