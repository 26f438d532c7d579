// Presses that a widget can no longer follow: for every widget class that tracks a press or a
// drag, the press ends when the widget is hidden (its page is switched away), loses the mouse
// grab, its window is deactivated or it is given another target (widget_retarget). Nothing is
// reported after that, whatever the finger still does, and the next press works as usual.
// The pointer leaving the window is not such a loss: on a real X server (the OnX11 case, run
// under Xvfb) a drag goes on outside the window, at the window's edge, until the release.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/ui/ui_util.h"
#include "app/widgets/dyn_graph.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/fader.h"
#include "app/widgets/gate_graph.h"
#include "app/widgets/matrix.h"
#include "app/widgets/pan_knob.h"
#include "app/widgets/scroll_list.h"
#include "app/widgets/sendbars.h"
#include "app/widgets/tile.h"
#include "platform/linux/window.h"

namespace {

// One widget under test: where a press takes hold, where the finger goes on, whether the widget
// follows a press, and how many values, writes or taps it reported.
struct probe_t {
    QWidget *widget = nullptr;
    QPoint grab;
    QPoint drag;
    std::optional<QPoint> start; // where the finger moves first for the press to take hold
    bool (*holding)(QWidget *widget) = nullptr;
    bool tap = false; // reports taps (a press and release in place) rather than drag steps
    int32_t reports = 0;
};

void count_report(probe_t *probe, QWidget *w)
{
    auto *widget = qobject_cast<widget_base_t *>(w);
    QObject::connect(widget, &widget_base_t::short_clicked, widget, [probe] { ++probe->reports; });
    QObject::connect(widget, &widget_base_t::long_pressed, widget, [probe] { ++probe->reports; });
}

bool button_down(QWidget *w)
{
    return qobject_cast<widget_base_t *>(w)->isDown();
}

void make_fader(QWidget *page, probe_t *p)
{
    fader_t *f = fader_create(page);
    ui_set_size(f, 100, 300);
    f->show();
    const QRect knob = fader_get_geometry(f).knob;
    p->widget = f;
    p->grab = knob.center();
    p->drag = knob.center() - QPoint(0, 80);
    p->holding = [](QWidget *w) { return fader_is_dragging(qobject_cast<fader_t *>(w)); };
    QObject::connect(f, &widget_base_t::value_changed, f, [p] { ++p->reports; });
}

void eq_report(eqgraph_widget_t *, eqgraph_section_t *, void *user)
{
    ++static_cast<probe_t *>(user)->reports;
}

void make_eq_graph(QWidget *page, probe_t *p)
{
    eqgraph_widget_t *g = eqgraph_create(page, nullptr, 0, nullptr, 0);
    g->show();
    eqgraph_add_band(g, 1000, 0, 1);
    eqgraph_set_callback(g, eq_report, p);
    const eqgraph_t *d = eqgraph_get(g);
    const double x = d->plot_w * (std::log(1000.0) - d->ln_f_min) / (d->ln_f_max - d->ln_f_min);
    const auto y = static_cast<int32_t>(std::lround(-d->db_min * d->plot_h / (d->db_max - d->db_min)));
    p->widget = g;
    p->grab = {d->plot_x + static_cast<int32_t>(x), d->plot_y + d->plot_h - y};
    p->drag = p->grab + QPoint(60, -30);
    p->holding = [](QWidget *w) { return eqgraph_get(static_cast<eqgraph_widget_t *>(w))->dragged != nullptr; };
}

void make_dyn_graph(QWidget *page, probe_t *p)
{
    dyngraph_widget_t *g = dyngraph_create(page, nullptr, 0, nullptr, 0);
    g->show();
    p->widget = g;
    p->grab = dyngraph_get_handles(g)[0];
    p->drag = p->grab - QPoint(40, 0);
    p->holding = [](QWidget *w) {
        return graph_plot_get(static_cast<dyngraph_base_t *>(w))->drag != DYNGRAPH_DRAG_NONE;
    };
    QObject::connect(g, &dyngraph_base_t::value_changed, g, [p] { ++p->reports; });
}

void make_gate_graph(QWidget *page, probe_t *p)
{
    gategraph_widget_t *g = gategraph_create(page, nullptr, 0, nullptr, 0);
    g->show();
    p->widget = g;
    p->grab = gategraph_get_points(g)[1];
    p->drag = p->grab + QPoint(30, -20);
    p->holding = [](QWidget *w) {
        return graph_plot_get(static_cast<dyngraph_base_t *>(w))->drag != GATEGRAPH_DRAG_NONE;
    };
    QObject::connect(g, &dyngraph_base_t::value_changed, g, [p] { ++p->reports; });
}

void make_pan_knob(QWidget *page, probe_t *p)
{
    QWidget *k = pan_create(page);
    k->show();
    p->widget = k;
    p->grab = {20, 20};
    p->drag = {24, 22};
    p->holding = button_down;
    p->tap = true;
    count_report(p, k);
}

void make_send_bars(QWidget *page, probe_t *p)
{
    QWidget *b = sendbars_create(page);
    b->show();
    p->widget = b;
    p->grab = {60, 100};
    p->drag = {64, 104};
    p->holding = button_down;
    p->tap = true;
    count_report(p, b);
}

void make_tile(QWidget *page, probe_t *p)
{
    QWidget *t = tile_create(page);
    t->show();
    p->widget = t;
    p->grab = {50, 30};
    p->drag = {54, 32};
    p->holding = button_down;
    p->tap = true;
    count_report(p, t);
}

void make_matrix(QWidget *page, probe_t *p)
{
    matrix_t *m = matrix_create(page);
    m->show();
    m->resize(480, 320);
    p->widget = m;
    // Row 2 is routed to column 2; the press is on column 5.
    const matrix_geometry_t g = matrix_get_geometry(m);
    p->grab = {g.col_x[5], g.row_y[2]};
    p->drag = p->grab + QPoint(2, 2);
    p->holding = [](QWidget *w) {
        int32_t row = -1;
        matrix_get_marked(static_cast<matrix_t *>(w), &row, nullptr);
        return row >= 0;
    };
    p->tap = true;
    QObject::connect(m, &widget_base_t::short_clicked, m, [p] { ++p->reports; });
}

void make_scroll_list(QWidget *page, probe_t *p)
{
    slist_widget_t *l = slist_create(page);
    ui_set_size(l, 200, 200);
    slist_set_item_height(l, 20);
    for (int32_t i = 0; i < 40; ++i)
        slist_add(l, -1, "row", nullptr);
    l->show();
    slist_get(l)->scroll = -300;
    p->widget = l;
    p->grab = {50, 50};
    p->drag = {50, 150};
    p->start = QPoint(50, 100);
    p->holding = [](QWidget *w) { return slist_get(qobject_cast<slist_widget_t *>(w))->dragging != 0; };
    p->tap = true;
    QObject::connect(l, &slist_widget_t::value_changed, l, [p] { ++p->reports; });
}

struct widget_case_t {
    const char *name;
    void (*make)(QWidget *page, probe_t *probe);
};

constexpr widget_case_t WIDGET_CASES[] = {
    {"fader", make_fader},           {"eq graph", make_eq_graph},   {"dynamics graph", make_dyn_graph},
    {"gate graph", make_gate_graph}, {"pan knob", make_pan_knob},   {"send bars", make_send_bars},
    {"tile", make_tile},             {"routing matrix", make_matrix}, {"scroll list", make_scroll_list},
};

void send_mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent ev(type, QPointF(pos), QPointF(w->mapTo(w->window(), pos)), QPointF(w->mapToGlobal(pos)), button,
                   buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

void send_plain(QWidget *w, QEvent::Type type)
{
    QEvent ev(type);
    QApplication::sendEvent(w, &ev);
}

struct loss_case_t {
    const char *name;
    void (*cause)(QWidget *page, const probe_t &probe);
};

constexpr loss_case_t LOSS_CASES[] = {
    {"page hidden", [](QWidget *page, const probe_t &) { page->hide(); }},
    {"mouse grab lost", [](QWidget *, const probe_t &p) { send_plain(p.widget, QEvent::UngrabMouse); }},
    {"window deactivated", [](QWidget *page, const probe_t &) { send_plain(page->window(), QEvent::WindowDeactivate); }},
    {"page given another target", [](QWidget *page, const probe_t &) { widget_retarget(page); }},
};

class PressLossTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 800, 600, 0, UI_OPA_COVER, 0x0000, 0, 0);
        screen->show();
    }

    std::unique_ptr<ui_box_t> screen;
};

