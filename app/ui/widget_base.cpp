// The pattern every custom widget class follows, and the user callback of strip-like widgets.
#include "app/ui/widget_base.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>

#include "app/ui/ui_util.h"

widget_base_t::widget_base_t(QWidget *parent, const widget_class_t *widget_cls)
    : QAbstractButton(parent), cls(widget_cls)
{
    // Checkable from the start so that setChecked works at any time; nextCheckState keeps taps
    // from toggling it unless click_toggles is set.
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    ui_theme_apply(this);
    ui_set_size(this, widget_cls->width_def, widget_cls->height_def);
    long_timer.setSingleShot(true);
    long_timer.setInterval(WIDGET_LONG_PRESS_MS);
    connect(&long_timer, &QTimer::timeout, this, [this] {
        // A finger that has slid off leaves the button up, so no long press is reported; sliding
        // back in later still ends in a tap.
        if (!isDown())
            return;
        long_fired = true;
        emit long_pressed();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!long_fired)
            emit short_clicked();
    });
}

QSize widget_base_t::sizeHint() const
{
    return {cls->width_def, cls->height_def};
}

void widget_base_t::paintEvent(QPaintEvent *)
{
}

bool widget_base_t::event(QEvent *event)
{
    if (widget_press_lost(event))
        press_lost();
    return QAbstractButton::event(event);
}

void widget_base_t::mousePressEvent(QMouseEvent *event)
{
    // The release of a lost press may never arrive here, so a new press clears the flag.
    lost = false;
    QAbstractButton::mousePressEvent(event);
    if (isDown()) {
        pressing = true;
        long_fired = false;
        long_timer.start();
    }
}

void widget_base_t::mouseMoveEvent(QMouseEvent *event)
{
    // setDown(false) does not make Qt's button forget its press: a move passed on to it over the
    // widget would push it down again.
    if (lost) {
        event->ignore();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

void widget_base_t::mouseReleaseEvent(QMouseEvent *event)
{
    long_timer.stop();
    if (lost) {
        if (event->button() == Qt::LeftButton)
            lost = false;
        event->ignore();
        return;
    }
    // Cleared before the base class emits released and clicked: if a slot hides this widget,
    // press_lost finds no press and lost stays false.
    if (event->button() == Qt::LeftButton)
        pressing = false;
    QAbstractButton::mouseReleaseEvent(event);
}

void widget_base_t::press_lost()
{
    long_timer.stop();
    // One press can meet several such events, say a hide and then an ungrab; only the first ends
    // it.
    if (!pressing)
        return;
    pressing = false;
    lost = true;
    // Those that act while the button is held (highlights, repeats) hear the release as usual.
    const bool was_down = isDown();
    // setDown emits no released, so it is sent by hand, but only if the button was down: Qt
    // already sent it when the finger slid off.
    setDown(false);
    if (was_down)
        emit released();
    update();
}

void widget_base_t::nextCheckState()
{
    if (click_toggles)
        QAbstractButton::nextCheckState();
}

namespace {

// The event that widget_retarget sends.
const QEvent::Type WIDGET_RETARGET_EVENT = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

bool widget_press_lost(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
        return true;
    default:
        // Registered at run time, so it cannot be a case label.
        return event->type() == WIDGET_RETARGET_EVENT;
    }
}

void widget_retarget(QWidget *widget)
{
    if (!widget)
        return;
    // Sent, not posted, so this widget's press has ended before its children are visited.
    QEvent event(WIDGET_RETARGET_EVENT);
    QCoreApplication::sendEvent(widget, &event);
    // A hidden widget holds no press (hiding ended it), nor does anything inside it. Guarded:
    // whoever hears of an ended press (a released button) may delete widgets.
    QList<QPointer<QWidget>> shown;
    for (QObject *child : widget->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isHidden())
            shown.append(w);
    for (const QPointer<QWidget> &w : shown)
        if (w)
            widget_retarget(w);
}

bool widget_is_class(const QWidget *obj, const widget_class_t *cls)
{
    // Records are compared by address, so classes with equal names and sizes stay distinct; a null
    // obj gives false.
    const auto *w = qobject_cast<const widget_base_t *>(obj);
    return w && w->widget_class() == cls;
}

void strip_base_t::report(uint8_t part)
{
    if (cb)
        cb(this, part, user_data);
}

void strip_base_t::report_taps(widget_base_t *child, uint8_t part)
{
    // A long press of the child reports nothing, and the connection ends when either widget is
    // destroyed.
    connect(child, &widget_base_t::short_clicked, this, [this, part] { report(part); });
}

void strip_set_callback(QWidget *widget, strip_event_cb_t cb, void *user_data)
{
    if (auto *s = qobject_cast<strip_base_t *>(widget)) {
        s->cb = cb;
        s->user_data = user_data;
    }
}
