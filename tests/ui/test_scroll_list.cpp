// The scrolling text list: rows and their texts, selection, paging and scrolling a row into
// view, taps, drags with their bounce and glide, the wheel over it in the program's window, and
// the drawn rows.
#include <QAnimationDriver>
#include <QApplication>
#include <QEasingCurve>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/ui_util.h"
#include "app/widgets/scroll_list.h"
#include "platform/linux/window.h"

namespace {

struct tap_t {
    slist_widget_t *list;
    int32_t index;
    slist_item_t *item;
};
std::vector<tap_t> taps;

void record_tap(slist_widget_t *list, int32_t index, slist_item_t *item)
{
    taps.push_back({list, index, item});
}

class ScrollListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        taps.clear();
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 400, 400, 0, UI_OPA_COVER, 0x0000, 0, 0);
        screen->show();
    }

    // A shown list of rows of 20 pixels whose view_height is view (no padding, no border).
    slist_widget_t *make(int32_t rows, int16_t view)
    {
        slist_widget_t *l = slist_create(screen.get());
        ui_set_pad(l, 0);
        ui_set_border(l, 0, 0x0000, UI_OPA_TRANSP);
        ui_set_size(l, 200, static_cast<int16_t>(view + 1));
        slist_set_item_height(l, 20);
        for (int32_t i = 0; i < rows; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "row %d", static_cast<int>(i));
            slist_add(l, -1, text, nullptr);
        }
        slist_set_callback(l, record_tap);
        l->show();
        return l;
    }

    // Sends a mouse event at (x, y) of the list, at ms on the input clock.
    static void mouse(QWidget *w, QEvent::Type type, int32_t y, quint64 ms)
    {
        const QPointF pos(50, y);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent ev(type, pos, w->mapTo(w->window(), pos), w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        ev.setTimestamp(ms);
        QApplication::sendEvent(w, &ev);
    }

    // A quick upward flick (40 px in 50 ms, released at once): the list glides on after it.
    static void flick_up(QWidget *l)
    {
        mouse(l, QEvent::MouseButtonPress, 190, 1000);
        mouse(l, QEvent::MouseMove, 170, 1025);
        mouse(l, QEvent::MouseMove, 150, 1050);
        mouse(l, QEvent::MouseButtonRelease, 150, 1055);
    }

    // Runs the list's animation to its end in frames of step_ms.
    static void run_anim(slist_widget_t *l, int step_ms)
    {
        for (int t = step_ms; slist_get_anim(l).running; t += step_ms)
            slist_set_anim_time(l, std::min(t, slist_get_anim(l).duration_ms));
    }

    std::unique_ptr<ui_box_t> screen;
};

TEST_F(ScrollListTest, RowsTextsAndOrder)
{
    slist_widget_t *l = make(0, 100);
    slist_t *s = slist_get(l);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->selected, -1);
    EXPECT_EQ(s->first_index, -1);
    EXPECT_EQ(slist_get_item(l, 0), nullptr);

    int user_a = 0;
    int user_b = 0;
    EXPECT_EQ(slist_add(l, -1, "alpha", &user_a), 0);
    EXPECT_EQ(s->first_index, 0);
    EXPECT_EQ(s->first_item, slist_get_item(l, 0));
    EXPECT_EQ(slist_add(l, -1, "gamma", nullptr), 1);
    EXPECT_EQ(slist_add(l, 1, "beta", &user_b), 1) << "inserted before row 1";
    EXPECT_EQ(slist_add(l, 9, "delta", nullptr), 3) << "past the end: appended, its real index";
    EXPECT_EQ(slist_get_count(l), 4);

    const std::array<const char *, 4> order = {"alpha", "beta", "gamma", "delta"};
    slist_item_t *item = slist_get_item(l, 0);
    for (const char *text : order) {
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->text.data(), text);
        EXPECT_STREQ(item->suffix.data(), "");
        item = slist_next_item(l, item);
    }
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(slist_next_item(l, nullptr), nullptr);
    EXPECT_EQ(slist_get_item(l, 1)->user, &user_b);
    EXPECT_EQ(slist_get_item(l, 0)->user, &user_a);
    EXPECT_EQ(slist_get_item(l, 4), nullptr);
    EXPECT_EQ(slist_get_item(l, -1), nullptr);

    // Texts are cut to 63 bytes, never inside a character.
    const std::string long_text(100, 'x');
    slist_add(l, -1, long_text.c_str(), nullptr);
    EXPECT_EQ(std::string(slist_get_item(l, 4)->text.data()), long_text.substr(0, 63));
    const std::string wide = std::string(62, 'a') + "\xC3\xA9" + "z";
    slist_add(l, -1, wide.c_str(), nullptr);
    EXPECT_EQ(std::string(slist_get_item(l, 5)->text.data()), std::string(62, 'a'));
    const std::string fits = std::string(61, 'a') + "\xC3\xA9" + "z";
    slist_add(l, -1, fits.c_str(), nullptr);
    EXPECT_EQ(std::string(slist_get_item(l, 6)->text.data()), std::string(61, 'a') + "\xC3\xA9");
}

