// The pattern every custom widget class of the user interface follows: a constant class
// record (name, default size), a QAbstractButton subclass that starts from the theme's card
// style, reports taps as short clicks (not after a long press) and long presses (400 ms),
// and can carry the checked state at any time. Strip-like widgets add the user callback
// strip_event_cb_t, through which they report a tapped part or a fader change by part code.
// A press that the widget can no longer follow, or that would now act on something else than
// what the finger took hold of, ends at once: every widget that tracks a press or a drag, of this
// pattern or not, ends it on widget_press_lost.
#pragma once

#include <QAbstractButton>
#include <QTimer>
#include <cstdint>

constexpr int32_t WIDGET_LONG_PRESS_MS = 400;

// True for an event after which a widget must not follow the press it tracks any more: it is
// hidden (its page left the screen), it loses the mouse grab, the window is deactivated, or it
// was given another channel, identifier, layout or view (widget_retarget). The widget then ends
// the press or drag and reports nothing more of it, whatever the finger still does, until the
// release. The pointer leaving the window is none of these: the window keeps handing the held
// press its moves (at the client area's edge) and its release, as a desktop does, so a drag
// goes on outside the window until the finger lets go.
bool widget_press_lost(const QEvent *event);

// The widget and every widget inside it are given another channel, identifier, layout or view
// (a page laid out again for another channel or layer, a fader given another target): a press
// that any of them holds ends as on a hide, so nothing of it reaches the new target and the
// old one hears nothing more of it either.
void widget_retarget(QWidget *widget);

// Class record: what every instance of a class shares.
struct widget_class_t {
    const char *name;
    int16_t width_def;
    int16_t height_def;
};

class widget_base_t : public QAbstractButton {
    Q_OBJECT
public:
    widget_base_t(QWidget *parent, const widget_class_t *widget_cls);

    const widget_class_t *widget_class() const { return cls; }
    // The checkable flag: with it a tap toggles the checked state. Without it the checked
    // state is still set and cleared by the program (setChecked).
    void set_click_toggles(bool on) { click_toggles = on; }
    bool clicks_toggle() const { return click_toggles; }
    // A press is held that becomes a long press when it lasts (the long-press timer runs).
    bool long_press_armed() const { return long_timer.isActive(); }
    // Sends value_changed (the widget's value or state was changed on purpose).
    void send_value_changed() { emit value_changed(); }
    QSize sizeHint() const override;

signals:
    // Released inside after a press that did not become a long press.
    void short_clicked();
    // Held for WIDGET_LONG_PRESS_MS.
    void long_pressed();
    void value_changed();

protected:
    // The box (background, border) is painted by the style helper; classes paint their own parts.
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void nextCheckState() override;
    // Ends a press that can no longer be followed: released() as for a release, but no long
    // press and no tap, and the rest of its moves and its release are ignored. Classes that
    // drag end their drag here too.
    virtual void press_lost();

private:
    const widget_class_t *cls;
    QTimer long_timer;
    bool long_fired = false;
    bool click_toggles = false;
    bool pressing = false; // a left press is being followed
    bool lost = false;     // the current press was lost: ignored until its release
};

// True when obj was made as an instance of the class.
bool widget_is_class(const QWidget *obj, const widget_class_t *cls);

// User callback of the strip-like widgets: (widget, part code, user data).
using strip_event_cb_t = void (*)(QWidget *widget, uint8_t part, void *user_data);

// Part codes, fixed per class.
constexpr uint8_t STRIP_PART_ENTER = 1;
constexpr uint8_t STRIP_PART_OFF = 2;
constexpr uint8_t STRIP_PART_MUTE = 3;
constexpr uint8_t STRIP_PART_SOLO = 4;
constexpr uint8_t STRIP_PART_FADER = 5;
constexpr uint8_t MINISTRIP_PART_NAME = 1;
constexpr uint8_t MINISTRIP_PART_MUTE = 2;
constexpr uint8_t MINISTRIP_PART_SOLO = 3;
constexpr uint8_t MINISTRIP_PART_FADER = 4;
constexpr uint8_t OVSTRIP_PART_NAME = 1;
constexpr uint8_t OVSTRIP_PART_MUTE = 2;
constexpr uint8_t OVSTRIP_PART_SOLO = 3;
constexpr uint8_t OVSTRIP_PART_PHANTOM = 4;
constexpr uint8_t OVSTRIP_PART_FADER = 5;
constexpr uint8_t CHSEL_PART_LEFT = 0;
constexpr uint8_t CHSEL_PART_RIGHT = 1;

// Base of the strip-like classes: the callback and its user data come first.
class strip_base_t : public widget_base_t {
    Q_OBJECT
public:
    strip_base_t(QWidget *parent, const widget_class_t *widget_cls) : widget_base_t(parent, widget_cls) {}

    strip_event_cb_t cb = nullptr;
    void *user_data = nullptr;

    // Calls the callback with part; nothing without a callback.
    void report(uint8_t part);
    // Reports part whenever child is tapped (short click).
    void report_taps(widget_base_t *child, uint8_t part);
};

// Stores the callback and its user data of any strip-like widget; other widgets are left alone.
void strip_set_callback(QWidget *widget, strip_event_cb_t cb, void *user_data);
