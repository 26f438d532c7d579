// A user of the real executable, loaded into it by the tests (LD_PRELOAD) as a library of its own:
// once the device list shows a mixer it taps that row and "Connect", as a user would, and on
// SIGUSR1 it closes the window. Asked for the scene file (PROGRAM_USER_PLAN=scene-file) it works
// offline instead ("Demo") and goes to the scene page, where it chooses scene 1 and IMPORT, which
// opens the scene-file dialog. On an X server it closes the window as the window manager does
// (the close request to the window, which a modal dialog would keep from it); elsewhere through
// Qt. It prints "program user: ..." for each thing it did. Nothing of it is part of the program:
// it reaches the screen only through Qt (and the X server).
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int PROGRAM_USER_LOOK_MS = 50;
constexpr const char *PROGRAM_USER_PLAN_SCENE_FILE = "scene-file";
// The taps from the device list to the scene-file dialog, by the text each tapped place shows.
constexpr std::array<const char *, 5> PROGRAM_USER_SCENE_FILE_TAPS = {"Demo", "SYSTEM", "SCENE", "1)", "IMPORT"};

std::atomic<bool> program_user_close_asked{false};
bool program_user_connected = false;
bool program_user_wants_scene_file = false;
size_t program_user_taps_done = 0;
bool program_user_dialog_seen = false;

void program_user_on_signal(int)
{
    program_user_close_asked.store(true);
}

void program_user_say(const char *what, const char *text = "")
{
    std::printf("program user: %s%s\n", what, text);
    std::fflush(stdout);
}

// The first row of the device list that shows a device (its address is a property of the row).
QAbstractButton *program_user_device_row()
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *row = qobject_cast<QAbstractButton *>(w);
        if (row && row->isVisible() && row->property("devlist_ip").isValid())
            return row;
    }
    return nullptr;
}

// The button whose label reads text, among the children of root.
QAbstractButton *program_user_button(QWidget *root, const char *text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text() == QString::fromUtf8(text))
            if (auto *button = qobject_cast<QAbstractButton *>(label->parentWidget()))
                return button;
    return nullptr;
}

// Taps the place of the window where a visible label reads text, as a finger does: a press and a
// release at the label's centre, handed to the widget the window finds there. False when no
// such label is shown, or while something else covers it.
bool program_user_tap(const char *text)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QLabel *label : top->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text() != QString::fromUtf8(text))
                continue;
            const QPoint at = label->mapTo(top, label->rect().center());
            QWidget *target = top->childAt(at);
            if (!target || !(target == label || target->isAncestorOf(label) || label->isAncestorOf(target)))
                continue;
            const QPointF local = target->mapFrom(top, at);
            const QPointF global = top->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(target, &release);
            return true;
        }
    }
    return false;
}

// The program's window: the visible top-level widget that is no dialog.
QWidget *program_user_window()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QDialog *>(w))
            return w;
    return nullptr;
}

xcb_atom_t program_user_atom(xcb_connection_t *c, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The close request a window manager sends when the user closes a window (WM_DELETE_WINDOW),
// from a connection of its own to the X server.
bool program_user_close_as_window_manager(QWidget *window)
{
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr),
                                                                         &xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return false;
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = static_cast<xcb_window_t>(window->winId());
    ev.type = program_user_atom(c.get(), "WM_PROTOCOLS");
    ev.data.data32[0] = program_user_atom(c.get(), "WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    if (ev.type == xcb_atom_t{XCB_ATOM_NONE} || ev.data.data32[0] == xcb_atom_t{XCB_ATOM_NONE})
        return false;
    // Checked: the answer shows the server has handed the request on before the connection goes.
    const xcb_void_cookie_t sent = xcb_send_event_checked(c.get(), 0, ev.window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char *>(&ev));
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c.get(), sent),
                                                                          &std::free);
    return !error;
}

void program_user_close()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QWidget *window = program_user_window();
        if (window && program_user_close_as_window_manager(window))
            program_user_say("closing the window as the window manager does");
        return;
    }
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            program_user_say("closing the window");
            w->close();
        }
    }
}

// One step of the way to the scene-file dialog: the next tap once its place shows, then the
// dialog once it is open.
void program_user_scene_file_step()
{
    if (program_user_taps_done < PROGRAM_USER_SCENE_FILE_TAPS.size()) {
        const char *text = PROGRAM_USER_SCENE_FILE_TAPS[program_user_taps_done];
        if (program_user_tap(text)) {
            ++program_user_taps_done;
            program_user_say("tapped ", text);
        }
        return;
    }
    if (program_user_dialog_seen)
        return;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QFileDialog *>(w) && w->isVisible()) {
            program_user_dialog_seen = true;
            program_user_say("the scene-file dialog is open");
        }
    }
}

void program_user_connect_step()
{
    if (program_user_connected)
        return;
    QAbstractButton *row = program_user_device_row();
    if (!row)
        return;
    QAbstractButton *connect = program_user_button(row->window(), "Connect");
    if (!connect)
        return;
    row->click();
    connect->click();
    program_user_connected = true;
    program_user_say("tapped Connect");
}

void program_user_look()
{
    if (program_user_close_asked.exchange(false))
        program_user_close();
    if (program_user_wants_scene_file)
        program_user_scene_file_step();
    else
        program_user_connect_step();
}

// Called by Qt when the program makes its application object.
void program_user_start()
{
    const char *plan = std::getenv("PROGRAM_USER_PLAN");
    program_user_wants_scene_file = plan && std::strcmp(plan, PROGRAM_USER_PLAN_SCENE_FILE) == 0;
    struct sigaction sa {};
    sa.sa_handler = program_user_on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, nullptr);
    auto *look = new QTimer(QCoreApplication::instance());
    QObject::connect(look, &QTimer::timeout, look, program_user_look);
    look->start(PROGRAM_USER_LOOK_MS);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(program_user_start)
