// The compact strip of the fader bank: a name button, M and S buttons and a level fader for
// one channel. It reports taps and fader moves through its user callback by part code. Its
// parts are reached through the functions below.
#pragma once

#include "app/ui/widget_base.h"
#include "app/widgets/button.h"
#include "app/widgets/fader.h"
#include "app/widgets/strip.h"

extern const widget_class_t ministrip_class;

class ministrip_t : public strip_base_t, private strip_parts_t {
    Q_OBJECT
public:
    explicit ministrip_t(QWidget *parent);

private:
    friend ministrip_t *ministrip_create(QWidget *parent);
    friend void ministrip_set_name(ministrip_t *strip, const char *text);
    friend void ministrip_set_value(ministrip_t *strip, float db);
    friend void ministrip_set_mute(ministrip_t *strip, bool on);
    friend void ministrip_set_solo(ministrip_t *strip, bool on);
    friend button_t *ministrip_get_name_btn(const ministrip_t *strip);
    friend button_t *ministrip_get_mute_btn(const ministrip_t *strip);
    friend button_t *ministrip_get_solo_btn(const ministrip_t *strip);
    friend fader_t *ministrip_get_fader(const ministrip_t *strip);
};

ministrip_t *ministrip_create(QWidget *parent);
void ministrip_set_name(ministrip_t *strip, const char *text);
// The fader's value in dB; emits nothing.
void ministrip_set_value(ministrip_t *strip, float db);
// Checked state of the M or S button; emits nothing.
void ministrip_set_mute(ministrip_t *strip, bool on);
void ministrip_set_solo(ministrip_t *strip, bool on);
// The parts: the name, M and S buttons and the level fader.
button_t *ministrip_get_name_btn(const ministrip_t *strip);
button_t *ministrip_get_mute_btn(const ministrip_t *strip);
button_t *ministrip_get_solo_btn(const ministrip_t *strip);
fader_t *ministrip_get_fader(const ministrip_t *strip);
