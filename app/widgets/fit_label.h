// The labels that never cut their text silently.
//   fit_label_t: the text label of the widget classes (button and toggle texts, tile titles
//   and values, title buttons, channel names) and of single-line names. A line too wide for
//   the label is shown from its beginning and ended with an ellipsis ("…"), instead of being
//   centred and cut on both sides.
//   wrap_label_t: a label whose text breaks into lines at its width, between words or, in a
//   word longer than a line, between characters; it asks for the height of its lines, so a
//   layout that sizes it by its content shows the whole text.
#pragma once

#include "app/widgets/label.h"

class fit_label_t : public label_t {
public:
    using label_t::label_t;

protected:
    void draw_text(QPaintEvent *event) override;
};

// The text as the label draws it: each line too wide for the label cut with an ellipsis.
QString fit_label_shown_text(const QLabel *label);

class wrap_label_t : public label_t {
public:
    using label_t::label_t;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void draw_text(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
