// The soak benchmark's user of the real executable, loaded into it (LD_PRELOAD) as a library of
// its own. It takes one command a line from the descriptor SOAK_USER_CMD_FD and answers each
// with one line on SOAK_USER_REPLY_FD once it is done: "ok WHAT", "fail WHAT: why", or the
// figures asked for. It reaches the screen only through Qt, as a finger, a wheel and a keypad
// would (mouse and key events through the window system's entry, wheel events to the widget
// under the point), and chooses where to tap, drag and type with its own generator seeded from
// SOAK_USER_SEED. Commands:
//   connect     taps the first mixer of the device list and "Connect", and waits for it to close
//   build       shows every page, view and editor once (the pages are built on their first show)
//   tap, drag, wheel, key, page, editor, text, scene, reconnect
//               one action of that kind (see soak_user_actions)
// An action that finds the mixer's lock screen up answers "fail WHAT: locked".
//   stats       "stats widgets=N heap_used=B heap_free=B heap_mmap=B arenas=N"
//   quit        closes the window
// Between steps it lets the program's own main loop run (each step is a timer of its own): it
// never waits inside an event handler.
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QGuiApplication>
#include <QStyleHints>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// How often a step that waits for the screen looks again, and how long it may wait.
constexpr int SOAK_STEP_MS = 40;
constexpr int SOAK_STEP_LIMIT_MS = 10000;
// How often the device list's search is started again while it shows no mixer.
constexpr qint64 SOAK_REFRESH_MS = 3000;
// Held this long, a press is a long press.
constexpr int SOAK_LONG_PRESS_MS = 700;

// The window's parts the user finds by their place: the editors' close button, and the name
// buttons of the layer view's strips (two rows of four).
constexpr QPoint SOAK_EDITOR_CLOSE{33, 33};
constexpr std::array<QPoint, 8> SOAK_STRIP_NAMES = {{{97, 87}, {366, 87}, {636, 87}, {906, 87},
                                                     {97, 358}, {366, 358}, {636, 358}, {906, 358}}};
constexpr QPoint SOAK_SUBPAGE_CLOSE{1208, 92};
constexpr const char *SOAK_LINK_ICON = "brief_cont_wifi_btn";

constexpr std::array<const char *, 8> SOAK_TABS = {"CH1-8", "CH9-16", "ST-FX", "AUX1-8",
                                                   "DCA1-4", "FADER", "MEDIA", "SYSTEM"};
constexpr std::array<const char *, 4> SOAK_LAYER_TABS = {"CH1-8", "CH9-16", "ST-FX", "AUX1-8"};
constexpr std::array<const char *, 6> SOAK_MENU = {"SYSTEM", "SCENE", "COPY", "MUTE GROUP", "PHANTOM GROUP", "SIGNAL"};
// Where the tab bar and the settings menu lie: the menu's "SYSTEM" is not the tab's.
constexpr QRect SOAK_TAB_BAR{0, 0, 1280, 56};
constexpr QRect SOAK_MENU_COLUMN{0, 100, 230, 700};
constexpr std::array<const char *, 6> SOAK_SYS_PAGES = {"NETWORK", "RECORD", "PHONES", "VERSION", "LANGUAGE", "LOCK"};
// What a random tap or drag never starts on: what ends the show (factory reset, the lock),
// opens the desktop's file dialog, changes the language the user finds texts in, or drops the
// link (the reconnect action does that on purpose).
constexpr std::array<const char *, 5> SOAK_DENIED = {"RESET", "LOCK", "IMPORT", "EXPORT", "LANGUAGE"};
// What closes a question, a dialog or a notice the random taps opened.
constexpr std::array<const char *, 5> SOAK_CLOSERS = {"Cancel", "CANCEL", "NO", "CLOSE", "OK"};
constexpr std::array<Qt::Key, 14> SOAK_KEYS = {Qt::Key_Up,     Qt::Key_Down, Qt::Key_Left,   Qt::Key_Right,
                                               Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End,
                                               Qt::Key_Return, Qt::Key_Escape, Qt::Key_Backspace, Qt::Key_1,
                                               Qt::Key_5,      Qt::Key_0};
constexpr const char SOAK_NAME_CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -";

// A step: true when done, false to be tried again SOAK_STEP_MS later.
using soak_step_t = std::function<bool()>;

