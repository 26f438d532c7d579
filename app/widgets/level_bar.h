// A thin vertical level bar: a slider that takes no input, drawn as a muted track with an
// opaque indicator from the bottom and a round knob on its top edge. The navigation bar's
// buttons and the title button carry rows of them. It copies its last painting while nothing
// it draws changed.
#pragma once

#include <QSize>
#include <QWidget>
#include <cstdint>

#include "app/ui/ui_paint_memo.h"

// What a level bar's drawing reads besides its fixed colour and range.
struct level_bar_look_t {
    QSize size;
    int32_t level = 0;
    bool operator==(const level_bar_look_t &) const = default;
};

class level_bar_t : public QWidget {
    Q_OBJECT
public:
    // A bar in color_565 (RGB565) with the range 0 .. max_level (at least 1), showing start_value.
    level_bar_t(QWidget *parent, uint16_t color_565, int32_t max_level, int32_t start_value);

    // Sets the value, clamped to 0 .. max, without animation.
    void set_value(int32_t v);
    int32_t value() const { return level; }
    int32_t max() const { return top; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void draw();

    const uint16_t bar_color;
    const int32_t top;
    int32_t level;
    ui_paint_memo_t<level_bar_look_t> memo;
};
