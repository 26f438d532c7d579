// The program's window: the client area, the input devices it stands in for, the screen's
// layers and the main loop's wait.
#include "platform/linux/window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "app/app.h"
#include "app/protocol/link.h"

namespace {

struct window_key_row_t {
    int qt_key;
    uint32_t code;
};

// Keys whose keypad code is not their keyboard code.
constexpr std::array<window_key_row_t, 17> WINDOW_KEY_TABLE{{
    {Qt::Key_Backspace, WINDOW_KEY_BACKSPACE},
    {Qt::Key_Return, WINDOW_KEY_ENTER},
    {Qt::Key_Enter, WINDOW_KEY_ENTER},
    {Qt::Key_Escape, WINDOW_KEY_ESC},
    {Qt::Key_PageUp, WINDOW_KEY_PREV},
    {Qt::Key_PageDown, WINDOW_KEY_NEXT},
    {Qt::Key_End, WINDOW_KEY_END},
    {Qt::Key_Home, WINDOW_KEY_HOME},
    {Qt::Key_Left, WINDOW_KEY_LEFT},
    {Qt::Key_Up, WINDOW_KEY_UP},
    {Qt::Key_Right, WINDOW_KEY_RIGHT},
    {Qt::Key_Down, WINDOW_KEY_DOWN},
    {Qt::Key_Delete, WINDOW_KEY_DEL},
    // Keyboard codes of the keys that have no keypad meaning.
    {Qt::Key_Tab, 9},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Insert, 45},
}};
constexpr uint32_t WINDOW_CODE_F1 = 112;
constexpr int WINDOW_FKEY_COUNT = 24;
constexpr uint32_t WINDOW_LOWER_CASE_OFFSET = 'a' - 'A';

// Pointer input of every widget in the window: the left button is the touch contact, a drag
// that leaves the client area goes on at its nearest edge; the middle button is the encoder's
// button, the right button is not an input; the wheel turns the encoder wherever the pointer is
// but over a scroll area or a widget that scrolls by itself (a list), which it scrolls.
class window_input_filter : public QObject {
protected:
    bool eventFilter(QObject *target, QEvent *event) override;
};

class window_widget : public QWidget {
public:
    window_widget();
    ~window_widget() override;

    QWidget *screen;
    QTimer wait_timer;
    // Repaints come at most once a frame period: a burst of changes (a full read's values, a
    // stream of meters) is drawn once per frame, not once per change. While the link delivers a
    // burst of answers, a repaint waits for its end, so that the answers are taken in at the
    // line's pace and drawn at once; it never waits more than a frame period from its request.
    QTimer frame_timer;
    std::chrono::steady_clock::time_point last_frame{};
    std::chrono::steady_clock::time_point requested{};
    bool request_held = false;
    std::unique_ptr<QSocketNotifier> wait_notifier;
    std::unique_ptr<QSocketNotifier> link_notifier;
    bool link_woke = false;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    window_input_filter input_filter;
};

struct window_state_t {
    window_widget *window = nullptr;
    std::array<std::vector<QPointer<QWidget>>, 2> layers;
    bool quit = false;
    uint32_t key = 0;
    bool key_pressed = false;
    bool encoder_pressed = false;
    int32_t wheel_angle = 0;
    bool wheel_handing = false; // a wheel event is being handed to a widget that scrolls by itself
    window_encoder_cb_t encoder_cb = nullptr;
    std::vector<QPointer<QWidget>> modals;
    void (*modal_shown)(QWidget *overlay) = nullptr;
    void (*modal_hidden)(QWidget *overlay) = nullptr;
    // The widget that had the keyboard focus as the first of the shown overlays appeared.
    QPointer<QWidget> focus_before;
};

window_state_t window_state;

void window_encoder_key(uint32_t key)
{
    if (window_state.encoder_cb)
        window_state.encoder_cb(key);
}

// Wheel angles add up; each full step of WINDOW_WHEEL_STEP is one encoder step: away from the
// user WINDOW_KEY_LEFT, towards the user WINDOW_KEY_RIGHT.
void window_wheel(int32_t angle)
{
    window_state.wheel_angle += angle;
    while (window_state.wheel_angle >= WINDOW_WHEEL_STEP) {
        window_state.wheel_angle -= WINDOW_WHEEL_STEP;
        window_encoder_key(WINDOW_KEY_LEFT);
    }
    while (window_state.wheel_angle <= -WINDOW_WHEEL_STEP) {
        window_state.wheel_angle += WINDOW_WHEEL_STEP;
        window_encoder_key(WINDOW_KEY_RIGHT);
    }
}

