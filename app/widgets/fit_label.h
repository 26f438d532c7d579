// The text label of the widget classes (button and toggle texts, tile titles and values,
// title buttons, channel names). A line too wide for the label is shown from its beginning
// and ended with an ellipsis, instead of being centred and cut on both sides.
#pragma once

#include <QLabel>

class fit_label_t : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};
