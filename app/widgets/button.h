// The push or latch button of the user interface: a gradient box with an optional centred
// white text and an optional thin level bar along its bottom edge, in five colour schemes
// for its pressed and checked states.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <cstdint>

#include "app/ui/widget_base.h"

extern const widget_class_t button_class;

// A horizontal level bar over 0 to 100: a main box and an indicator from its left edge. It
// takes no input.
class bar_t : public QWidget {
    Q_OBJECT
public:
    // Main part in main_color (RGB565) at opacity main_opa, indicator in ind_color; value 0.
    bar_t(QWidget *parent, uint16_t main_color, uint8_t main_opa, uint16_t ind_color);

    // Sets the value, clamped to 0 .. 100.
    void set_value(int32_t v);
    // The colours of the main part and of the indicator; repaints.
    void set_colors(uint16_t main_color, uint16_t ind_color);
    int32_t value() const { return level; }
    uint16_t main_color() const { return main_565; }
    uint8_t main_opa() const { return main_alpha; }
    uint16_t ind_color() const { return ind_565; }
    // The indicator's width at the bar's width and value.
    int32_t ind_width() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    uint16_t main_565;
    const uint8_t main_alpha;
    uint16_t ind_565;
    int32_t level = 0;
};

// How a button's bottom bar looks.
struct button_bar_look_t {
    int32_t height;
    uint16_t main_color;
    uint8_t main_opa;
    uint16_t ind_color;
};

class button_t : public widget_base_t {
    Q_OBJECT
public:
    button_t(QWidget *parent, const widget_class_t *widget_cls);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend void button_set_text(button_t *btn, const char *text);
    friend void button_show_bar(button_t *btn, const button_bar_look_t &look, int32_t value);
    friend const char *button_get_text(const button_t *btn);
    friend QLabel *button_get_label(const button_t *btn);
    friend bar_t *button_get_bar(const button_t *btn);

    // Places the label over the content area (a larger text reaches into the padding).
    void place_label();

    QLabel *label = nullptr; // made on the first non-empty text
    bar_t *bar = nullptr;    // made on the first bar value
    QByteArray text;         // the label's text (UTF-8)
};

button_t *button_create(QWidget *parent);
void button_set_scheme(button_t *btn, uint32_t kind);
// Shows text centred in white; an empty text hides the label. Also for toggles.
void button_set_text(button_t *btn, const char *text);
// printf-style; a result of length 0 changes nothing.
void button_set_text_fmt(button_t *btn, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// The bottom bar's value, 0 to 100 (clamped).
void button_set_bar(button_t *btn, int32_t value);
// The bottom bar's value, 0 to 100 (clamped); the first call makes the bar with look, along
// the bottom of the content area. The button's and the toggle's bars are made so.
void button_show_bar(button_t *btn, const button_bar_look_t &look, int32_t value);
// The label's text; "" for a button whose text was never set.
const char *button_get_text(const button_t *btn);
// The label and the bottom bar; NULL until the first non-empty text or bar value.
QLabel *button_get_label(const button_t *btn);
bar_t *button_get_bar(const button_t *btn);