void window_layers_fit()
{
    window_widget *w = window_state.window;
    w->screen->setGeometry(w->rect());
    for (auto &layer : window_state.layers)
        for (QWidget *child : layer)
            if (child)
                child->setGeometry(w->rect());
}

void window_layers_stack()
{
    for (auto &layer : window_state.layers) {
        std::erase_if(layer, [](const QPointer<QWidget> &p) { return p.isNull(); });
        for (QWidget *child : layer)
            child->raise();
    }
}

window_widget::window_widget() : screen(new QWidget(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QString::fromUtf8(WINDOW_TITLE));
    wait_timer.setSingleShot(true);
    wait_timer.setTimerType(Qt::PreciseTimer);
    frame_timer.setSingleShot(true);
    frame_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frame_timer, &QTimer::timeout, this,
                     [this] { QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority); });
    qApp->installEventFilter(&input_filter);
}

bool window_widget::event(QEvent *event)
{
    if (event->type() != QEvent::UpdateRequest)
        return QWidget::event(event);
    // The backing store keeps what is to be drawn until the request it waits for comes: held
    // back, the request comes again when the frame period is over, or a millisecond later while
    // answers are arriving.
    constexpr std::chrono::milliseconds period(WINDOW_FRAME_MS);
    const auto now = std::chrono::steady_clock::now();
    if (!request_held) {
        request_held = true;
        requested = now;
    }
    const auto since = now - last_frame;
    int hold_ms = 0;
    if (since < period)
        hold_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(period - since).count());
    else if (now - requested < period && app_answers_arriving(plat_tick_ms()))
        hold_ms = 1;
    if (hold_ms > 0) {
        if (!frame_timer.isActive())
            frame_timer.start(hold_ms);
        return true;
    }
    request_held = false;
    last_frame = now;
    return QWidget::event(event);
}

window_widget::~window_widget()
{
    window_state.window = nullptr;
    for (auto &layer : window_state.layers)
        layer.clear();
}

void window_widget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    window_layers_fit();
}

void window_widget::closeEvent(QCloseEvent *event)
{
    window_state.quit = true;
    event->accept();
}

void window_widget::keyPressEvent(QKeyEvent *event)
{
    window_state.key = window_key_code(event->key());
    window_state.key_pressed = true;
}

void window_widget::keyReleaseEvent(QKeyEvent *event)
{
    window_state.key = window_key_code(event->key());
    window_state.key_pressed = false;
}

bool window_owns(QObject *target)
{
    auto *w = qobject_cast<QWidget *>(target);
    return w && window_state.window && w->window() == window_state.window;
}

// Sends the same mouse event with its position moved onto the client area's nearest point;
// false when the position lies on the client area already.
bool window_clamp_mouse(QWidget *target, QMouseEvent *me)
{
    QWidget *win = window_state.window;
    const QPoint in_window = win->mapFromGlobal(me->globalPosition().toPoint());
    const QPoint clamped(std::clamp(in_window.x(), 0, win->width() - 1),
                         std::clamp(in_window.y(), 0, win->height() - 1));
    if (clamped == in_window)
        return false;
    QMouseEvent moved(me->type(), QPointF(target->mapFrom(win, clamped)), QPointF(win->mapToGlobal(clamped)),
                      me->button(), me->buttons(), me->modifiers());
    QApplication::sendEvent(target, &moved);
    return true;
}

// The property that marks a widget that scrolls by itself.
constexpr const char *WINDOW_WHEEL_SCROLLS = "window_wheel_scrolls";

// The scroll area or the widget that scrolls by itself that target lies in (or is) within the
// window, the nearest first; NULL for none.
QWidget *window_scroller_of(QObject *target)
{
    for (auto *w = qobject_cast<QWidget *>(target); w && w != window_state.window; w = w->parentWidget())
        if (qobject_cast<QAbstractScrollArea *>(w) || w->property(WINDOW_WHEEL_SCROLLS).toBool())
            return w;
    return nullptr;
}

