// The keyboard under a modal overlay: on every screen of the screen tour, each control that a tap
// reaches and that takes the keyboard's focus holds the focus as the mixer locks (by its lock
// state, or by the front panel's lock key). Whatever the keyboard then does (Tab, arrows, space,
// Return, Escape, letters, digits) reaches nothing beneath the lock screen: no frame goes to the
// mixer, no value or page state changes, no list opens above the lock screen (a drop-down list
// left open closes as the lock comes); once the lock screen goes, the focus is back on the
// control.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialogs/lockdlg.h"
#include "app/model/param_store.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/media.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/surface.h"
#include "app/ui/textentry.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"
#include "tests/support/find.h"
#include "tests/support/frames.h"
#include "tests/support/send_recorder.h"
#include "tests/support/ui_fixture.h"
#include "tools/ui_review/screen_tour.h"

namespace {

struct key_lock_route_t {
    const char *name;
    std::function<void()> lock;
    std::function<void()> unlock;
};

// The mixer says it is locked, then unlocked (the panel or another screen unlocked it); or the
// panel's lock key locks it, the mixer confirms, and later unlocks.
const key_lock_route_t KEY_LOCK_ROUTES[] = {
    {"the mixer's lock state", [] { ui_receive(pairs_frame(MSG_PARAM_PUSH, {{LOCKDLG_LOCK_PARAM, 1}})); },
     [] { ui_receive(pairs_frame(MSG_PARAM_PUSH, {{LOCKDLG_LOCK_PARAM, 0}})); }},
    {"the front panel's lock key",
     [] { ui_receive(pairs_frame(MSG_SURFACE_EVENT, {{SURFACE_ID_KEY, SURFACE_KEY_LOCK}})); },
     [] {
         ui_receive(pairs_frame(MSG_PARAM_PUSH, {{LOCKDLG_LOCK_PARAM, 1}}));
         ui_receive(pairs_frame(MSG_PARAM_PUSH, {{LOCKDLG_LOCK_PARAM, 0}}));
     }},
};

// What a user's keys might change on the window: which widgets exist and show, what each
// control holds (checked, chosen row, value, text), the open text entry, the model's values and
// the writes waiting to go; all but the player's claim of the media unit, which the player's own
// timer writes every second.
std::string window_state()
{
    std::ostringstream out;
    for (QWidget *w : window_get()->findChildren<QWidget *>()) {
        out << static_cast<const void *>(w) << (w->isVisible() ? '+' : '-');
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            out << " checked " << b->isChecked() << " down " << b->isDown();
        if (auto *c = qobject_cast<QComboBox *>(w))
            out << " row " << c->currentIndex();
        if (auto *s = qobject_cast<QAbstractSlider *>(w))
            out << " value " << s->value();
        if (auto *l = qobject_cast<QListWidget *>(w))
            out << " row " << l->currentRow();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            out << " text " << e->text().toStdString();
        out << '\n';
    }
    out << "entry " << textentry_is_open() << '\n';
    for (size_t id = 0; id < param_values.size(); ++id)
        if (id != MEDIA_PARAM_IN_USE)
            out << param_values[id] << ' ';
    out << "\npending";
    for (uint16_t id : core_pending_writes())
        if (id != MEDIA_PARAM_IN_USE)
            out << ' ' << id;
    return out.str();
}

// The lock screen: the screen's child that holds the Unlock button; NULL while it is not shown.
QWidget *lock_screen()
{
    button_t *unlock = find_button(window_get(), "Unlock");
    if (!unlock || !unlock->isVisible())
        return nullptr;
    QWidget *root = unlock;
    while (root->parentWidget() != window_screen())
        root = root->parentWidget();
    return root;
}

// Whether the lock screen is the top widget of the screen and nothing of the window lies above
// it where its controls are: a tap on its password field or on Unlock reaches it.
bool lock_screen_on_top(std::string *above)
{
    QWidget *root = lock_screen();
    if (!root)
        return false;
    const QWidget *unlock = find_button(root, "Unlock");
    const QObjectList &children = window_screen()->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto *w = qobject_cast<QWidget *>(*it);
        if (!w || !w->isVisible())
            continue;
        if (w != root && above)
            *above = w->metaObject()->className() + std::string(" ") + w->objectName().toStdString();
        if (w != root)
            return false;
        break;
    }
    const QWidget *field = find_label(root, "Password:");
    for (const QWidget *control : {static_cast<const QWidget *>(unlock), field}) {
        const QPoint at = control->mapTo(window_get(), control->rect().center());
        const QWidget *hit = window_get()->childAt(at);
        if (!hit || !(hit == root || root->isAncestorOf(hit)))
            return false;
    }
    return true;
}

// A control on screen that a tap reaches and that takes the keyboard focus (by a tap or by Tab).
bool focus_control(QWidget *w)
{
    if (w == window_get() || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::ClickFocus))
        return false;
    const QWidget *hit = window_get()->childAt(w->mapTo(window_get(), w->rect().center()));
    return hit && (hit == w || w->isAncestorOf(hit));
}

