// What a picture of the screen shows, measured: whether a widget lies whole inside every
// ancestor (nothing cuts it off) and how much of a label's text reaches the screen (its ink,
// the drawn pixels, compared with the same text drawn alone without any box around it).
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ui/res.h"
#include "platform/linux/window.h"

// While it lives, the screen uses the program's own UI font at its default size, as start-up
// sets it, so that texts are measured as the program shows them.
class program_fonts_t {
public:
    program_fonts_t() : saved(window_screen()->font())
    {
        res_fonts_init();
        window_screen()->setFont(*res_font_20);
    }
    ~program_fonts_t() { window_screen()->setFont(saved); }
    program_fonts_t(const program_fonts_t &) = delete;
    program_fonts_t &operator=(const program_fonts_t &) = delete;

private:
    QFont saved;
};

// The widget lies whole inside each of its ancestors up to root.
inline ::testing::AssertionResult shown_whole(const QWidget *w, const QWidget *root)
{
    const QRect r(w->mapTo(root, QPoint()), w->size());
    for (const QWidget *a = w->parentWidget(); a; a = a->parentWidget()) {
        const QRect ar(a == root ? QPoint() : a->mapTo(root, QPoint()), a->size());
        if (!ar.contains(r)) {
            return ::testing::AssertionFailure()
                   << w->metaObject()->className() << " at (" << r.x() << "," << r.y() << " " << r.width() << "x"
                   << r.height() << ") is cut by its ancestor " << a->metaObject()->className() << " at (" << ar.x()
                   << "," << ar.y() << " " << ar.width() << "x" << ar.height() << ")";
        }
        if (a == root)
            break;
    }
    return ::testing::AssertionSuccess();
}

// The bounding box of the pixels that are not transparent; empty when there are none.
inline QRect ink_box(const QImage &picture)
{
    const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 40)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// The ink of the label as it is shown: the label alone, without any background, on a
// transparent picture.
inline QRect shown_ink(QLabel *label)
{
    QImage img(label->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    label->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return ink_box(img);
}

// The ink of the text drawn alone in the font, in a box large enough for any of it.
inline QRect free_ink(const QString &text, const QFont &font)
{
    QImage img(2000, 600, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    p.end();
    return ink_box(img);
}

// The label shows its whole text: the shown ink is as large as the text's own ink (give or
// take the one pixel that anti-aliasing at another sub-pixel position may leave out).
inline ::testing::AssertionResult text_shown_whole(QLabel *label)
{
    const QRect shown = shown_ink(label);
    const QRect whole = free_ink(label->text(), label->font());
    if (shown.width() >= whole.width() - 1 && shown.height() >= whole.height() - 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << label->text().toStdString() << "\" shows " << shown.width() << "x" << shown.height()
           << " of its " << whole.width() << "x" << whole.height() << " pixels of ink in a " << label->width() << "x"
           << label->height() << " label";
}

// The label shows the beginning of text: its first character stands first, whole (the tallest
// of the first ink columns is as high as that character), and no ink reaches the label's
// outer columns (a text cut by the label's edge leaves ink there).
inline ::testing::AssertionResult shows_beginning(QLabel *label, const QString &text)
{
    QImage img(label->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    label->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    std::vector<int> column(static_cast<size_t>(img.width()), 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            column[static_cast<size_t>(x)] += qAlpha(img.pixel(x, y)) > 40;
    if (column.front() > 0 || column.back() > 0)
        return ::testing::AssertionFailure() << "the text is cut at the label's edge";
    int first = 0;
    while (first < img.width() && column[static_cast<size_t>(first)] == 0)
        ++first;
    if (first == img.width())
        return ::testing::AssertionFailure() << "nothing is shown";
    int tallest = 0;
    for (int x = first; x < std::min(first + 3, img.width()); ++x)
        tallest = std::max(tallest, column[static_cast<size_t>(x)]);
    const int char_h = QFontMetrics(label->font()).tightBoundingRect(text.left(1)).height();
    if (tallest < char_h - 1)
        return ::testing::AssertionFailure() << "it begins with something " << tallest << " pixels high, not with the "
                                             << char_h << "-pixel \"" << text.left(1).toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

// The ink of the arrow of a closed drop-down list: the bounding box of the nearly white pixels
// in the right 40 % of the box (the options' texts stand at its left), inside its 3-pixel edge.
inline QRect dropdown_arrow_ink(QWidget *dd)
{
    const QImage img = dd->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QRect box;
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = img.width() * 3 / 5; x < img.width() - 3; ++x) {
            const QRgb c = img.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200)
                box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}