TEST_F(ScrollListTest, SelectAndClearEmitWithoutCallback)
{
    slist_widget_t *l = make(5, 100);
    slist_widget_t *w = l;
    QSignalSpy changed(w, &slist_widget_t::value_changed);

    slist_select(l, 3);
    EXPECT_EQ(slist_get_selected(l), 3);
    EXPECT_EQ(changed.count(), 1);
    slist_select(l, 5);
    slist_select(l, -1);
    EXPECT_EQ(slist_get_selected(l), 3);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(taps.empty()) << "selecting calls no item callback";

    slist_page_down(l);
    slist_clear(l);
    EXPECT_EQ(changed.count(), 2);
    const slist_t *s = slist_get(l);
    EXPECT_EQ(s->count, 0);
    EXPECT_EQ(s->selected, -1);
    EXPECT_EQ(s->scroll, 0);
    EXPECT_EQ(s->first_item, nullptr);
    EXPECT_EQ(s->first_index, -1);
    EXPECT_EQ(s->first_offset, 0);
    EXPECT_EQ(slist_get_item(l, 0), nullptr);

    // A row height below one pixel is refused.
    slist_set_item_height(l, 0);
    EXPECT_EQ(s->item_height, 20);
}

TEST_F(ScrollListTest, PagingAndScrollingIntoView)
{
    slist_widget_t *l = make(20, 99);
    slist_t *s = slist_get(l);
    ASSERT_EQ(s->view_height, 99);

    struct case_t {
        void (*op)(slist_widget_t *);
        int32_t from;
        int32_t to;
    };
    const std::array<case_t, 6> cases = {{
        {slist_page_down, 0, -99},
        {slist_page_down, -200, -299},
        {slist_page_down, -300, -301},
        {slist_page_up, -50, 0},
        {slist_page_up, -150, -51},
        {slist_page_up, -301, -202},
    }};
    for (const case_t &c : cases) {
        s->scroll = c.from;
        c.op(l);
        EXPECT_EQ(s->scroll, c.to) << c.from;
    }

    struct scroll_case_t {
        int32_t from;
        int32_t index;
        int32_t to;
    };
    const std::array<scroll_case_t, 6> scrolls = {{
        {0, 2, 0},      // fully visible
        {0, 4, 0},      // partly visible at the bottom
        {-10, 0, -10},  // partly visible at the top
        {0, 19, -301},  // the end stays at the bottom
        {0, 5, -100},   // to the top
        {-200, 3, -60}, // above the view
    }};
    for (const scroll_case_t &c : scrolls) {
        s->scroll = c.from;
        slist_scroll_to(l, c.index);
        EXPECT_EQ(s->scroll, c.to) << c.index;
    }
    EXPECT_EQ(s->first_index, 3);
    EXPECT_EQ(s->first_item, slist_get_item(l, 3));
    EXPECT_EQ(s->first_offset, 0);
    slist_scroll_to(l, 20);
    EXPECT_EQ(s->scroll, -60);

    // The first visible row follows the scroll.
    s->scroll = -30;
    slist_page_up(l);
    EXPECT_EQ(s->first_index, 0);
    EXPECT_EQ(s->first_offset, 0);
    s->scroll = -129;
    slist_page_down(l);
    EXPECT_EQ(s->scroll, -228);
    EXPECT_EQ(s->first_index, 11);
    EXPECT_EQ(s->first_offset, -8);

    // A list that fits: paging keeps it at the top.
    slist_widget_t *shortl = make(3, 99);
    slist_page_down(shortl);
    EXPECT_EQ(slist_get(shortl)->scroll, 0);
    slist_page_up(shortl);
    EXPECT_EQ(slist_get(shortl)->scroll, 0);
}