struct soak_user_t {
    std::mt19937 rng;
    int reply_fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::string cmd_buf;
    std::deque<std::string> commands;
    // The action under way: its name, its steps and how long the current step has waited.
    std::string what;
    std::deque<soak_step_t> steps;
    int waited_ms = 0;
    QTimer runner;
    bool busy = false;
    bool pressed = false;  // the finger is down
    bool in_step = false;
    qint64 refreshed_ms = 0;  // when the device list's search was last started again
};

soak_user_t *soak = nullptr;

int soak_rand(int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(soak->rng);
}

template <typename T, size_t N> T soak_pick(const std::array<T, N> &a)
{
    return a[static_cast<size_t>(soak_rand(0, static_cast<int>(N) - 1))];
}

// One line: a label's line breaks become spaces.
void soak_reply(std::string line)
{
    std::replace(line.begin(), line.end(), '\n', ' ');
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(soak->reply_fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// The program's window: the visible top-level widget that is the largest.
QWidget *soak_window()
{
    QWidget *best = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && (!best || w->width() * w->height() > best->width() * best->height()))
            best = w;
    return best;
}

// The visible label reading text whose centre the window shows (nothing covers it), and that
// centre in window coordinates.
QLabel *soak_find_label(const std::function<bool(const QString &)> &match, QPoint *at,
                        const std::function<bool(QLabel *)> &where = {})
{
    QWidget *top = soak_window();
    if (!top)
        return nullptr;
    std::vector<std::pair<QLabel *, QPoint>> found;
    for (QLabel *label : top->findChildren<QLabel *>()) {
        if (!label->isVisible() || !match(label->text()) || (where && !where(label)))
            continue;
        const QPoint c = label->mapTo(top, label->rect().center());
        QWidget *under = top->childAt(c);
        if (under && (under == label || under->isAncestorOf(label) || label->isAncestorOf(under)))
            found.emplace_back(label, c);
    }
    if (found.empty())
        return nullptr;
    const auto &pick = found[static_cast<size_t>(soak_rand(0, static_cast<int>(found.size()) - 1))];
    *at = pick.second;
    return pick.first;
}

QLabel *soak_label(const char *text, QPoint *at, const QRect &within = QRect(0, 0, 1 << 16, 1 << 16))
{
    const QString want = QString::fromUtf8(text);
    QWidget *top = soak_window();
    return soak_find_label(
        [&](const QString &t) { return t == want; }, at,
        [&](QLabel *label) { return top && within.contains(label->mapTo(top, label->rect().center())); });
}

bool soak_shows(const char *text)
{
    QPoint at;
    return soak_label(text, &at) != nullptr;
}

// Input as the window system hands it over: delivered at once, without running the event loop
// inside the step (the program's own main loop runs it between steps).
int soak_timestamp = 0;

void soak_mouse(QEvent::Type type, QPoint at)
{
    QWidget *top = soak_window();
    if (!top)
        return;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    if (type == QEvent::MouseMove && !soak->pressed)
        return;
    soak_timestamp += type == QEvent::MouseButtonPress ? QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1 : 10;
    qt_handleMouseEvent(top->windowHandle(), QPointF(at), QPointF(top->mapToGlobal(at)), held,
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, type, Qt::NoModifier,
                        soak_timestamp);
    if (type != QEvent::MouseMove)
        soak->pressed = type == QEvent::MouseButtonPress;
}

void soak_click(QPoint at)
{
    soak_mouse(QEvent::MouseButtonPress, at);
    soak_mouse(QEvent::MouseButtonRelease, at);
}

void soak_key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
{
    QWindow *win = QGuiApplication::focusWindow();
    if (!win)
        if (QWidget *top = soak_window())
            win = top->windowHandle();
    if (!win)
        return;
    qt_handleKeyEvent(win, QEvent::KeyPress, key, mods, text);
    qt_handleKeyEvent(win, QEvent::KeyRelease, key, mods, text);
}

bool soak_tap_label(const char *text, const QRect &within = QRect(0, 0, 1 << 16, 1 << 16))
{
    QPoint at;
    if (!soak_label(text, &at, within))
        return false;
    soak_click(at);
    return true;
}

// A widget of the window whose object name is name, shown.
QWidget *soak_named(const char *name)
{
    QWidget *top = soak_window();
    if (!top)
        return nullptr;
    QWidget *w = top->findChild<QWidget *>(QString::fromLatin1(name));
    return w && w->isVisible() ? w : nullptr;
}

// The point lies on what a random tap must not start on.
bool soak_denied(QPoint at)
{
    QWidget *top = soak_window();
    if (!top)
        return true;
    if (QWidget *icon = soak_named(SOAK_LINK_ICON))
        if (QRect(icon->mapTo(top, QPoint(0, 0)), icon->size()).adjusted(-8, -8, 8, 8).contains(at))
            return true;
    for (QLabel *label : top->findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        const QString text = label->text();
        const bool denied = std::any_of(SOAK_DENIED.begin(), SOAK_DENIED.end(),
                                        [&](const char *d) { return text == QString::fromUtf8(d); });
        if (!denied)
            continue;
        QWidget *box = label->parentWidget() ? label->parentWidget() : label;
        if (QRect(box->mapTo(top, QPoint(0, 0)), box->size()).adjusted(-8, -8, 8, 8).contains(at))
            return true;
    }
    return false;
}

QPoint soak_random_point()
{
    QWidget *top = soak_window();
    const int w = top ? top->width() : 1280;
    const int h = top ? top->height() : 800;
    for (int i = 0; i < 50; ++i) {
        const QPoint p(soak_rand(2, w - 3), soak_rand(2, h - 3));
        if (!soak_denied(p))
            return p;
    }
    return {w / 2, h / 2};
}

// The device list's first row that shows a mixer (its address is a property of the row).
QWidget *soak_device_row()
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->isVisible() && w->property("devlist_ip").isValid())
            return w;
    return nullptr;
}