bool window_is_modal(const QObject *w)
{
    return w && std::find(window_state.modals.begin(), window_state.modals.end(), w) != window_state.modals.end();
}

// The marked overlays shown now, but gone (being deleted, or being shown or hidden now).
std::vector<QWidget *> window_modals_shown(const QObject *gone)
{
    std::vector<QWidget *> shown;
    for (const QPointer<QWidget> &p : window_state.modals)
        if (p && p.data() != gone && p->isVisible())
            shown.push_back(p.data());
    return shown;
}

// Whether a is drawn above b: a lies in b, or a's branch is a later child than b's of their
// nearest common ancestor (children are drawn in their order).
bool window_stacked_above(const QWidget *a, const QWidget *b)
{
    for (const QWidget *branch = a; branch; branch = branch->parentWidget()) {
        const QWidget *parent = branch->parentWidget();
        if (parent == b)
            return true;
        if (!parent || !parent->isAncestorOf(b))
            continue;
        const QWidget *other = b;
        while (other->parentWidget() != parent)
            other = other->parentWidget();
        const QObjectList &children = parent->children();
        return children.indexOf(branch) > children.indexOf(other);
    }
    return false;
}

// Whether one of the overlays lies above w. By the stacking alone: an overlay covers all that it
// lies above (it takes the size of its parent, which may not be laid out yet as it appears).
bool window_covered(const QWidget *w, const std::vector<QWidget *> &overlays)
{
    for (const QWidget *overlay : overlays)
        if (overlay != w && !overlay->isAncestorOf(w) && window_stacked_above(overlay, w))
            return true;
    return false;
}

// Whether w can hold the keyboard focus: shown within the window and enabled.
bool window_focusable(const QWidget *w)
{
    return w && w->isEnabled() && w->isVisibleTo(window_state.window);
}

// The shown overlay that no other covers (the last such one), NULL when none is shown.
QWidget *window_modal_top(const std::vector<QWidget *> &overlays)
{
    QWidget *top = nullptr;
    for (QWidget *overlay : overlays)
        if (!window_covered(overlay, overlays))
            top = overlay;
    return top;
}