TEST_F(ScrollListTest, TapsSelectRows)
{
    slist_widget_t *l = make(20, 99);
    slist_widget_t *w = l;
    QSignalSpy changed(w, &slist_widget_t::value_changed);

    // A finger that moves less than the dead zone taps.
    mouse(l, QEvent::MouseButtonPress, 45, 1000);
    mouse(l, QEvent::MouseMove, 50, 1030);
    mouse(l, QEvent::MouseButtonRelease, 50, 1060);
    EXPECT_EQ(slist_get_selected(l), 2);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].list, l);
    EXPECT_EQ(taps[0].index, 2);
    EXPECT_EQ(taps[0].item, slist_get_item(l, 2));

    // Scrolled: the row under the finger.
    slist_get(l)->scroll = -130;
    mouse(l, QEvent::MouseButtonPress, 5, 2000);
    mouse(l, QEvent::MouseButtonRelease, 5, 2010);
    EXPECT_EQ(slist_get_selected(l), 6);

    // Below the last row, or above row 0 of a list pulled down: nothing.
    slist_widget_t *shortl = make(3, 99);
    mouse(shortl, QEvent::MouseButtonPress, 70, 3000);
    mouse(shortl, QEvent::MouseButtonRelease, 70, 3010);
    slist_get(shortl)->scroll = 30;
    mouse(shortl, QEvent::MouseButtonPress, 10, 3100);
    mouse(shortl, QEvent::MouseButtonRelease, 10, 3110);
    EXPECT_EQ(slist_get_selected(shortl), -1);
    EXPECT_EQ(taps.size(), 2u);
}

// The rows under a held finger are replaced (a folder's files in place of another's): the press
// ends with them, its release selects none of the new rows and a drag moves them no more.
TEST_F(ScrollListTest, ClearingTheRowsEndsThePressOnThem)
{
    slist_widget_t *l = make(20, 99);
    const auto refill = [l] {
        slist_clear(l);
        for (int32_t i = 0; i < 20; ++i)
            slist_add(l, -1, "new", nullptr);
    };
    mouse(l, QEvent::MouseButtonPress, 45, 1000);
    refill();
    mouse(l, QEvent::MouseButtonRelease, 45, 1030);
    EXPECT_EQ(slist_get_selected(l), -1) << "the tap ended with the old rows";
    EXPECT_TRUE(taps.empty());

    mouse(l, QEvent::MouseButtonPress, 80, 2000);
    mouse(l, QEvent::MouseMove, 40, 2030);
    ASSERT_NE(slist_get(l)->dragging, 0);
    refill();
    EXPECT_EQ(slist_get(l)->dragging, 0);
    mouse(l, QEvent::MouseMove, 20, 2060);
    mouse(l, QEvent::MouseButtonRelease, 20, 2090);
    EXPECT_EQ(slist_get(l)->scroll, 0) << "the new rows stay at the top";
    EXPECT_TRUE(taps.empty());

    // The next press taps the new rows.
    mouse(l, QEvent::MouseButtonPress, 45, 3000);
    mouse(l, QEvent::MouseButtonRelease, 45, 3030);
    EXPECT_EQ(slist_get_selected(l), 2);
    EXPECT_EQ(taps.size(), 1u);
}