bool soak_device_list_open()
{
    return soak_device_row() || soak_shows("Connect");
}

// Taps the middle of a widget of the window.
bool soak_tap_widget(QWidget *w)
{
    QWidget *top = soak_window();
    if (!w || !top)
        return false;
    soak_click(w->mapTo(top, w->rect().center()));
    return true;
}

// Taps the mixer's row and "Connect"; with no row (the search met a mixer that did not answer),
// "Refresh" now and then, as a user would, until one shows. True once tapped.
bool soak_tap_device()
{
    if (!soak_tap_widget(soak_device_row())) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - soak->refreshed_ms >= SOAK_REFRESH_MS) {
            soak->refreshed_ms = now;
            soak_tap_label("Refresh");
        }
        return false;
    }
    soak_tap_label("Connect");
    return true;
}


QLineEdit *soak_edit_box()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *e = qobject_cast<QLineEdit *>(w); e && e->isVisible())
            return e;
    return nullptr;
}

// The layer tabs are shown: no editor, dialog or list covers the top of the screen.
bool soak_at_tabs()
{
    QPoint at;
    return soak_label("SYSTEM", &at, SOAK_TAB_BAR) && !soak_device_list_open() && !soak_edit_box();
}

// Steps.

void soak_add(soak_step_t step)
{
    soak->steps.push_back(std::move(step));
}

void soak_add_wait(int ms)
{
    auto until = std::make_shared<qint64>(-1);
    soak_add([until, ms] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (*until < 0)
            *until = now + ms;
        return now >= *until;
    });
}

void soak_add_tap(const char *text)
{
    soak_add([text] { return soak_tap_label(text); });
}

void soak_add_tab(const char *text)
{
    soak_add([text] { return soak_tap_label(text, SOAK_TAB_BAR); });
}

void soak_add_menu(const char *text)
{
    soak_add([text] { return soak_tap_label(text, SOAK_MENU_COLUMN); });
}

// Back to the layer tabs from wherever the screen is: the text entry cancelled, a question or
// dialog closed, an editor closed, the device list connected again.
void soak_add_home()
{
    soak_add([] {
        if (soak_at_tabs())
            return true;
        if (soak_device_list_open()) {
            soak_tap_device();
            return false;
        }
        if (soak_edit_box()) {
            soak_key(Qt::Key_Escape);
            return false;
        }
        for (const char *closer : SOAK_CLOSERS)
            if (soak_tap_label(closer))
                return false;
        soak_click(SOAK_EDITOR_CLOSE);
        return false;
    });
}

