// The pan knob: a display-only pan indicator. A small horizontal scale picture is shown dimmed,
// the part between its centre and the current value in its own colours, and a round marker
// at the value's end. Pages set the value from the pan parameter; the knob takes no input of
// its own and reports nothing.
#pragma once

#include <QRect>
#include <cstdint>

#include "app/ui/palette.h"
#include "app/ui/widget_base.h"

extern const widget_class_t pan_class;

constexpr uint16_t PAN_MARKER_COLOR = 0xF93F;
constexpr uint16_t PAN_MARKER_BORDER_COLOR = UI_COLOR_BLACK;
constexpr uint8_t PAN_MARKER_BORDER_OPA = 51;
// Lightness level of the dimmed picture (0 black, 127 unchanged, 255 white).
constexpr uint8_t PAN_DIM_LIGHTNESS = 51;

// What the knob shows: its range, its value and the width of its marker.
struct pan_state_t {
    int32_t min;
    int32_t max;
    int32_t value;
    int32_t marker_width;
};

class pan_t : public widget_base_t {
    Q_OBJECT
public:
    explicit pan_t(QWidget *parent);

    // Content size: the picture's width plus the marker's by the picture's height, with the
    // padding and border around it.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend void pan_set_value(pan_t *pan, int32_t v);
    friend pan_state_t pan_get_state(const pan_t *pan);

    int32_t min = -100;
    int32_t max = 100;
    int32_t value = 0;
    int32_t marker_width = 4;
};

pan_t *pan_create(QWidget *parent);
// The value, limited to the knob's range; repaints, sends nothing.
void pan_set_value(pan_t *pan, int32_t v);
pan_state_t pan_get_state(const pan_t *pan);
// The area (widget coordinates) where the picture is drawn: centred in the content box.
QRect pan_picture_area(const pan_t *pan);
// The colour-change of a colour's lightness: below 127 toward black, above toward white.
uint16_t pan_color_change_lightness(uint16_t color, uint8_t level);
