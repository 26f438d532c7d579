// The widget classes' text label: lines that fit are drawn as any label draws them, a line
// too wide is cut at its end with an ellipsis.
#include "app/widgets/fit_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

void fit_label_t::paintEvent(QPaintEvent *event)
{
    const QRect area = contentsRect();
    const QFontMetrics fm(font());
    QStringList lines = text().split(QLatin1Char('\n'));
    bool fits = true;
    for (const QString &line : lines)
        fits = fits && fm.horizontalAdvance(line) <= area.width();
    if (fits) {
        QLabel::paintEvent(event);
        return;
    }
    for (QString &line : lines)
        line = fm.elidedText(line, Qt::ElideRight, area.width());
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(area, static_cast<int>(alignment()), lines.join(QLatin1Char('\n')));
}