TEST_F(PressLossTest, LostPressEndsAndReportsNothingMore)
{
    for (const widget_case_t &wc : WIDGET_CASES) {
        for (const loss_case_t &lc : LOSS_CASES) {
            SCOPED_TRACE(std::string(wc.name) + ", " + lc.name);
            auto *page = new ui_box_t(screen.get());
            page->setGeometry(0, 0, 800, 600);
            page->show();
            probe_t p;
            wc.make(page, &p);
            QCoreApplication::processEvents();

            send_mouse(p.widget, QEvent::MouseButtonPress, p.grab, Qt::LeftButton);
            if (p.start)
                send_mouse(p.widget, QEvent::MouseMove, *p.start, Qt::LeftButton);
            ASSERT_TRUE(p.holding(p.widget)) << "the press takes hold";
            p.reports = 0;
            // Buttons held down tell those that act while they are held (repeats, highlights).
            auto *button = qobject_cast<QAbstractButton *>(p.widget);
            const bool down = button && button->isDown();
            int32_t releases = 0;
            if (button)
                QObject::connect(button, &QAbstractButton::released, page, [&releases] { ++releases; });

            lc.cause(page, p);
            EXPECT_FALSE(p.holding(p.widget)) << "the press ends at once";
            // The finger goes on as if nothing happened, then lifts.
            send_mouse(p.widget, QEvent::MouseMove, p.drag, Qt::LeftButton);
            send_mouse(p.widget, QEvent::MouseMove, p.drag + QPoint(1, 1), Qt::LeftButton);
            EXPECT_FALSE(p.holding(p.widget));
            send_mouse(p.widget, QEvent::MouseButtonRelease, p.drag, Qt::NoButton);
            EXPECT_EQ(p.reports, 0) << "nothing reported after the press ended";
            EXPECT_EQ(releases, down ? 1 : 0) << "one release for a button that was down";
            if (button)
                QObject::disconnect(button, &QAbstractButton::released, page, nullptr);

            // The next press works as usual.
            page->show();
            QCoreApplication::processEvents();
            send_mouse(p.widget, QEvent::MouseButtonPress, p.grab, Qt::LeftButton);
            const QPoint lift = p.tap ? p.grab : p.drag;
            send_mouse(p.widget, QEvent::MouseMove, lift, Qt::LeftButton);
            send_mouse(p.widget, QEvent::MouseButtonRelease, lift, Qt::NoButton);
            EXPECT_GT(p.reports, 0) << "a new press reports again";
            delete page;
        }
    }
}