void soak_add_type_text()
{
    soak_add([] { return soak_edit_box() != nullptr; });
    soak_add([] {
        QLineEdit *e = soak_edit_box();
        if (!e)
            return false;
        std::string name;
        const int n = soak_rand(1, 12);
        for (int i = 0; i < n; ++i)
            name += SOAK_NAME_CHARS[soak_rand(0, static_cast<int>(sizeof SOAK_NAME_CHARS) - 2)];
        soak_key(Qt::Key_A, Qt::ControlModifier);
        for (char c : name)
            soak_key(std::isalpha(static_cast<unsigned char>(c)) ? Qt::Key_A + (std::toupper(c) - 'A')
                     : std::isdigit(static_cast<unsigned char>(c)) ? Qt::Key_0 + (c - '0')
                     : c == ' ' ? Qt::Key_Space : Qt::Key_Minus,
                     Qt::NoModifier, QString(QChar(c)));
        soak_key(Qt::Key_Return);
        return true;
    });
    soak_add([] { return soak_edit_box() == nullptr; });
}

// A layer view's strip's name button (DCA1-4: an EDIT button) opens its editor: the strip at
// index of the layer, a random one for -1.
void soak_add_open_strip_editor(const char *tab, int index = -1)
{
    soak_add_home();
    soak_add_tab(tab);
    soak_add_wait(100);
    soak_add([tab, index] {
        if (std::strcmp(tab, "DCA1-4") == 0)
            return soak_tap_label("EDIT");
        // The stereo and effect layer has five strips: three above, two below.
        static constexpr std::array<size_t, 5> st_fx = {0, 1, 2, 4, 5};
        const bool five = std::strcmp(tab, "ST-FX") == 0;
        const size_t at = index >= 0 ? static_cast<size_t>(index) : five ? soak_pick(st_fx) : soak_rand(0, 7);
        soak_click(SOAK_STRIP_NAMES[at]);
        return true;
    });
    soak_add([] {
        QPoint at;
        return !soak_label("SYSTEM", &at, SOAK_TAB_BAR);
    });
}

void soak_add_system_page(const char *menu)
{
    soak_add_home();
    soak_add_tab("SYSTEM");
    soak_add_menu(menu);
    // The system menu's own page shows its buttons again once a page it opened is closed.
    if (std::strcmp(menu, "SYSTEM") == 0)
        soak_add([] {
            if (soak_shows("VERSION"))
                return true;
            soak_click(SOAK_SUBPAGE_CLOSE);
            return false;
        });
}

// The actions.

void soak_action_tap()
{
    // One tap in ten is held for a long press.
    const bool hold = soak_rand(0, 9) == 0;
    auto at = std::make_shared<QPoint>();
    soak_add([at, hold] {
        QWidget *top = soak_window();
        if (!top)
            return false;
        *at = soak_random_point();
        if (hold)
            soak_mouse(QEvent::MouseButtonPress, *at);
        else
            soak_click(*at);
        return true;
    });
    if (!hold)
        return;
    soak_add_wait(SOAK_LONG_PRESS_MS);
    soak_add([at] {
        soak_mouse(QEvent::MouseButtonRelease, *at);
        return true;
    });
}

void soak_action_drag()
{
    auto pos = std::make_shared<QPoint>(soak_random_point());
    soak_add([pos] {
        soak_mouse(QEvent::MouseButtonPress, *pos);
        return true;
    });
    const int moves = soak_rand(3, 12);
    const int dx = soak_rand(-40, 40);
    const int dy = soak_rand(-40, 40);
    for (int i = 0; i < moves; ++i) {
        soak_add_wait(soak_rand(10, 40));
        soak_add([pos, dx, dy] {
            QWidget *top = soak_window();
            if (!top)
                return true;
            *pos = QPoint(std::clamp(pos->x() + dx + soak_rand(-8, 8), 0, top->width() - 1),
                          std::clamp(pos->y() + dy + soak_rand(-8, 8), 0, top->height() - 1));
            soak_mouse(QEvent::MouseMove, *pos);
            return true;
        });
    }
    soak_add([pos] {
        soak_mouse(QEvent::MouseButtonRelease, *pos);
        return true;
    });
}

void soak_action_wheel()
{
    const int turns = soak_rand(1, 6);
    const QPoint at = soak_random_point();
    const int dir = soak_rand(0, 1) ? 120 : -120;
    for (int i = 0; i < turns; ++i) {
        soak_add([at, dir] {
            QWidget *top = soak_window();
            if (!top)
                return true;
            QWidget *target = top->childAt(at);
            if (!target)
                target = top;
            QWheelEvent ev(QPointF(target->mapFrom(top, at)), QPointF(top->mapToGlobal(at)), QPoint(), QPoint(0, dir),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &ev);
            return true;
        });
        soak_add_wait(30);
    }
}

