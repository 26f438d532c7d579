// The scroll area for flex columns and the finger drag that scrolls it.
#include "app/ui/ui_scroll.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include <cstdlib>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"

namespace {

constexpr int32_t UI_SCROLL_BAR_W = 10;
constexpr int32_t UI_SCROLL_BAR_MIN_H = 24;
constexpr uint16_t UI_SCROLL_BAR_COLOR = UI_COLOR_GREY_61;

// Drags the column of one scroll area with the finger. The press goes to the row under it as
// usual; once the finger has moved UI_SCROLL_DRAG_LIMIT pixels up or down, the row loses the
// press (it reports no tap) and the rest of the moves and the release scroll the column.
class ui_scroll_drag_t : public QObject {
public:
    explicit ui_scroll_drag_t(QAbstractScrollArea *scroll_area) : QObject(scroll_area), area(scroll_area)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            press(target, static_cast<QMouseEvent *>(event));
            return false;
        case QEvent::MouseMove:
            return move(target, static_cast<QMouseEvent *>(event));
        case QEvent::MouseButtonRelease:
            return release(static_cast<QMouseEvent *>(event));
        default:
            return false;
        }
    }

private:
    QAbstractScrollArea *area;
    QPointer<QWidget> pressed; // the widget that took the press, until the release
    bool dragging = false;
    int32_t press_y = 0;     // the press's global y
    int32_t press_value = 0; // the bar's value at the press
    int32_t dead_zone = 0;   // + or - UI_SCROLL_DRAG_LIMIT, the way the finger went

    void press(QObject *target, QMouseEvent *me)
    {
        auto *w = qobject_cast<QWidget *>(target);
        // The same press handed on to the parents of the widget that did not take it.
        if (!w || (pressed && w->isAncestorOf(pressed)))
            return;
        const bool inside = w == area->viewport() || area->viewport()->isAncestorOf(w);
        pressed = me->button() == Qt::LeftButton && inside ? w : nullptr;
        dragging = false;
        press_y = static_cast<int32_t>(me->globalPosition().y());
        press_value = area->verticalScrollBar()->value();
        dead_zone = 0;
    }

    // The moves of a press go to the widget that took it.
    bool move(QObject *target, QMouseEvent *me)
    {
        if (!pressed || target != pressed || !(me->buttons() & Qt::LeftButton))
            return false;
        const int32_t d = static_cast<int32_t>(me->globalPosition().y()) - press_y;
        if (!dragging) {
            if (std::abs(d) < UI_SCROLL_DRAG_LIMIT)
                return false;
            dragging = true;
            dead_zone = d > 0 ? UI_SCROLL_DRAG_LIMIT : -UI_SCROLL_DRAG_LIMIT;
            // The row under the finger loses its press: no tap comes of it.
            QEvent lost(QEvent::UngrabMouse);
            QApplication::sendEvent(pressed, &lost);
        }
        area->verticalScrollBar()->setValue(press_value - (d - dead_zone));
        return true;
    }

    bool release(QMouseEvent *me)
    {
        if (!pressed || me->button() != Qt::LeftButton)
            return false;
        const bool was_dragging = dragging;
        pressed = nullptr;
        dragging = false;
        return was_dragging;
    }
};

} // namespace

// The bar: a rounded grey handle on a clear track, without arrow buttons.
QString ui_scroll_bar_sheet()
{
    const QString handle = ui_color(UI_SCROLL_BAR_COLOR).name();
    return QString("QScrollBar:vertical { background: transparent; width: %1px; margin: 0; }"
                   "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: %4px; }"
                   "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
                   "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(UI_SCROLL_BAR_W)
        .arg(handle)
        .arg(UI_SCROLL_BAR_W / 2)
        .arg(UI_SCROLL_BAR_MIN_H);
}

void ui_scroll_enable(QAbstractScrollArea *area)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(area))
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    area->verticalScrollBar()->setStyleSheet(ui_scroll_bar_sheet());
    // A tap on a row leaves the keyboard focus where it was: the keypad's keys go to the window.
    area->setFocusPolicy(Qt::NoFocus);
    new ui_scroll_drag_t(area);
}

QScrollArea *ui_scroll_create(QWidget *parent, QWidget *content)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    QPalette clear = area->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    area->setPalette(clear);
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(content);
    content->setAutoFillBackground(false);
    ui_scroll_enable(area);
    return area;
}