// Pointer input that the X server takes for the user's own: the XTEST extension's FakeInput
// request, sent on a connection of the test's own.
class x_pointer_t {
public:
    x_pointer_t() : conn(xcb_connect(nullptr, nullptr), &xcb_disconnect) {}

    bool usable() const
    {
        if (xcb_connection_has_error(conn.get()))
            return false;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(conn.get(), &xtest);
        return ext && ext->present;
    }
    void move_to(QPoint global) { fake(XCB_MOTION_NOTIFY, 0, global); }
    void press() { fake(XCB_BUTTON_PRESS, 1, {}); }
    void release() { fake(XCB_BUTTON_RELEASE, 1, {}); }

private:
    void fake(uint8_t type, uint8_t detail, QPoint at)
    {
        struct {
            uint8_t major;   // the extension's opcode, filled in by xcb
            uint8_t minor;   // FakeInput
            uint16_t length; // filled in by xcb
            uint8_t type;
            uint8_t detail;  // button number; 0: an absolute motion
            uint16_t pad0;
            uint32_t time;   // 0: at once
            uint32_t root;
            uint32_t pad1[2];
            int16_t x;
            int16_t y;
            uint8_t pad2[7];
            uint8_t device;  // 0: the core pointer
        } req{};
        static_assert(sizeof req == 36);
        req.type = type;
        req.detail = detail;
        req.root = xcb_setup_roots_iterator(xcb_get_setup(conn.get())).data->root;
        req.x = static_cast<int16_t>(at.x());
        req.y = static_cast<int16_t>(at.y());
        // xcb writes into the two parts before the request.
        iovec parts[4] = {};
        parts[2].iov_base = &req;
        parts[2].iov_len = sizeof req;
        xcb_protocol_request_t info = {2, &xtest, XTEST_FAKE_INPUT, 1};
        xcb_send_request(conn.get(), 0, parts + 2, &info);
        xcb_flush(conn.get());
    }

    static constexpr uint8_t XTEST_FAKE_INPUT = 2;
    static inline xcb_extension_t xtest = {"XTEST", 0};
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> conn;
};

// A drag whose pointer leaves the program's window: the X server keeps the press with the window,
// which hands its moves on at the client area's edge; the drag ends at the release only.
TEST(PressOutsideWindow, DragGoesOnOutsideTheWindowUntilTheReleaseOnX11)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under Xvfb by the ui_tests_on_x11 test)";
    x_pointer_t pointer;
    ASSERT_TRUE(pointer.usable()) << "the X server takes fake pointer input";
    QWidget *win = window_get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    const std::unique_ptr<fader_t> f(fader_create(window_screen()));
    // Its bottom near the window's bottom edge.
    f->setGeometry(600, win->height() - 350, 100, 340);
    f->show();
    f->raise();
    int32_t reports = 0;
    QObject::connect(f.get(), &widget_base_t::value_changed, f.get(), [&reports] { ++reports; });
    QCoreApplication::processEvents();

    const QPoint knob = f->mapToGlobal(fader_get_geometry(f.get()).knob.center());
    pointer.move_to(knob);
    pointer.press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fader_is_dragging(f.get()); }, 5000)) << "the knob is held";

    // 50 pixels below the window: the knob goes to the bottom, the drag goes on.
    pointer.move_to(win->mapToGlobal(QPoint(650, win->height() + 50)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fader_get_value(f.get()) == fader_law[0]; }, 5000))
        << "the fader follows the pointer outside the window, at the window's edge";
    EXPECT_TRUE(fader_is_dragging(f.get()));
    const int32_t outside = reports;
    EXPECT_GT(outside, 0);

    // Back inside, still held: the fader follows again.
    pointer.move_to(knob - QPoint(0, 60));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reports > outside && fader_get_value(f.get()) > fader_law[0]; }, 5000));
    pointer.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fader_is_dragging(f.get()); }, 5000)) << "the release ends the drag";
}

} // namespace
