// The push or latch button of the user interface: a gradient box with an optional centred
// white text and an optional thin level bar along its bottom edge, in five colour schemes
// for its pressed and checked states.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <cstdint>

#include "app/ui/widget_base.h"

extern const widget_class_t button_class;

// A horizontal level bar (0 to 100 by default): a main box and an indicator from its left edge.
class bar_t : public QWidget {
    Q_OBJECT
public:
    explicit bar_t(QWidget *parent);

    int32_t min = 0;
    int32_t max = 100;
    int32_t value = 0;
    uint16_t main_color = 0;
    uint8_t main_opa = 255;
    uint16_t ind_color = 0;

    // Sets the value, clamped to the range.
    void set_value(int32_t v);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class button_t : public widget_base_t {
    Q_OBJECT
public:
    button_t(QWidget *parent, const widget_class_t *widget_cls);

    QLabel *label = nullptr; // made on the first non-empty text
    bar_t *bar = nullptr;    // made on the first bar value
    QByteArray text;         // the label's text (UTF-8)

    // Places the label over the content area (a larger text reaches into the padding).
    void place_label();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

button_t *button_create(QWidget *parent);
void button_set_scheme(QWidget *btn, uint32_t kind);
// Shows text centred in white; an empty text hides the label. Also for toggles.
void button_set_text(QWidget *btn, const char *text);
// printf-style; a result of length 0 changes nothing.
void button_set_text_fmt(QWidget *btn, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// The bottom bar's value, 0 to 100 (clamped).
void button_set_bar(QWidget *btn, int32_t value);
// The label's text; "" for a button whose text was never set.
const char *button_get_text(QWidget *btn);