void soak_action_key()
{
    soak_add([] {
        soak_key(soak_pick(SOAK_KEYS));
        return true;
    });
}

void soak_action_page()
{
    soak_add_home();
    const char *tab = soak_pick(SOAK_TABS);
    soak_add_tab(tab);
    if (std::strcmp(tab, "SYSTEM") == 0) {
        const char *menu = soak_pick(SOAK_MENU);
        soak_add_system_page(menu);
        if (std::strcmp(menu, "SYSTEM") == 0 && soak_rand(0, 1)) {
            static constexpr std::array<const char *, 4> pages = {"NETWORK", "RECORD", "PHONES", "VERSION"};
            soak_add_tap(soak_pick(pages));
        }
    }
}

void soak_action_editor()
{
    static constexpr std::array<const char *, 5> layers = {"CH1-8", "CH9-16", "ST-FX", "AUX1-8", "DCA1-4"};
    soak_add_open_strip_editor(soak_pick(layers));
    if (soak_rand(0, 1))
        soak_add_home();
}

void soak_action_text()
{
    if (soak_rand(0, 1)) {
        const int row = soak_rand(1, 12);
        soak_add_system_page("SCENE");
        soak_add([row] { return soak_tap_label((std::to_string(row) + ")").c_str()); });
        soak_add_tap("RENAME");
    } else {
        soak_add_open_strip_editor(soak_rand(0, 1) ? "CH1-8" : "CH9-16");
        // The name button is on the editor's input view, which its INPUT tile shows.
        soak_add([] {
            QPoint at;
            if (!soak_find_label([](const QString &t) { return t.startsWith(QStringLiteral("Name:")); }, &at)) {
                soak_tap_label("INPUT");
                return false;
            }
            soak_click(at);
            return true;
        });
    }
    soak_add_type_text();
    soak_add_home();
}

void soak_action_scene()
{
    const int row = soak_rand(1, 12);
    soak_add_system_page("SCENE");
    soak_add([row] { return soak_tap_label((std::to_string(row) + ")").c_str()); });
    soak_add_tap("CALL");
    soak_add([] { return soak_shows("CALL SUCCESS!") || soak_shows("CALL FAIL!"); });
}

void soak_action_connect()
{
    soak_add(soak_tap_device);
    soak_add([] { return !soak_device_list_open(); });
}

void soak_action_reconnect()
{
    soak_add_home();
    soak_add([] { return soak_tap_widget(soak_named(SOAK_LINK_ICON)); });
    soak_add([] { return soak_device_list_open(); });
    soak_action_connect();
}

// Every page, view and editor once.
void soak_action_build()
{
    for (const char *tab : SOAK_TABS) {
        soak_add_home();
        soak_add_tab(tab);
        soak_add_wait(200);
    }
    for (const char *menu : SOAK_MENU) {
        soak_add_system_page(menu);
        soak_add_wait(200);
    }
    for (const char *page : SOAK_SYS_PAGES) {
        if (std::strcmp(page, "LOCK") == 0)
            continue;
        soak_add_system_page("SYSTEM");
        soak_add_tap(page);
        soak_add_wait(300);
    }
    // An editor of each kind: an input channel, a stereo input, an effect, an output, a DCA.
    static constexpr std::array<std::pair<const char *, int>, 5> editors = {
        {{"CH1-8", 0}, {"ST-FX", 0}, {"ST-FX", 4}, {"AUX1-8", 0}, {"DCA1-4", 0}}};
    for (const auto &[layer, index] : editors) {
        soak_add_open_strip_editor(layer, index);
        soak_add_wait(300);
    }
    soak_add_home();
}

void soak_stats()
{
    const struct mallinfo2 mi = mallinfo2();
    int arenas = 0;
    char *buf = nullptr;
    size_t len = 0;
    if (FILE *f = open_memstream(&buf, &len)) {
        malloc_info(0, f);
        std::fclose(f);
        for (const char *p = buf; (p = std::strstr(p, "<heap nr=")) != nullptr; ++p)
            ++arenas;
        std::free(buf);
    }
    char line[256];
    std::snprintf(line, sizeof line, "stats widgets=%lld heap_used=%zu heap_free=%zu heap_mmap=%zu arenas=%d",
                  static_cast<long long>(QApplication::allWidgets().size()), mi.uordblks, mi.fordblks, mi.hblkhd,
                  arenas);
    soak_reply(line);
}

