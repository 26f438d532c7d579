// The labels that never cut their text silently: lines ended with an ellipsis, or lines that
// wrap and a height that follows them.
#include "app/widgets/fit_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The label's area for its text: the contents rectangle less the label's margin.
QRect label_text_area(const QLabel *label)
{
    const int m = label->margin();
    return label->contentsRect().adjusted(m, m, -m, -m);
}

// Breaks the text into lines of at most width pixels (between words, or anywhere in a word
// longer than a line) and places them one under the other; the height the lines take.
int wrap_label_layout(QTextLayout &layout, int width)
{
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(y));
}

QString wrap_label_text(const QLabel *label)
{
    QString text = label->text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Height of the label's lines at a text width; one line's height for an empty text.
int wrap_label_lines_height(const QLabel *label, int width)
{
    const QString text = wrap_label_text(label);
    if (text.isEmpty())
        return QFontMetrics(label->font()).height();
    QTextLayout layout(text, label->font());
    return wrap_label_layout(layout, width);
}

// Contents margins and the label's margin, horizontally and vertically.
QSize label_frame(const QLabel *label)
{
    const QMargins cm = label->contentsMargins();
    const int m = 2 * label->margin();
    return {cm.left() + cm.right() + m, cm.top() + cm.bottom() + m};
}

} // namespace

QString fit_label_shown_text(const QLabel *label)
{
    const int width = label_text_area(label).width();
    const QFontMetrics fm(label->font());
    QStringList lines = label->text().split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (fm.horizontalAdvance(line) > width)
            line = fm.elidedText(line, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

void fit_label_t::draw_text(QPaintEvent *event)
{
    const QString shown = fit_label_shown_text(this);
    if (shown == text()) {
        label_t::draw_text(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(label_text_area(this), static_cast<int>(alignment()), shown);
}

int wrap_label_t::heightForWidth(int width) const
{
    const QSize frame = label_frame(this);
    return wrap_label_lines_height(this, width - frame.width()) + frame.height();
}

QSize wrap_label_t::sizeHint() const
{
    // As wide as the longest line without breaks; as high as the lines at the width it has
    // been given (its natural width before that).
    const QSize frame = label_frame(this);
    const QFontMetrics fm(font());
    int natural = 0;
    for (const QString &line : text().split(QLatin1Char('\n')))
        natural = std::max(natural, fm.horizontalAdvance(line));
    natural += frame.width();
    const int width = testAttribute(Qt::WA_Resized) ? this->width() : natural;
    return {natural, heightForWidth(width)};
}

QSize wrap_label_t::minimumSizeHint() const
{
    const QSize frame = label_frame(this);
    return {frame.width() + QFontMetrics(font()).averageCharWidth(), heightForWidth(width())};
}

void wrap_label_t::draw_text(QPaintEvent *)
{
    const QRect area = label_text_area(this);
    QTextLayout layout(wrap_label_text(this), font());
    const int height = wrap_label_layout(layout, area.width());
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    const Qt::Alignment align = alignment();
    qreal top = area.top();
    if (align & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (align & Qt::AlignBottom)
        top += area.height() - height;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        qreal left = area.left();
        if (align & Qt::AlignHCenter)
            left += (area.width() - line.naturalTextWidth()) / 2;
        else if (align & Qt::AlignRight)
            left += area.width() - line.naturalTextWidth();
        line.draw(&p, QPointF(left, top));
    }
}

void wrap_label_t::resizeEvent(QResizeEvent *event)
{
    label_t::resizeEvent(event);
    // A new width may take another number of lines: the layout asks again for the height.
    if (event->size().width() != event->oldSize().width() && heightForWidth(width()) != height())
        updateGeometry();
}