// The keys a user might press: Tab and Backtab, the arrows and the paging keys, space, Return,
// Escape and the editing keys, every letter and digit.
void press_keys(QWidget *control)
{
    static const Qt::Key NAMED[] = {Qt::Key_Tab,      Qt::Key_Backtab, Qt::Key_Up,     Qt::Key_Down,
                                    Qt::Key_Left,     Qt::Key_Right,   Qt::Key_PageUp, Qt::Key_PageDown,
                                    Qt::Key_Home,     Qt::Key_End,     Qt::Key_Space,  Qt::Key_Return,
                                    Qt::Key_Enter,    Qt::Key_Escape,  Qt::Key_Backspace, Qt::Key_Delete,
                                    Qt::Key_F4};
    const std::string typed = "abcdefghijklmnopqrstuvwxyzABCZ0123456789";
    // As the keyboard sends them (to the window's focus), and straight at the control.
    QWindow *window = window_get()->windowHandle();
    for (Qt::Key key : NAMED) {
        QTest::keyClick(window, key);
        QTest::keyClick(control, key);
        ui_settle();
    }
    for (char c : typed) {
        QTest::keyClick(window, c);
        QTest::keyClick(control, c);
        ui_settle();
    }
}

class ModalKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(window_get()->windowHandle(), nullptr);
        screen_tour_begin("en");
    }
    void TearDown() override { screen_tour_end(); }
};

// Every control of every screen, each lock route, each key; the same on an X server below.
void no_key_reaches_a_control_beneath_the_lock_screen()
{
    // The lock screen once, so that it exists before the states are taken.
    KEY_LOCK_ROUTES[0].lock();
    KEY_LOCK_ROUTES[0].unlock();
    ASSERT_FALSE(is_ui_locked());

    std::vector<QPointer<QWidget>> tried;
    std::vector<std::string> found;
    for (const screen_tour_stop_t &stop : screen_tour_stops()) {
        // Laid out and shown: what the tour's pictures wait for beyond that (timers that
        // change what is drawn) moves no control.
        stop.show();
        ui_settle();
        const auto leave = [&stop] {
            if (stop.leave)
                stop.leave();
            ui_settle();
        };
        if (textentry_is_open()) {
            // The entry's edit box closes as the lock comes (a test of the overlays of its own).
            leave();
            continue;
        }
        std::vector<QPointer<QWidget>> controls;
        for (QWidget *w : window_get()->findChildren<QWidget *>())
            if (focus_control(w) && std::find(tried.begin(), tried.end(), w) == tried.end())
                controls.emplace_back(w);
        for (const QPointer<QWidget> &control : controls) {
            if (!control || !focus_control(control))
                continue; // an earlier control's round took it away (a list closed)
            tried.push_back(control);
            const std::string name = std::string(stop.name) + ": " + control->metaObject()->className() + " " +
                                     control->objectName().toStdString();
            found.push_back(name);
            for (const key_lock_route_t &route : KEY_LOCK_ROUTES) {
                SCOPED_TRACE(name + ", locked by " + route.name);
                control->setFocus(Qt::MouseFocusReason);
                ui_settle();
                ASSERT_EQ(QApplication::focusWidget(), control.data());
                const std::string before = window_state();
                route.lock();
                ASSERT_TRUE(is_ui_locked());
                QWidget *focus = QApplication::focusWidget();
                EXPECT_TRUE(focus && (focus == lock_screen() || lock_screen()->isAncestorOf(focus)))
                    << "the focus moved onto the lock screen";
                const std::string locked = window_state();
                send_recorder_t sent;

                press_keys(control);

                EXPECT_EQ(sent.frames().size(), 0u) << "nothing sent to the locked mixer";
                EXPECT_TRUE(window_state() == locked) << "nothing changed beneath the lock screen";
                std::string above;
                EXPECT_TRUE(lock_screen_on_top(&above)) << "above the lock screen: " << above;
                route.unlock();
                ASSERT_FALSE(is_ui_locked());
                EXPECT_TRUE(window_state() == before) << "the page as it was";
                EXPECT_EQ(QApplication::focusWidget(), control.data()) << "the focus back on the control";
                if (auto *box = qobject_cast<QComboBox *>(control.data())) {
                    // A list left open closes as the lock comes, and none opens beneath it.
                    box->showPopup();
                    ui_settle();
                    route.lock();
                    box->showPopup();
                    ui_settle();
                    EXPECT_TRUE(lock_screen_on_top(&above)) << "above the lock screen: " << above;
                    route.unlock();
                    EXPECT_TRUE(window_state() == before) << "no list left open";
                }
                if (::testing::Test::HasFailure())
                    return;
            }
        }
        leave();
    }
    // The screens hold such controls: the player's source, the copy page's lists, the network
    // page's boxes, the demo page's buttons; a tour that found none would prove nothing.
    EXPECT_GE(found.size(), 9u);
}

TEST_F(ModalKeysTest, NoKeyReachesAControlBeneathTheLockScreenOnAnyScreen)
{
    no_key_reaches_a_control_beneath_the_lock_screen();
}

// The same where the window is one of the X server's, with its focus and its keyboard.
TEST_F(ModalKeysTest, NoKeyReachesAControlBeneathTheLockScreenOnAnyScreenOnX11)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under Xvfb by the ui_tests_on_x11 test)";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_get()));
    window_get()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_get()));
    no_key_reaches_a_control_beneath_the_lock_screen();
}

} // namespace