TEST_F(ScrollListTest, DragsFollowTheFingerAndBounceBack)
{
    slist_widget_t *l = make(3, 100);
    slist_widget_t *w = l;
    slist_t *s = slist_get(l);

    // Down past the top: follows the finger minus the dead zone, bounces back in 200 ms.
    mouse(l, QEvent::MouseButtonPress, 20, 1000);
    mouse(l, QEvent::MouseMove, 29, 1030);
    EXPECT_EQ(s->dragging, 0) << "inside the dead zone";
    EXPECT_EQ(s->scroll, 0);
    mouse(l, QEvent::MouseMove, 30, 1060);
    EXPECT_EQ(s->dragging, 1);
    EXPECT_EQ(s->dead_zone, 10);
    mouse(l, QEvent::MouseMove, 70, 1090);
    EXPECT_EQ(s->scroll, 40);
    EXPECT_EQ(s->drag_dist, 40);
    mouse(l, QEvent::MouseButtonRelease, 70, 1100);
    EXPECT_EQ(s->dragging, 0);
    EXPECT_EQ(s->dead_zone, 0);
    EXPECT_TRUE(slist_get_anim(w).running);
    EXPECT_EQ(slist_get_anim(w).duration_ms, 200);
    EXPECT_EQ(slist_get_anim(w).kind, SLIST_ANIM_SCROLL) << "a bounce";
    slist_set_anim_time(w, 100);
    EXPECT_GT(s->scroll, 0);
    EXPECT_LT(s->scroll, 20) << "ease-out: more than half the way at half the time";
    run_anim(l, 1000);
    EXPECT_EQ(s->scroll, 0);
    EXPECT_EQ(slist_get_selected(l), -1) << "a drag never selects";
    EXPECT_TRUE(taps.empty());

    // Up on a list that fits: back to the top in 500 ms.
    mouse(l, QEvent::MouseButtonPress, 80, 2000);
    mouse(l, QEvent::MouseMove, 40, 2030);
    EXPECT_EQ(s->dead_zone, -10);
    EXPECT_EQ(s->scroll, -30);
    mouse(l, QEvent::MouseButtonRelease, 40, 2040);
    EXPECT_EQ(slist_get_anim(w).duration_ms, 500);
    run_anim(l, 30);
    EXPECT_EQ(s->scroll, 0);

    // Up past the end of a long list: to the end in 200 ms.
    slist_widget_t *longl = make(20, 99);
    slist_widget_t *lw = longl;
    slist_t *ls = slist_get(longl);
    ls->scroll = -290;
    mouse(longl, QEvent::MouseButtonPress, 90, 3000);
    mouse(longl, QEvent::MouseMove, 40, 3030);
    EXPECT_EQ(ls->scroll, -330);
    mouse(longl, QEvent::MouseButtonRelease, 40, 3040);
    EXPECT_EQ(slist_get_anim(lw).duration_ms, 200);
    // A touch during the bounce lands it at once; the drag then starts from there.
    mouse(longl, QEvent::MouseButtonPress, 40, 3050);
    EXPECT_EQ(ls->scroll, -301);
    EXPECT_FALSE(slist_get_anim(lw).running);
    mouse(longl, QEvent::MouseMove, 70, 3080);
    EXPECT_EQ(ls->scroll, -281);
    EXPECT_EQ(ls->first_index, 14);
    EXPECT_EQ(ls->first_offset, -1);

    // Released exactly at the top: nothing moves.
    mouse(longl, QEvent::MouseMove, 351, 3110);
    EXPECT_EQ(ls->scroll, 0);
    mouse(longl, QEvent::MouseButtonRelease, 351, 3120);
    EXPECT_FALSE(slist_get_anim(lw).running);
    EXPECT_EQ(ls->scroll, 0);
}

