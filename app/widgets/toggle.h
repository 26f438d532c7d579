// The flat selector button: the button's layout (label, bar) with a flat background, a
// highlighted border in its pressed and checked states, eight colour schemes and a thicker
// green level bar.
#pragma once

#include <cstdint>

#include "app/widgets/button.h"

extern const widget_class_t toggle_class;

class toggle_t : public button_t {
    Q_OBJECT
public:
    explicit toggle_t(QWidget *parent);
};

toggle_t *toggle_create(QWidget *parent);
void toggle_set_scheme(toggle_t *btn, uint32_t kind);
// The bottom bar's value, 0 to 100 (clamped).
void toggle_set_bar(toggle_t *btn, int32_t value);
