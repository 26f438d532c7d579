// The text label of the pages and widgets: a QLabel that keeps the pixels its text gave and
// copies them while neither the label nor what lies under it changed, instead of laying out
// and drawing the text at every paint (a page's full repaint draws some hundred labels). The
// pixels are let go when the label is hidden (its page left). Labels that draw their text
// their own way (cut with an ellipsis, wrapped, centred on its ink) derive from it and draw in
// draw_text. A label without text (blank, or showing a picture), or with text the user can select
// or reach by keyboard, is drawn as ever.
#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QSize>
#include <QString>

#include "app/ui/ui_paint_memo.h"

// Everything a label's painting of its text reads.
struct label_look_t {
    QString text;
    QFont font;
    qint64 palette = 0;   // the palette's cache key: changes with every change of a colour
    QSize size;
    QMargins contents;
    int margin = 0;
    int indent = 0;
    Qt::Alignment align;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextInteractionFlags interaction;
    bool wrap = false;
    bool enabled = false;
    bool active = false;  // its window is the active one (the palette's colour group)
    int frame = 0;        // frame style and widths
    int line_width = 0;
    int mid_line_width = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    const void *style = nullptr;

    bool operator==(const label_look_t &) const = default;
};

class label_t : public QLabel {
public:
    using QLabel::QLabel;

    label_look_t look() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Draws the text (with a painter of its own): QLabel's drawing unless a class has its own.
    virtual void draw_text(QPaintEvent *event);

private:
    ui_paint_memo_t<label_look_t> memo;
};