TEST_F(ScrollListTest, FlickGlidesAndStopsAtTheEnds)
{
    slist_widget_t *l = make(40, 99);
    slist_widget_t *w = l;
    slist_t *s = slist_get(l);
    const int32_t end = 99 - 40 * 20;

    // Flick up at 12 pixels per 30 ms from the middle.
    s->scroll = -300;
    mouse(l, QEvent::MouseButtonPress, 90, 1000);
    mouse(l, QEvent::MouseMove, 78, 1030);
    mouse(l, QEvent::MouseMove, 66, 1060);
    mouse(l, QEvent::MouseMove, 60, 1075);
    EXPECT_EQ(s->velocity, -12) << "6 pixels in 15 ms";
    EXPECT_EQ(s->scroll, -320);
    mouse(l, QEvent::MouseButtonRelease, 60, 1080);
    EXPECT_TRUE(slist_get_anim(w).running);
    EXPECT_EQ(slist_get_anim(w).duration_ms, 1000);
    EXPECT_EQ(slist_get_anim(w).kind, SLIST_ANIM_MOMENTUM) << "a glide";
    int32_t last = s->scroll;
    for (int t = 30; slist_get_anim(w).running; t += 30) {
        slist_set_anim_time(w, std::min(t, 1000));
        EXPECT_LE(s->scroll, last) << t;
        last = s->scroll;
    }
    // About 12 pixels a step, slowing: far more than one step, less than 33 full steps.
    EXPECT_LT(s->scroll, -320 - 60);
    EXPECT_GT(s->scroll, -320 - 12 * 33);

    // The same glide counted at another frame rate travels about as far.
    const int32_t distance = -320 - s->scroll;
    s->scroll = -300;
    mouse(l, QEvent::MouseButtonPress, 90, 2000);
    mouse(l, QEvent::MouseMove, 78, 2030);
    mouse(l, QEvent::MouseMove, 66, 2060);
    mouse(l, QEvent::MouseMove, 60, 2075);
    mouse(l, QEvent::MouseButtonRelease, 60, 2080);
    run_anim(l, 16);
    EXPECT_NEAR(-320 - s->scroll, distance, 3);

    // A hard flick stops at the end.
    s->scroll = end + 100;
    mouse(l, QEvent::MouseButtonPress, 90, 3000);
    mouse(l, QEvent::MouseMove, 30, 3010);
    mouse(l, QEvent::MouseButtonRelease, 30, 3015);
    EXPECT_EQ(slist_get_anim(w).duration_ms, 1000) << "a glide, not a bounce";
    EXPECT_EQ(slist_get_anim(w).kind, SLIST_ANIM_MOMENTUM);
    run_anim(l, 30);
    EXPECT_EQ(s->scroll, end);

    // And at the top.
    s->scroll = -40;
    mouse(l, QEvent::MouseButtonPress, 10, 4000);
    mouse(l, QEvent::MouseMove, 30, 4010);
    mouse(l, QEvent::MouseMove, 50, 4020);
    mouse(l, QEvent::MouseButtonRelease, 50, 4025);
    EXPECT_EQ(slist_get_anim(w).duration_ms, 1000);
    run_anim(l, 30);
    EXPECT_EQ(s->scroll, 0);

    // A finger that rests before lifting does not glide.
    s->scroll = -300;
    mouse(l, QEvent::MouseButtonPress, 90, 5000);
    mouse(l, QEvent::MouseMove, 60, 5030);
    mouse(l, QEvent::MouseButtonRelease, 60, 5100);
    run_anim(l, 30);
    EXPECT_EQ(s->scroll, -320);
}

// The animation clock, driven by the test: each run advances it and lets the animations step.
class anim_clock_t : public QAnimationDriver {
public:
    anim_clock_t() { install(); }
    ~anim_clock_t() override { uninstall(); }
    qint64 elapsed() const override { return now; }
    void run(qint64 ms)
    {
        QCoreApplication::processEvents(); // animations start from a queued call
        now += ms;
        advance();
    }

private:
    qint64 now = 0;
};

// How far the glide rule carries a flick whose last step moved v0 pixels per 30 ms: the
// velocity falls from v0 to 0 over 1000 ms along the ease-out curve, and one step every
// 30 ms adds the velocity of that moment.
double glide_rule(double v0)
{
    QEasingCurve ease(QEasingCurve::BezierSpline);
    ease.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    double sum = 0.0;
    for (int t = 30; t <= 1000; t += 30)
        sum += v0 * (1.0 - ease.valueForProgress(t / 1000.0));
    return sum;
}

