// The channel strip: one mixer channel as a column of name, optional ENTER and OFF buttons,
// MUTE, SOLO, a level fader and an optional dB text. It reports taps and fader moves through
// its user callback by part code and leaves the parameters to its page. Also the pieces the
// other strip classes share: the strip colours, the strip fader and the level text.
#pragma once

#include <QLabel>
#include <cstdint>

#include "app/ui/widget_base.h"
#include "app/widgets/button.h"
#include "app/widgets/fader.h"

extern const widget_class_t strip_class;

class strip_t : public strip_base_t {
    Q_OBJECT
public:
    explicit strip_t(QWidget *parent);

private:
    friend strip_t *strip_create(QWidget *parent);
    friend void strip_add_enter_button(strip_t *strip);
    friend void strip_add_off_button(strip_t *strip);
    friend void strip_add_value_label(strip_t *strip);
    friend void strip_set_name(strip_t *strip, const char *text);
    friend void strip_set_off(strip_t *strip, bool on);
    friend void strip_set_mute(strip_t *strip, bool on);
    friend void strip_set_solo(strip_t *strip, bool on);
    friend void strip_set_value(strip_t *strip, float db);
    friend QLabel *strip_get_name_label(const strip_t *strip);
    friend button_t *strip_get_enter_btn(const strip_t *strip);
    friend button_t *strip_get_off_btn(const strip_t *strip);
    friend button_t *strip_get_mute_btn(const strip_t *strip);
    friend button_t *strip_get_solo_btn(const strip_t *strip);
    friend QWidget *strip_get_fader_holder(const strip_t *strip);
    friend fader_t *strip_get_fader(const strip_t *strip);
    friend QLabel *strip_get_value_label(const strip_t *strip);

    QLabel *name_label = nullptr;
    button_t *enter_btn = nullptr;  // made by strip_add_enter_button
    button_t *off_btn = nullptr;    // made by strip_add_off_button
    button_t *mute_btn = nullptr;
    button_t *solo_btn = nullptr;
    QWidget *fader_holder = nullptr;
    fader_t *fader = nullptr;
    QLabel *value_label = nullptr;  // made by strip_add_value_label
};

strip_t *strip_create(QWidget *parent);
// Each adds its child once; later calls do nothing.
void strip_add_enter_button(strip_t *strip);
void strip_add_off_button(strip_t *strip);
void strip_add_value_label(strip_t *strip);
// An empty text hides the name label, a non-empty one shows it.
void strip_set_name(strip_t *strip, const char *text);
// printf-style; a result of length 0 changes nothing.
void strip_set_name_fmt(strip_t *strip, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Checked state of the OFF (once added), MUTE or SOLO button; emits nothing.
void strip_set_off(strip_t *strip, bool on);
void strip_set_mute(strip_t *strip, bool on);
void strip_set_solo(strip_t *strip, bool on);
// The fader's value in dB and, when the dB text exists, its level text.
void strip_set_value(strip_t *strip, float db);
// The parts; ENTER, OFF and the dB text are NULL until added.
QLabel *strip_get_name_label(const strip_t *strip);
button_t *strip_get_enter_btn(const strip_t *strip);
button_t *strip_get_off_btn(const strip_t *strip);
button_t *strip_get_mute_btn(const strip_t *strip);
button_t *strip_get_solo_btn(const strip_t *strip);
QWidget *strip_get_fader_holder(const strip_t *strip);
fader_t *strip_get_fader(const strip_t *strip);
QLabel *strip_get_value_label(const strip_t *strip);

// Shared by the strip classes.

// The strip look: 0x1988 with a matching border, checked 0x2ACF with border 0x4D3A.
void strip_apply_look(QWidget *strip);

// How a strip sets up its fader.
struct strip_fader_opts_t {
    const char *knob;     // knob picture, relative to the asset root
    uint8_t show_labels;
    int16_t tick_len;
    int16_t tick_gap_set; // negative: computed from the knob
    int16_t x_offset;
};

// A fader filling holder (padding 2 at top and bottom, 10 px white labels, track centred,
// knob radius 8) whose value changes the strip reports as part.
fader_t *strip_fader_create(strip_base_t *strip, QWidget *holder, const strip_fader_opts_t &opts, uint8_t part);
// A plain, transparent fader holder: full width, taking the free height.
QWidget *strip_fader_holder_create(QWidget *parent);
// Shows db as a fader level text ("0dB", "-inf" ...).
void strip_show_level_text(QLabel *label, float db);
// The dB text box under a fader: 90 % wide, grey gradient, white centred text.
QLabel *strip_level_label_create(QWidget *parent);

// What the compact and the overview strip have in common: a name button, M and S buttons
// and a level fader. Their classes add it beside strip_base_t.
struct strip_parts_t {
    button_t *name_btn = nullptr;
    button_t *mute_btn = nullptr;
    button_t *solo_btn = nullptr;
    fader_t *fader = nullptr;
};
// A toggle button of a strip's button row in the colour scheme: it fills the row's height,
// shares its width and is reported as part when tapped.
button_t *strip_row_button(strip_base_t *strip, QWidget *row, uint32_t scheme, const char *text, uint8_t part);
// The name button's text; the fader's value in dB; the checked state of M or S. They emit nothing.
void strip_parts_set_name(strip_parts_t *parts, const char *text);
void strip_parts_set_value(strip_parts_t *parts, float db);
void strip_parts_set_mute(strip_parts_t *parts, bool on);
void strip_parts_set_solo(strip_parts_t *parts, bool on);
