// The meter bridge: one strip of 31 labelled level meters (every input, both effect returns,
// the eight AUX buses and the two main buses) along the bottom of the mixing pages. There is
// one bridge for the whole program; the mixing pages move it into their own bottom area when
// they are shown. Its own 100 ms timer asks the mixer for the meter words while a mixing page
// is on screen and the link is up, and animates the meters from the stored words.
#pragma once

#include <QLabel>
#include <QWidget>

#include <cstdint>

class meter_widget_t;

constexpr int32_t MB_COL_COUNT = 31;
constexpr int32_t MB_LABEL_SIZE = 8;
constexpr int32_t MB_HEIGHT = 180;
constexpr int32_t MB_TIMER_MS = 100;
// Meter words are asked for at most once per this many milliseconds.
constexpr uint32_t MB_REQUEST_MS = 50;
constexpr int32_t MB_METER_W = 12;
constexpr int32_t MB_METER_MAX = 120;
// A meter falls by at most this much of its range per tick.
constexpr int32_t MB_METER_FALL = 10;
constexpr int32_t MB_LABEL_ROW_H = 12;
constexpr int32_t MB_LABEL_FONT_PX = 12;

// Bus meters show the meter level plus the bus fader's level (built-in setting, always on).
extern uint8_t app_meter_post_fader;

// One column of the bridge.
struct meterbridge_col_t {
    char label[MB_LABEL_SIZE]; // text above the meter
    int32_t chan_type;         // chan_type_t of the metered channel
    uint8_t index;             // channel index
    uint8_t no_label;          // 1: no label object
    QLabel *label_obj;
    meter_widget_t *meter;
};

// Builds the bridge in parent (once, by the strips page) and starts its timer.
QWidget *meterbridge_create(QWidget *parent);
// The bridge; NULL before it exists.
QWidget *meterbridge_get();
// Column i of the bridge in screen order (0 .. MB_COL_COUNT - 1); NULL for any other i.
const meterbridge_col_t *meterbridge_col(int32_t i);
// The height that the mixing pages give their bottom area.
int32_t meterbridge_height();

// One pass of the timer: requests (at most every 50 ms, link up, mixing page shown) and meters.
void meterbridge_timer_cb();
// Spreads the meters evenly over the meter row, then centres the labels over them.
void meterbridge_size_cb(QWidget *row);
void meterbridge_center_labels();