// Where the keyboard focus goes once an overlay is gone (gone: being deleted, or nullptr): to the
// overlay that is on top now, or, with none left, back to the widget that had it before the
// first one appeared. A focus that an overlay's going did not take away stays.
void window_modal_focus_back(const QObject *gone)
{
    QWidget *window = window_state.window;
    const std::vector<QWidget *> shown = window_modals_shown(gone);
    QWidget *focus = window->focusWidget();
    const bool lost = !focus || focus == window || !window_focusable(focus) || window_covered(focus, shown);
    if (!shown.empty()) {
        if (QWidget *top = window_modal_top(shown); top && lost)
            top->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget *before = window_state.focus_before;
    window_state.focus_before = nullptr;
    if (!lost)
        return;
    if (window_focusable(before))
        before->setFocus(Qt::OtherFocusReason);
    else
        window->setFocus(Qt::OtherFocusReason);
}

// The overlay that has appeared or was raised takes the keyboard focus from a widget that an
// overlay now covers (or from none).
void window_modal_take_focus(QWidget *overlay, const std::vector<QWidget *> &shown)
{
    QWidget *focus = window_state.window->focusWidget();
    if (!focus || !window_focusable(focus) || window_covered(focus, shown))
        overlay->setFocus(Qt::OtherFocusReason);
}

// A widget appeared, was hidden or raised: the modal handlers hear of a marked overlay's
// appearance and hiding, and the keyboard focus moves onto the first overlay (once it lies above
// the focus: it may be raised after it appears) and back once the last one is gone. Shown again
// or hidden by the window system (the window restored from or put to its icon) it appears or
// goes no more than it did.
void window_modal_event(QObject *target, const QEvent *event)
{
    if (event->spontaneous() || !window_is_modal(target) || !window_state.window)
        return;
    auto *overlay = static_cast<QWidget *>(target);
    QWidget *window = window_state.window;
    if (event->type() == QEvent::ZOrderChange) {
        if (overlay->isVisible())
            window_modal_take_focus(overlay, window_modals_shown(nullptr));
        return;
    }
    if (event->type() == QEvent::Hide) {
        if (window_state.modal_hidden)
            window_state.modal_hidden(overlay);
        window_modal_focus_back(nullptr);
        return;
    }
    const std::vector<QWidget *> others = window_modals_shown(overlay);
    if (others.empty())
        window_state.focus_before = window->focusWidget();
    if (window_state.modal_shown)
        window_state.modal_shown(overlay); // may close other overlays (a scene-file dialog's cover)
    std::vector<QWidget *> shown = window_modals_shown(overlay);
    shown.push_back(overlay);
    window_modal_take_focus(overlay, shown);
}

// Tab and Backtab while an overlay is shown: the focus moves to the next (previous) widget of the
// window's focus chain that takes Tab focus and that no overlay covers; it stays where none does.
void window_modal_tab(QWidget *from, bool forward, const std::vector<QWidget *> &overlays)
{
    for (QWidget *w = forward ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w->window() == window_state.window && (w->focusPolicy() & Qt::TabFocus) && window_focusable(w) &&
            !window_covered(w, overlays)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

// A key while an overlay is shown: held back from a widget that an overlay covers; Tab kept
// among the widgets none covers. True: the event goes no further.
bool window_modal_key(QObject *target, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(target);
    if (!w || !window_state.window || w->window() != window_state.window)
        return false;
    const std::vector<QWidget *> shown = window_modals_shown(nullptr);
    if (shown.empty())
        return false;
    if (window_covered(w, shown))
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *ke = static_cast<const QKeyEvent *>(event);
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const bool backtab =
        ke->key() == Qt::Key_Backtab || (ke->key() == Qt::Key_Tab && (ke->modifiers() & Qt::ShiftModifier));
    if (!backtab && ke->key() != Qt::Key_Tab)
        return false;
    window_modal_tab(w, !backtab, shown);
    return true;
}

bool window_input_filter::eventFilter(QObject *target, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::ZOrderChange) {
        window_modal_event(target, event);
        return false;
    }
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod)
        return window_modal_key(target, event);
    if (type != QEvent::Wheel && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return false;
    if (!window_owns(target))
        return false;
    if (type == QEvent::Wheel) {
        auto *we = static_cast<QWheelEvent *>(event);
        // Straight to the area's bar, or to the widget that scrolls by itself (which takes every
        // wheel event), so that the wheel over a list never turns the encoder, not even at the
        // list's ends.
        if (window_state.wheel_handing)
            return false;
        QWidget *scroller = window_scroller_of(target);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(scroller)) {
            static_cast<QObject *>(area->verticalScrollBar())->event(we);
        } else if (scroller) {
            // Through the widget's own event filters, as any event it gets.
            window_state.wheel_handing = true;
            QApplication::sendEvent(scroller, we);
            window_state.wheel_handing = false;
        } else {
            window_wheel(we->angleDelta().y());
        }
        return true;
    }
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() == Qt::MiddleButton) {
        const bool was_down = window_state.encoder_pressed;
        window_state.encoder_pressed = type != QEvent::MouseButtonRelease;
        if (was_down && !window_state.encoder_pressed)
            window_encoder_key(WINDOW_KEY_ENTER);
        return true;
    }
    if (me->button() != Qt::NoButton && me->button() != Qt::LeftButton)
        return true;
    if (type == QEvent::MouseMove && !(me->buttons() & Qt::LeftButton))
        return false;
    return window_clamp_mouse(static_cast<QWidget *>(target), me);
}

} // namespace

std::unique_ptr<QWidget> window_init(int32_t width, int32_t height, bool maximised)
{
    if (window_state.window)
        return nullptr;
    window_state = window_state_t{};
    auto window = std::make_unique<window_widget>();
    window_state.window = window.get();
    window->resize(width, height);
    window_layers_fit();
    if (maximised)
        window->showMaximized();
    else
        window->show();
    return window;
}

QWidget *window_get()
{
    return window_state.window;
}

QWidget *window_screen()
{
    return window_state.window ? window_state.window->screen : nullptr;
}

void window_layer_add(QWidget *w, window_layer_t layer)
{
    if (!window_state.window || !w)
        return;
    w->setParent(window_state.window);
    window_state.layers[layer].emplace_back(w);
    window_layers_fit();
    window_layers_stack();
}

