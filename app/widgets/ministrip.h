// The compact strip of the fader bank: a name button, M and S buttons and a level fader for
// one channel. It reports taps and fader moves through its user callback by part code.
#pragma once

#include "app/ui/widget_base.h"
#include "app/widgets/button.h"
#include "app/widgets/fader.h"
#include "app/widgets/strip.h"

extern const widget_class_t ministrip_class;

class ministrip_t : public strip_base_t, public strip_parts_t {
    Q_OBJECT
public:
    explicit ministrip_t(QWidget *parent);
};

ministrip_t *ministrip_create(QWidget *parent);
void ministrip_set_name(QWidget *strip, const char *text);
// The fader's value in dB; emits nothing.
void ministrip_set_value(QWidget *strip, float db);
// Checked state of the M or S button; emits nothing.
void ministrip_set_mute(QWidget *strip, bool on);
void ministrip_set_solo(QWidget *strip, bool on);