TEST_F(ScrollListTest, FlickGlidesAsFarAsTheRuleOnTheAnimationClock)
{
    const struct {
        int cadence_ms; // a move of 20 pixels up every cadence_ms
        int frame_ms;   // the animation clock's frame
    } cases[] = {{20, 16}, {25, 16}, {30, 16}, {30, 30}, {100, 16}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.cadence_ms) + " ms per move, frames of " + std::to_string(c.frame_ms) + " ms");
        anim_clock_t clock;
        slist_widget_t *l = make(200, 199);
        slist_widget_t *w = l;
        slist_t *s = slist_get(l);
        s->scroll = -1000;
        quint64 t = 1000;
        int32_t y = 190;
        mouse(l, QEvent::MouseButtonPress, y, t);
        for (int i = 0; i < 6; ++i) {
            t += c.cadence_ms;
            y -= 20;
            mouse(l, QEvent::MouseMove, y, t);
        }
        mouse(l, QEvent::MouseButtonRelease, y, t + 5);
        const int32_t released_at = s->scroll;
        for (int ms = 0; ms < 2000 && (ms < 100 || slist_get_anim(w).running); ms += c.frame_ms)
            clock.run(c.frame_ms);
        EXPECT_FALSE(slist_get_anim(w).running);
        const double rule = glide_rule(20.0 * 30.0 / c.cadence_ms);
        EXPECT_NEAR(released_at - s->scroll, rule, rule * 0.05 + 2.0);
        delete l;
    }
}

TEST_F(ScrollListTest, PressStopsAGlideOnTheAnimationClock)
{
    anim_clock_t clock;
    slist_widget_t *l = make(200, 199);
    slist_t *s = slist_get(l);
    s->scroll = -1000;
    flick_up(l);
    for (int ms = 0; ms < 200; ms += 16)
        clock.run(16);
    const int32_t gliding = s->scroll;
    EXPECT_LT(gliding, -1020 - 40) << "the glide is under way";
    mouse(l, QEvent::MouseButtonPress, 100, 2000);
    for (int ms = 0; ms < 1000; ms += 16)
        clock.run(16);
    EXPECT_EQ(s->scroll, gliding) << "a press stops the glide where it is";
    mouse(l, QEvent::MouseButtonRelease, 100, 2010);
}

TEST_F(ScrollListTest, DrawsVisibleRowsSeparatorsAndSelection)
{
    slist_widget_t *l = make(8, 99);
    slist_select(l, 1);
    const QColor sel = ui_color(0x5C7C);
    const QColor bg = ui_color(0xFFFF);

    QImage img = l->grab().toImage();
    EXPECT_EQ(img.pixelColor(150, 30), sel) << "selected row 1";
    EXPECT_EQ(img.pixelColor(150, 10), bg);
    const QColor sep = img.pixelColor(150, 19);
    EXPECT_NE(sep, bg) << "separator under row 0";
    EXPECT_GT(sep.lightness(), 150) << "a faint grey";
    EXPECT_EQ(img.pixelColor(150, 20), sel) << "row 1's highlight starts below row 0's separator";
    EXPECT_EQ(img.pixelColor(150, 38), sel);
    EXPECT_EQ(img.pixelColor(150, 39), sep) << "and ends above its own";
    int ink = 0;
    for (int y = 40; y < 59; ++y)
        for (int x = 0; x < 60; ++x)
            ink += img.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(ink, 0) << "text of row 2";

    // Scrolled by 30: row 1 is cut at the top, the separator of the last row is not drawn.
    slist_get(l)->scroll = -30;
    slist_scroll_to(l, 2);
    ASSERT_EQ(slist_get(l)->first_index, 1);
    img = l->grab().toImage();
    EXPECT_EQ(img.pixelColor(150, 5), sel);
    EXPECT_EQ(img.pixelColor(150, 10), bg) << "below row 1 (its separator row 9)";

    slist_get(l)->scroll = 99 - 160;
    slist_scroll_to(l, 7);
    img = l->grab().toImage();
    EXPECT_EQ(img.pixelColor(150, 98), bg) << "no separator under the last row";
    EXPECT_EQ(img.pixelColor(150, 78), sep) << "separator under row 6";
}

} // namespace