void window_layer_raise(QWidget *w)
{
    auto &top = window_state.layers[WINDOW_LAYER_TOP];
    auto &sys = window_state.layers[WINDOW_LAYER_SYS];
    for (auto *layer : {&top, &sys}) {
        auto it = std::find(layer->begin(), layer->end(), w);
        if (it != layer->end()) {
            layer->erase(it);
            layer->emplace_back(w);
        }
    }
    window_layers_stack();
}

bool window_quit()
{
    return window_state.quit;
}

void window_modal_mark(QWidget *w)
{
    if (!w)
        return;
    std::erase_if(window_state.modals, [](const QPointer<QWidget> &p) { return p.isNull(); });
    if (window_is_modal(w))
        return;
    window_state.modals.emplace_back(w);
    // Deleted while shown, an overlay goes without a hiding.
    QObject::connect(w, &QObject::destroyed, [](QObject *gone) {
        if (window_state.window)
            window_modal_focus_back(gone);
    });
}

void window_set_modal_handlers(void (*shown)(QWidget *overlay), void (*hidden)(QWidget *overlay))
{
    window_state.modal_shown = shown;
    window_state.modal_hidden = hidden;
}

bool window_modal_covers(const QWidget *w)
{
    return w && window_state.window && w->window() == window_state.window &&
           window_covered(w, window_modals_shown(nullptr));
}

void window_keypad_read(uint32_t *key, bool *pressed)
{
    *key = window_state.key;
    *pressed = window_state.key_pressed;
}

uint32_t window_key_code(int qt_key)
{
    for (const window_key_row_t &row : WINDOW_KEY_TABLE)
        if (row.qt_key == qt_key)
            return row.code;
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z)
        return static_cast<uint32_t>(qt_key) + WINDOW_LOWER_CASE_OFFSET;
    if (qt_key >= Qt::Key_F1 && qt_key < Qt::Key_F1 + WINDOW_FKEY_COUNT)
        return WINDOW_CODE_F1 + static_cast<uint32_t>(qt_key - Qt::Key_F1);
    return static_cast<uint32_t>(qt_key);
}

bool window_encoder_pressed()
{
    return window_state.encoder_pressed;
}

void window_set_wheel_scrolls(QWidget *w)
{
    if (w)
        w->setProperty(WINDOW_WHEEL_SCROLLS, true);
}

void window_set_encoder_cb(window_encoder_cb_t cb)
{
    window_state.encoder_cb = cb;
}

int32_t window_wait(plat_sem_t sem, uint32_t ms)
{
    window_widget *w = window_state.window;
    if (!w)
        return plat_sem_wait(sem, ms);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    if (plat_sem_wait(sem, 0))
        return -1;
    const int fd = plat_sem_fd(sem);
    if (fd >= 0 && (!w->wait_notifier || w->wait_notifier->socket() != fd))
        w->wait_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    if (w->wait_notifier)
        w->wait_notifier->setEnabled(true);
    // Bytes on a transport without a receive thread wake the loop as well.
    const int link_fd = link_wake_fd();
    if (link_fd >= 0 && (!w->link_notifier || w->link_notifier->socket() != link_fd)) {
        w->link_notifier = std::make_unique<QSocketNotifier>(link_fd, QSocketNotifier::Read);
        QObject::connect(w->link_notifier.get(), &QSocketNotifier::activated, w, [w] { w->link_woke = true; });
    }
    if (w->link_notifier)
        w->link_notifier->setEnabled(link_fd >= 0);
    w->link_woke = false;
    // The GUI's events are handled while waiting; none of them ends the wait early, but what
    // they bring forward (a read a page's timer marks, a write of the user's input) ends it
    // once that work is due.
    int32_t taken = 0;
    for (int left = plat_ms_left(deadline); left > 0; left = plat_ms_left(deadline)) {
        w->wait_timer.start(left);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (window_state.window)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!window_state.window)
            return plat_sem_wait(sem, 0);
        taken = plat_sem_wait(sem, 0);
        if (taken || w->link_woke)
            break;
        if (app_ready)
            deadline = std::min(deadline, std::chrono::steady_clock::now() +
                                              std::chrono::milliseconds(app_due_in(plat_tick_ms())));
    }
    w->wait_timer.stop();
    if (w->wait_notifier)
        w->wait_notifier->setEnabled(false);
    if (w->link_notifier)
        w->link_notifier->setEnabled(false);
    return taken ? taken : plat_sem_wait(sem, 0);
}