void soak_next_command();

void soak_finish(bool ok, const std::string &why)
{
    soak->runner.stop();
    soak->steps.clear();
    soak->busy = false;
    soak_reply(ok ? "ok " + soak->what : "fail " + soak->what + ": " + why);
    QTimer::singleShot(0, soak_next_command);
}

// Where a step got stuck: how many steps were left and what the screen shows.
std::string soak_stuck_at()
{
    std::string text = "a step did not come about (" + std::to_string(soak->steps.size()) + " left); the screen shows:";
    if (QWidget *top = soak_window()) {
        for (QLabel *label : top->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty() && text.size() < 400)
                text += " [" + label->text().toStdString() + "]";
    }
    return text;
}

void soak_run_steps()
{
    // A step that opened a dialog of its own event loop is still running: the timer fires inside it.
    if (soak->in_step)
        return;
    // The mixer locked the screen: nothing gets past it but the password (the mixer unlocks
    // it, the benchmark's side asks the simulator to).
    if (soak_shows("Unlock")) {
        soak_finish(false, "locked");
        return;
    }
    while (!soak->steps.empty()) {
        soak_step_t step = soak->steps.front();
        soak->in_step = true;
        const bool done = step();
        soak->in_step = false;
        if (!done) {
            soak->waited_ms += SOAK_STEP_MS;
            if (soak->waited_ms > SOAK_STEP_LIMIT_MS)
                soak_finish(false, soak_stuck_at());
            return;
        }
        soak->steps.pop_front();
        soak->waited_ms = 0;
        // One step per run: the program's main loop handles what the step did first.
        if (!soak->steps.empty())
            return;
    }
    soak_finish(true, "");
}

void soak_start(const std::string &cmd)
{
    soak->what = cmd;
    soak->waited_ms = 0;
    soak->steps.clear();
    static const std::vector<std::pair<const char *, void (*)()>> actions = {
        {"tap", soak_action_tap},         {"drag", soak_action_drag},     {"wheel", soak_action_wheel},
        {"key", soak_action_key},         {"page", soak_action_page},     {"editor", soak_action_editor},
        {"text", soak_action_text},       {"scene", soak_action_scene},   {"reconnect", soak_action_reconnect},
        {"connect", soak_action_connect}, {"build", soak_action_build},
    };
    if (cmd == "stats") {
        soak_stats();
        QTimer::singleShot(0, soak_next_command);
        return;
    }
    if (cmd == "quit") {
        soak_reply("ok quit");
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        return;
    }
    for (const auto &a : actions) {
        if (cmd == a.first) {
            a.second();
            soak->busy = true;
            soak->runner.start(SOAK_STEP_MS);
            return;
        }
    }
    soak_reply("fail " + cmd + ": no such command");
    QTimer::singleShot(0, soak_next_command);
}

void soak_next_command()
{
    if (soak->busy || soak->commands.empty())
        return;
    const std::string cmd = soak->commands.front();
    soak->commands.pop_front();
    soak_start(cmd);
}

void soak_read_commands(int fd)
{
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
        soak->notifier->setEnabled(false);
        return;
    }
    soak->cmd_buf.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = soak->cmd_buf.find('\n')) != std::string::npos;) {
        soak->commands.push_back(soak->cmd_buf.substr(0, nl));
        soak->cmd_buf.erase(0, nl + 1);
    }
    soak_next_command();
}

// Called by Qt when the program makes its application object.
void soak_user_start()
{
    const char *cmd_fd = std::getenv("SOAK_USER_CMD_FD");
    const char *reply_fd = std::getenv("SOAK_USER_REPLY_FD");
    const char *seed = std::getenv("SOAK_USER_SEED");
    if (!cmd_fd || !reply_fd)
        return;
    soak = new soak_user_t;
    soak->rng.seed(seed ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : 1u);
    soak->reply_fd = std::atoi(reply_fd);
    const int fd = std::atoi(cmd_fd);
    soak->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(soak->notifier.get(), &QSocketNotifier::activated, [fd] { soak_read_commands(fd); });
    QObject::connect(&soak->runner, &QTimer::timeout, soak_run_steps);
    soak_reply("hello " + std::to_string(getpid()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(soak_user_start)
