// The text label that copies the pixels of its last painting while nothing it reads changed.
#include "app/widgets/label.h"

#include <QHideEvent>
#include <QPaintEvent>

label_look_t label_t::look() const
{
    return {text(),
            font(),
            palette().cacheKey(),
            size(),
            contentsMargins(),
            margin(),
            indent(),
            alignment(),
            textFormat(),
            textInteractionFlags(),
            wordWrap(),
            isEnabled(),
            isActiveWindow(),
            frameStyle(),
            lineWidth(),
            midLineWidth(),
            layoutDirection(),
            style()};
}

void label_t::paintEvent(QPaintEvent *event)
{
    constexpr Qt::TextInteractionFlags own_state =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByKeyboard | Qt::TextEditable;
    // A label shows a picture, a pixmap or a movie only without text (setting one clears the other).
    if (text().isEmpty() || (textInteractionFlags() & own_state)) {
        draw_text(event);
        return;
    }
    memo.paint(this, event->region(), look(), [&] { draw_text(event); });
}

void label_t::hideEvent(QHideEvent *event)
{
    memo.clear();
    QLabel::hideEvent(event);
}

void label_t::draw_text(QPaintEvent *event)
{
    QLabel::paintEvent(event);
}
