// The overview strip of the channel overview: for one channel its gain text, gate and
// compressor lamps, 48v, M and S buttons, a miniature EQ curve, two level meters, the pan,
// a fader with its dB text and, when asked for, a send-level panel beside it. Taps of the
// name, 48v, M and S buttons and fader moves are reported through the user callback; the
// meters, the EQ graph and the send panel are fed by the page directly through the record.
#pragma once

#include <QLabel>

#include "app/ui/widget_base.h"
#include "app/widgets/button.h"
#include "app/widgets/fader.h"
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

class ovstrip_t : public strip_base_t, public strip_parts_t {
    Q_OBJECT
public:
    explicit ovstrip_t(QWidget *parent);

    QWidget *body = nullptr;
    QWidget *left_meter = nullptr;
    QWidget *right_meter = nullptr;
    QWidget *info_box = nullptr;
    QWidget *lamp_box = nullptr;
    QLabel *gain_label = nullptr;
    QLabel *g_label = nullptr;
    QLabel *c_label = nullptr;
    QWidget *g_lamp = nullptr;
    QWidget *c_lamp = nullptr;
    QWidget *button_row = nullptr;
    button_t *phantom_btn = nullptr;
    QWidget *eq_graph = nullptr;
    QWidget *pan_row = nullptr;
    pan_t *pan = nullptr;
    QLabel *level_label = nullptr;
    sendbars_t *send_panel = nullptr; // made by the first ovstrip_show_sends
};

ovstrip_t *ovstrip_create(QWidget *parent);
void ovstrip_set_name(QWidget *strip, const char *text);
// "GAIN" and, on the next line, the gain with one decimal and "dB".
void ovstrip_set_gain(QWidget *strip, float db);
// Checked state of the G lamp, the C lamp, the 48v, M and S buttons; emit nothing.
void ovstrip_set_gate_lamp(QWidget *strip, bool on);
void ovstrip_set_comp_lamp(QWidget *strip, bool on);
void ovstrip_set_phantom(QWidget *strip, bool on);
void ovstrip_set_mute(QWidget *strip, bool on);
void ovstrip_set_solo(QWidget *strip, bool on);
// The pan knob's value, -100 to 100.
void ovstrip_set_pan(QWidget *strip, int32_t value);
// The fader's value in dB and its level text.
void ovstrip_set_level(QWidget *strip, float db);
// Shows the right level meter when on, hides it when off.
void ovstrip_set_stereo(QWidget *strip, bool on);
// The first call makes the send panel beside the strip's body, sharing the width with it;
// then the panel is shown when on and hidden when off.
void ovstrip_show_sends(QWidget *strip, bool on);