namespace {

std::vector<uint32_t> wheel_encoder_keys;

void wheel_record_encoder(uint32_t key)
{
    wheel_encoder_keys.push_back(key);
}

// A list in the program's window, where the window routes the wheel; the encoder's keys recorded.
class ScrollListWheelTest : public ScrollListTest {
protected:
    void SetUp() override
    {
        ScrollListTest::SetUp();
        wheel_encoder_keys.clear();
        window_set_encoder_cb(wheel_record_encoder);
    }
    void TearDown() override
    {
        window_set_encoder_cb(nullptr);
        delete list;
        ScrollListTest::TearDown();
    }

    slist_widget_t *make_in_window(int32_t rows, int16_t view)
    {
        list = make(rows, view);
        list->setParent(window_screen());
        list->show();
        return list;
    }

    // The wheel turned by angle over the middle of w, as the window system sends it.
    static void wheel(QWidget *w, int angle)
    {
        const QPointF pos(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }

    slist_widget_t *list = nullptr;
};

} // namespace

// The wheel over the list moves its rows by the desktop's wheel lines per notch, within its ends,
// and never turns the encoder, not even at an end or with no rows to move.
TEST_F(ScrollListWheelTest, TheWheelScrollsTheRowsAndTurnsNoEncoder)
{
    const int32_t notch = QApplication::wheelScrollLines() * 20;
    ASSERT_GT(notch, 0);
    const int32_t end = 99 - 40 * 20;
    struct case_t {
        const char *name;
        int32_t rows;
        int32_t from;
        std::vector<int> angles;
        int32_t to;
    };
    const case_t cases[] = {
        {"a notch towards the user shows later rows", 40, 0, {-120}, -notch},
        {"and away from the user earlier ones", 40, -300, {120}, -300 + notch},
        {"two half notches of a fine wheel make one", 40, -300, {-60, -60}, -300 - notch},
        {"a fine wheel's eighths add up", 40, -300, {-15, -15, -15, -15, -15, -15, -15, -15}, -300 - notch},
        {"at the top the rows stay", 40, 0, {120, 120}, 0},
        {"the top is a stop", 40, -notch / 2, {120}, 0},
        {"at the end the rows stay", 40, end, {-120, -120}, end},
        {"the end is a stop", 40, end + notch / 2, {-120}, end},
        {"every row can be reached", 40, 0, std::vector<int>(40, -120), end},
        {"rows that fit stay", 3, 0, {-120, 120, -120}, 0},
        {"no rows", 0, 0, {-120, 120}, 0},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        slist_widget_t *l = make_in_window(c.rows, 99);
        slist_get(l)->scroll = c.from;
        for (const int angle : c.angles)
            wheel(l, angle);
        EXPECT_EQ(slist_get(l)->scroll, c.to);
        if (c.to != c.from) {
            EXPECT_EQ(slist_get(l)->first_index, -(c.to / 20)) << "the visible rows follow";
        }
        EXPECT_TRUE(wheel_encoder_keys.empty()) << "the wheel over the list turns no encoder";
        delete list;
        list = nullptr;
    }
}

// The wheel stops a glide where it is and moves on from there; while a finger holds the list
// the wheel leaves the rows to the finger.
TEST_F(ScrollListWheelTest, TheWheelStopsAGlideAndLeavesAHeldListToTheFinger)
{
    const int32_t notch = QApplication::wheelScrollLines() * 20;
    slist_widget_t *l = make_in_window(200, 199);
    slist_t *s = slist_get(l);
    s->scroll = -1000;
    flick_up(l);
    slist_set_anim_time(l, 200);
    ASSERT_TRUE(slist_get_anim(l).running);
    const int32_t gliding = s->scroll;
    wheel(l, 120);
    EXPECT_FALSE(slist_get_anim(l).running) << "the glide stopped";
    EXPECT_EQ(s->scroll, gliding + notch);

    mouse(l, QEvent::MouseButtonPress, 100, 2000);
    mouse(l, QEvent::MouseMove, 80, 2020);
    const int32_t held = s->scroll;
    wheel(l, -120);
    EXPECT_EQ(s->scroll, held) << "the finger holds the rows";
    mouse(l, QEvent::MouseButtonRelease, 80, 2030);
    EXPECT_TRUE(wheel_encoder_keys.empty());
}
