// The level fader: the dB law and its positions, layout of track and travel, values in both
// modes, dragging the knob, and what the fader draws.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/fader.h"

namespace {

// Tests the fader at three levels: the plain function that turns dB into a position from 0 to
// 1000, the geometry computed from size, look and knob picture, and the widget driven by mouse
// events sent straight to it. Expected pixels are worked out from the geometry getter rather than
// fixed, because knob and font sizes come from resources. Geometry has to be read again after a
// change of look, size or value that moves what is being probed. Signal spies separate drags,
// which report new values, from setters, which stay silent.
class FaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 600, 1200, 0, UI_OPA_COVER, 0x0000, 0, 0);
        // A Qt child becomes visible only when its parent is shown, so the screen is shown before
        // the faders are.
        screen->show();
    }

    // A shown fader of w x h pixels.
    fader_t *make(int16_t w, int16_t h)
    {
        // The screen is passed as the parent, so tests leave the fader to it and need no clean-up
        // of their own.
        fader_t *f = fader_create(screen.get());
        ui_set_size(f, w, h);
        f->show();
        return f;
    }

    std::unique_ptr<ui_box_t> screen;
};

// Delivers one left-button event at a point in the widget's own coordinates. sendEvent returns
// after the widget has handled it, so the caller can check the result on the next line.
void mouse(QWidget *w, QEvent::Type type, QPoint pos)
{
    // Qt's convention: a move names no button as its cause but lists the left one as held, while a
    // release names the left button and lists none as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent ev(type, QPointF(pos), w->mapTo(w->window(), QPointF(pos)), w->mapToGlobal(QPointF(pos)), button,
                   buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// The centre of the knob where it is drawn now.
QPoint knob_centre(const fader_t *f)
{
    // The rectangle follows the value, so take this point after the last fader_set_value and
    // before the press.
    return fader_get_geometry(f).knob.center();
}

// Sets some fields of the look.
template <typename Change> void change_look(fader_t *f, Change change)
{
    // The setter takes the whole look, so the current one is read first and fields the caller does
    // not touch keep their values.
    fader_look_t look = fader_get_look(f);
    change(look);
    fader_set_look(f, look);
}

// The entries of a law are spread evenly over 0 to 1000, so 61 entries make 60 steps of about
// 16.7. A value between two entries is placed in proportion and the fraction is cut: entry 7
// stands at 7 * 1000 / 60 = 116.67, which gives 116.
TEST(FaderLaw, PositionsOfDbValues)
{
    struct case_t {
        float db;
        int32_t pos;
    };
    // -105 is half-way between entries 1 and 2, so 1.5 * 1000 / 60 = 25. NaN needs an answer of
    // its own, because comparisons with it are false and limits written as comparisons would let
    // it through.
    const std::array<case_t, 14> cases = {{
        {-120.0f, 0},   {-50.0f, 116},   {0.0f, 800},   {10.0f, 1000}, // exact entries
        {-115.0f, 8},                                                   // tie: the upper entry
        {-0.3f, 791},                                                   // tie inside the 0 dB segment
        {-105.0f, 25},                                                  // half-way in a 10 dB step
        {-49.5f, 121},  {-48.8f, 128},                                  // nearer the lower / upper entry
        {-200.0f, 0},   {-120.5f, 0},    {10.5f, 1000}, {90.0f, 1000},  // outside the law
        {std::numeric_limits<float>::quiet_NaN(), 0},
    }};
    for (const case_t &c : cases)
        EXPECT_EQ(fader_db_to_pos(fader_law.data(), FADER_LAW_COUNT, c.db), c.pos) << c.db;

    // Two entries make one step over the full 1000, so 2.5 of 10 dB gives 250.
    const std::array<float, 2> two = {0.0f, 10.0f};
    EXPECT_EQ(fader_db_to_pos(two.data(), 2, 5.0f), 500);
    EXPECT_EQ(fader_db_to_pos(two.data(), 2, 2.5f), 250);
    // One entry leaves count - 1 = 0 steps, so there is no segment to place a value in.
    EXPECT_EQ(fader_db_to_pos(two.data(), 1, 5.0f), 0) << "a law needs two entries";
    // The pointer is checked on its own, even when the count looks valid.
    EXPECT_EQ(fader_db_to_pos(nullptr, 61, 5.0f), 0);
}

TEST_F(FaderTest, DefaultsAndScaleMarks)
{
    // Created without the helper, because that would resize the fader and hide its initial size.
    fader_t *f = fader_create(screen.get());
    EXPECT_EQ(f->width(), 130);
    EXPECT_EQ(f->height(), 130);
    int32_t law_count = 0;
    EXPECT_EQ(fader_get_law(f, &law_count), fader_law.data());
    EXPECT_EQ(law_count, 61);
    EXPECT_EQ(fader_get_mode(f), FADER_MODE_TABLE);
    EXPECT_EQ(fader_get_min(f), 0);
    EXPECT_EQ(fader_get_max(f), 100);
    const fader_look_t look = fader_get_look(f);
    EXPECT_EQ(look.track_color, 0x0000);
    EXPECT_EQ(look.fill_color, 0x57EF);
    EXPECT_EQ(look.tick_color, 0xB5B6);
    EXPECT_EQ(look.track_width, 4);
    EXPECT_EQ(look.tick_len, 10);
    // -1 asks for a gap computed from the knob's width; the layout test below checks the formula.
    EXPECT_EQ(look.tick_gap_set, -1);
    EXPECT_EQ(look.label_gap, 4);
    EXPECT_EQ(look.knob_radius, 12);
    EXPECT_TRUE(look.show_labels);
    EXPECT_TRUE(look.fill);
    EXPECT_FALSE(look.glow);
    EXPECT_FALSE(look.centred);
    EXPECT_EQ(look.x_offset, 0);
    EXPECT_FALSE(fader_is_dragging(f));
    EXPECT_EQ(fader_get_value(f), 0.0f);
    EXPECT_STREQ(fader_get_knob_src(f).constData(), "0:res/common/img_slider_normal.png");
    EXPECT_GT(fader_get_geometry(f).knob.width(), 0);
    EXPECT_GT(fader_get_geometry(f).knob.height(), 0);
    EXPECT_EQ(f->contentsMargins(), QMargins(16, 16, 16, 16));
    EXPECT_TRUE(widget_is_class(f, &fader_class));

    // Positions sit on entries of the built-in law, with the fraction cut: 13 steps give 216.67,
    // stored as 216, and 55 steps give 916.67, stored as 916.
    const std::array<int32_t, FADER_MARK_COUNT> marks = {0, 116, 216, 333, 433, 533, 650, 800, 916, 1000};
    EXPECT_EQ(fader_get_mark_pos(), marks);
}

TEST_F(FaderTest, LayoutOfTrackTicksAndTravel)
{
    fader_t *f = make(130, 480);
    const int32_t kw = fader_get_geometry(f).knob.width();
    const int32_t kh = fader_get_geometry(f).knob.height();
    // The label column is as wide as this sample text in the fader's own font, so the expected
    // layout follows the font in use.
    const int32_t label_w = QFontMetrics(f->font()).horizontalAdvance(QStringLiteral("-00"));

    // The track is centred in what remains right of the label column and its gap of 4: the middle
    // between label_w + 4 and 130. A label width of 26 would give 80.
    const int32_t cx = (label_w + 130 + 4) / 2;
    fader_geometry_t g = fader_get_geometry(f);
    // Both corners are inclusive: columns cx - 2 to cx + 1 are 4 pixels, and row 463 is the last
    // one above the 16-pixel bottom margin (480 - 16 - 1).
    EXPECT_EQ(g.track, QRect(QPoint(cx - 2, 16), QPoint(cx + 1, 463)));
    // Half of what the knob's width leaves after a tick of 10 and the track of 4, but at least 4.
    // A knob 60 wide would give 23.
    EXPECT_EQ(g.tick_gap, std::max((kw - 10 - 4) / 2, 4));
    // Half a knob is kept free at both ends, so the knob stays within the margins at the limits of
    // its travel.
    EXPECT_EQ(g.travel_top, 16 + kh / 2);
    EXPECT_EQ(g.travel_bottom, 480 - 16 - kh / 2);
    EXPECT_EQ(fader_pos_row(f, 0), g.travel_bottom);
    // The two ends differ: position 0 falls on travel_bottom, position 1000 one row above
    // travel_top.
    EXPECT_EQ(fader_pos_row(f, 1000), g.travel_top - 1);

    // Centred, shifted, with a fixed tick gap: applied at once.
    change_look(f, [](fader_look_t &look) {
        look.centred = true;
        look.x_offset = 5;
        look.tick_gap_set = 2;
    });
    // Centred ignores the label column: half of 130, plus the shift of 5, less half the track's
    // width.
    EXPECT_EQ(fader_get_geometry(f).track.left(), 65 + 5 - 2);
    EXPECT_EQ(fader_get_geometry(f).tick_gap, 2);
    // A resize lays the fader out again but keeps the look, so the fixed gap of 2 survives.
    ui_set_size(f, 120, 480);
    EXPECT_EQ(fader_get_geometry(f).track.left(), 60 + 5 - 2);
    EXPECT_EQ(fader_get_geometry(f).tick_gap, 2);

    // A custom law drops the label column.
    change_look(f, [](fader_look_t &look) {
        look.centred = false;
        look.x_offset = 0;
    });
    const std::array<float, 3> law = {-10.0f, 0.0f, 10.0f};
    fader_set_table(f, law.data(), 3);
    // The label width drops out of the formula but the label gap of 4 stays: (120 + 4) / 2 - 2 =
    // 60.
    EXPECT_EQ(fader_get_geometry(f).track.left(), (120 + 4) / 2 - 2);
    // A null table selects the built-in law again, and its label column returns.
    fader_set_table(f, nullptr, 0);
    EXPECT_EQ(fader_get_geometry(f).track.left(), (label_w + 120 + 4) / 2 - 2);
    // Linear mode shows no labels either.
    fader_set_range(f, 0, 10);
    EXPECT_EQ(fader_get_geometry(f).track.left(), (120 + 4) / 2 - 2);

    // A knob picture that cannot be read is 0 x 0: minimal gap, travel on the track's ends.
    fader_set_knob_image(f, "0:res/common/no_such_picture.png");
    EXPECT_TRUE(fader_get_geometry(f).knob.isEmpty());
    EXPECT_EQ(fader_get_geometry(f).tick_gap, 2) << "the layout waits for the next change";
    // Back to the computed gap: a knob of width 0 gives (0 - 10 - 4) / 2 = -7, which the lower
    // limit raises to 4.
    change_look(f, [](fader_look_t &look) { look.tick_gap_set = -1; });
    g = fader_get_geometry(f);
    EXPECT_EQ(g.knob.size(), QSize(0, 0));
    EXPECT_EQ(g.tick_gap, 4);
    EXPECT_EQ(g.travel_top, 16);
    EXPECT_EQ(g.travel_bottom, 480 - 16);

    // The scale's setter: tick length, fixed gap and label gap, in the layout at once.
    fader_set_table(f, nullptr, 0);
    // The built-in law was restored just before, because linear mode has no label column and the
    // label width would be missing from the track's expected place.
    fader_set_ticks(f, 5, 3, 9);
    const fader_look_t look = fader_get_look(f);
    EXPECT_EQ(look.tick_len, 5);
    EXPECT_EQ(look.tick_gap_set, 3);
    EXPECT_EQ(look.label_gap, 9);
    EXPECT_EQ(fader_get_geometry(f).tick_gap, 3);
    EXPECT_EQ(fader_get_geometry(f).track.left(), (label_w + 120 + 9) / 2 - 2);
}

TEST_F(FaderTest, ValuesInBothModesWithoutEvents)
{
    fader_t *f = make(130, 480);
    // The spy is set up before the first setter, and its count is checked after the last one.
    QSignalSpy changed(f, &widget_base_t::value_changed);

    struct case_t {
        float set;
        float value;
        int32_t value_int;
    };
    // In table mode the value is kept as given, even -130, which is below the law's lowest entry.
    // The integer getter rounds halves away from zero: -0.5 reads as -1 and 2.5 as 3.
    const std::array<case_t, 5> table_cases = {{
        {-10.4f, -10.4f, -10}, {-0.5f, -0.5f, -1}, {2.5f, 2.5f, 3}, {-130.0f, -130.0f, -130}, {10.0f, 10.0f, 10},
    }};
    for (const case_t &c : table_cases) {
        fader_set_value(f, c.set);
        EXPECT_EQ(fader_get_value(f), c.value) << c.set;
        EXPECT_EQ(fader_get_value_int(f), c.value_int) << c.set;
    }

    // Table mode keeps 150 unlimited, so the limit checked next can come only from setting the
    // range.
    fader_set_value(f, 150.0f);
    fader_set_range(f, 0, 100);
    EXPECT_EQ(fader_get_mode(f), FADER_MODE_LINEAR);
    EXPECT_EQ(fader_get_value_int(f), 100) << "the range limits the kept value";
    // Linear mode stores whole numbers inside the range: 49.5 becomes 50.0 in the float getter as
    // well, and 150 becomes 100.
    const std::array<case_t, 5> linear_cases = {{
        {50.0f, 50.0f, 50}, {49.5f, 50.0f, 50}, {150.0f, 100.0f, 100}, {-3.0f, 0.0f, 0}, {7.4f, 7.0f, 7},
    }};
    for (const case_t &c : linear_cases) {
        fader_set_value(f, c.set);
        EXPECT_EQ(fader_get_value(f), c.value) << c.set;
        EXPECT_EQ(fader_get_value_int(f), c.value_int) << c.set;
    }
    fader_set_value(f, 50.0f);
    EXPECT_EQ(fader_get_pos(f), 500);

    // An empty range is ignored: mode, range and value stay.
    fader_set_range(f, 10, 10);
    // With equal ends the range has no width to scale a value by, so the whole call is dropped.
    EXPECT_EQ(fader_get_mode(f), FADER_MODE_LINEAR);
    EXPECT_EQ(fader_get_min(f), 0);
    EXPECT_EQ(fader_get_max(f), 100);
    EXPECT_EQ(fader_get_value_int(f), 50);

    // A value inside a new range is kept; the law is back to the built-in one.
    const std::array<float, 2> law = {0.0f, 1.0f};
    // This switches to table mode with a law of its own, so the next call has to change the mode
    // back and replace the law.
    fader_set_table(f, law.data(), 2);
    fader_set_range(f, -20, 60);
    EXPECT_EQ(fader_get_value_int(f), 50);
    int32_t law_count = 0;
    EXPECT_EQ(fader_get_law(f, &law_count), fader_law.data());
    EXPECT_EQ(law_count, FADER_LAW_COUNT);
    // (50 - -20) / (60 - -20) = 70 / 80, which is 875 of 1000.
    EXPECT_EQ(fader_get_pos(f), 875);

    // Back to dB-table mode: the value is kept.
    fader_set_table(f, nullptr, 0);
    EXPECT_EQ(fader_get_mode(f), FADER_MODE_TABLE);
    EXPECT_EQ(fader_get_value(f), 50.0f);
    // The kept value lies above the law's top of 10 dB, so the position stops at the upper end
    // while the value stays 50.
    EXPECT_EQ(fader_get_pos(f), 1000);

    EXPECT_EQ(changed.count(), 0) << "setters emit nothing";

    // No fader: setters do nothing, getters give the defaults.
    fader_set_value(nullptr, 3.0f);
    fader_set_range(nullptr, 0, 10);
    fader_set_ticks(nullptr, 1, 2, 3);
    EXPECT_EQ(fader_get_value(nullptr), 0.0f);
    EXPECT_EQ(fader_get_mode(nullptr), FADER_MODE_TABLE);
    EXPECT_FALSE(fader_is_dragging(nullptr));
}

TEST_F(FaderTest, DragFollowsTheFingerInDbMode)
{
    fader_t *f = make(130, 480);
    fader_set_value(f, -10.0f);
    // Travel depends on the fader's height and the knob's, not on the value, so one reading serves
    // the whole drag.
    const fader_geometry_t g = fader_get_geometry(f);
    QSignalSpy changed(f, &widget_base_t::value_changed);
    const QPoint grab = knob_centre(f);
    const int32_t x = grab.x();

    mouse(f, QEvent::MouseButtonPress, grab);
    EXPECT_TRUE(fader_is_dragging(f));

    mouse(f, QEvent::MouseMove, QPoint(x, g.travel_top - 30));
    EXPECT_EQ(fader_get_value(f), 10.0f);
    EXPECT_EQ(changed.count(), 1);
    mouse(f, QEvent::MouseMove, QPoint(x, g.travel_top - 30));
    // This is a new point, but still beyond the top, so the limited value stays at 10 and there is
    // nothing to report.
    mouse(f, QEvent::MouseMove, QPoint(x, g.travel_top - 40));
    EXPECT_EQ(changed.count(), 1) << "the same point or the same value emits nothing";

    mouse(f, QEvent::MouseMove, QPoint(x, g.travel_bottom + 30));
    EXPECT_EQ(fader_get_value(f), -120.0f);
    EXPECT_EQ(fader_get_value_int(f), -120);
    EXPECT_EQ(changed.count(), 2);

    // Inner rows: the knob is drawn under the finger.
    for (int32_t y = g.travel_top + 3; y < g.travel_bottom; y += 37) {
        mouse(f, QEvent::MouseMove, QPoint(x, y));
        // Row, position and value are converted back and forth with rounding, so the knob may
        // stand one row off the finger.
        EXPECT_LE(std::abs(fader_pos_row(f, fader_get_pos(f)) - y), 1) << y;
    }
    mouse(f, QEvent::MouseMove, QPoint(x, fader_pos_row(f, 800)));
    // The travel is at most 480 - 32 = 448 rows for 1000 positions, so one row spans more than two
    // positions and a drag need not hit 0 dB exactly.
    EXPECT_NEAR(fader_get_value(f), 0.0f, 0.15f);
    EXPECT_EQ(fader_get_value_int(f), static_cast<int32_t>(std::lround(fader_get_value(f))));

    mouse(f, QEvent::MouseButtonRelease, QPoint(x, fader_pos_row(f, 800)));
    EXPECT_FALSE(fader_is_dragging(f));
    // The count is taken after the release, so the move that follows is judged alone.
    const int before = changed.count();
    mouse(f, QEvent::MouseMove, QPoint(x, g.travel_top));
    EXPECT_EQ(changed.count(), before) << "no drag after the release";
}

TEST_F(FaderTest, DragValueRisesWithTheFingerAcrossEverySegment)
{
    // A travel of exactly 1000 rows: each row is one track position.
    fader_t *f = make(130, 100);
    // The first fader serves to learn the knob's height. The new height is the travel wanted, two
    // margins of 16 and one knob; the check below stops the test if halving the knob's height
    // loses a row.
    ui_set_size(f, 130, static_cast<int16_t>(1000 + 32 + fader_get_geometry(f).knob.height()));
    const fader_geometry_t g = fader_get_geometry(f);
    ASSERT_EQ(g.travel_bottom - g.travel_top, 1000);
    const QPoint grab = knob_centre(f);
    mouse(f, QEvent::MouseButtonPress, grab);
    ASSERT_TRUE(fader_is_dragging(f));
    // Lower than the law's bottom of -120 dB, so the first step passes the comparison.
    float last = -1000.0f;
    for (int32_t d = 0; d <= 1000; ++d) {
        mouse(f, QEvent::MouseMove, QPoint(grab.x(), g.travel_bottom - d));
        const float v = fader_get_value(f);
        // A value may repeat from one row to the next but must not fall, also where one segment of
        // the law meets the next.
        ASSERT_GE(v, last) << "position " << d;
        EXPECT_LE(std::abs(fader_get_pos(f) - d), 1) << "position " << d;
        last = v;
    }
    EXPECT_EQ(last, 10.0f);
    mouse(f, QEvent::MouseButtonRelease, grab);
}

TEST_F(FaderTest, DragInLinearModeAndWithACustomLaw)
{
    fader_t *f = make(130, 480);
    fader_set_range(f, 0, 100);
    fader_set_value(f, 20.0f);
    const fader_geometry_t g = fader_get_geometry(f);
    QSignalSpy changed(f, &widget_base_t::value_changed);
    const QPoint grab = knob_centre(f);
    mouse(f, QEvent::MouseButtonPress, grab);
    ASSERT_TRUE(fader_is_dragging(f));

    struct case_t {
        int32_t y;
        int32_t value;
    };
    const int32_t travel = g.travel_bottom - g.travel_top;
    // Neighbouring cases differ in value, and the first differs from the starting 20, so each of
    // the five moves must emit once. A quarter of the travel above the bottom gives 25.
    const std::array<case_t, 5> cases = {{
        {g.travel_top - 50, 100},
        {g.travel_bottom + 50, 0},
        {fader_pos_row(f, 500), 50},
        {g.travel_bottom - travel / 4, 25},
        {g.travel_top, 100},
    }};
    for (const case_t &c : cases) {
        mouse(f, QEvent::MouseMove, QPoint(grab.x(), c.y));
        EXPECT_EQ(fader_get_value_int(f), c.value) << c.y;
        EXPECT_EQ(fader_get_value(f), static_cast<float>(c.value)) << c.y;
    }
    EXPECT_EQ(changed.count(), 5);
    mouse(f, QEvent::MouseButtonRelease, grab);

    const std::array<float, 3> law = {-10.0f, 0.0f, 10.0f};
    fader_set_table(f, law.data(), 3);
    fader_set_value(f, 0.0f);
    // Read again, because setting the value has moved the knob. The travel rows in g still hold,
    // since height and knob picture are unchanged.
    const QPoint knob = knob_centre(f);
    mouse(f, QEvent::MouseButtonPress, knob);
    mouse(f, QEvent::MouseMove, QPoint(knob.x(), g.travel_top - 1));
    EXPECT_EQ(fader_get_value(f), 10.0f);
    mouse(f, QEvent::MouseMove, QPoint(knob.x(), g.travel_bottom - travel / 4));
    // Three entries make two steps of 500 positions. A quarter of the travel is position 250,
    // half-way from -10 to 0 dB; the tolerance covers the rounding to rows.
    EXPECT_NEAR(fader_get_value(f), -5.0f, 0.1f);
    mouse(f, QEvent::MouseButtonRelease, knob);
}

TEST_F(FaderTest, PressOutsideTheKnobDoesNothing)
{
    fader_t *f = make(130, 480);
    fader_set_value(f, -10.0f);
    QSignalSpy changed(f, &widget_base_t::value_changed);
    const fader_geometry_t g = fader_get_geometry(f);
    const QRect knob = g.knob;

    // QRect edges are inclusive, so one pixel above the top or left of the left edge is the
    // nearest miss on that side.
    const std::array<QPoint, 3> misses = {
        QPoint(knob.center().x(), knob.top() - 1),
        QPoint(knob.center().x(), knob.bottom() + 40),
        QPoint(knob.left() - 1, knob.center().y()),
    };
    for (const QPoint &p : misses) {
        mouse(f, QEvent::MouseButtonPress, p);
        EXPECT_FALSE(fader_is_dragging(f));
        // Had the press been taken as a grab, this move to the top would change the value.
        mouse(f, QEvent::MouseMove, QPoint(p.x(), g.travel_top));
        mouse(f, QEvent::MouseButtonRelease, QPoint(p.x(), g.travel_top));
        EXPECT_EQ(fader_get_value(f), -10.0f);
    }
    // The knob's border counts as the knob.
    mouse(f, QEvent::MouseButtonPress, knob.topLeft());
    EXPECT_TRUE(fader_is_dragging(f));
    mouse(f, QEvent::MouseButtonRelease, knob.topLeft());
    EXPECT_FALSE(fader_is_dragging(f));
    // Pressing and releasing on the knob without a move reports nothing either.
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(FaderTest, TooShortForTravelCannotBeMoved)
{
    // A knob picture that cannot be read gives a zero-sized knob that cannot be grabbed.
    fader_t *bare = make(130, 32);
    fader_set_knob_image(bare, "0:res/common/no_such_picture.png");
    // Changing the knob picture alone leaves the old layout in place; setting the ticks brings it
    // up to date.
    fader_set_ticks(bare, 10, 0, 4);
    fader_geometry_t g = fader_get_geometry(bare);
    ASSERT_EQ(g.travel_bottom - g.travel_top, 0);
    // The spot where the knob would stand. An empty QRect contains no point, so even a press here
    // misses it.
    const QPoint p(g.track.center().x(), g.travel_top);
    mouse(bare, QEvent::MouseButtonPress, p);
    EXPECT_FALSE(fader_is_dragging(bare));
    mouse(bare, QEvent::MouseButtonRelease, p);

    // A knob as high as the inside of the fader leaves no travel: it is grabbed, and a drag
    // cannot divide by the empty travel.
    fader_t *f = make(130, 100);
    const int32_t kh = fader_get_geometry(f).knob.height();
    // Halving and doubling drops an odd row, as the layout does. A knob 61 high gives a height of
    // 92, with the travel's top at 16 + 30 = 46 and its bottom at 92 - 16 - 30 = 46.
    ui_set_size(f, 130, static_cast<int16_t>(32 + kh / 2 * 2));
    g = fader_get_geometry(f);
    ASSERT_EQ(g.travel_bottom - g.travel_top, 0);
    QSignalSpy changed(f, &widget_base_t::value_changed);
    const QPoint grab = g.knob.center();
    mouse(f, QEvent::MouseButtonPress, grab);
    ASSERT_TRUE(fader_is_dragging(f));
    // One move up and one down: neither direction may change the value when there is no travel.
    mouse(f, QEvent::MouseMove, grab - QPoint(0, 5));
    mouse(f, QEvent::MouseMove, grab + QPoint(0, 5));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(fader_get_value(f), 0.0f);
    mouse(f, QEvent::MouseButtonRelease, grab);
}

TEST_F(FaderTest, DrawsTrackFillTicksLabelsAndKnob)
{
    fader_t *f = make(130, 480);
    fader_set_value(f, -7.0f);
    const int32_t tick_len = fader_get_look(f).tick_len;
    // Mark 3 stands at position 333, in the lower third of the travel.
    const int32_t mark_y = fader_pos_row(f, fader_get_mark_pos()[3]);
    // Where to look, from the layout in use: a column of the track, the middle of both ticks
    // of a mark, and the label column beside that mark.
    struct spots_t {
        QRect knob;
        int32_t tx;
        int32_t left_tick_x;
        int32_t right_tick_x;
        QRect label_box;
    };
    // A function rather than fixed numbers, because hiding the labels later shifts the track and
    // everything measured from it.
    const auto spots_of = [&] {
        const fader_geometry_t g = fader_get_geometry(f);
        // The track column is one pixel in from its edge, and the tick columns are half a tick's
        // length beyond the gap. The label box ends 5 pixels left of the tick, so no tick pixel
        // can be counted as text.
        return spots_t{g.knob, g.track.left() + 1, g.track.left() - g.tick_gap - tick_len / 2,
                       g.track.right() + g.tick_gap + 1 + tick_len / 2,
                       QRect(QPoint(0, mark_y - 8), QPoint(g.track.left() - g.tick_gap - tick_len - 5, mark_y + 8))};
    };
    spots_t at = spots_of();
    const QRect knob = at.knob;
    const int32_t tx = at.tx;
    const int32_t left_tick_x = at.left_tick_x;
    const int32_t right_tick_x = at.right_tick_x;
    const QRect label_box = at.label_box;

    // Counts exact matches, so blended pixels at the edges of letters do not count as the label's
    // colour.
    const auto count_in = [](const QImage &img, const QRect &box, const QColor &c) {
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                n += img.pixelColor(x, y) == c;
        return n;
    };

    QImage img = f->grab().toImage();
    EXPECT_EQ(img.pixelColor(tx, knob.top() - 20), ui_color(0x0000)) << "track above the knob";
    EXPECT_EQ(img.pixelColor(tx, knob.bottom() + 20), ui_color(0x57EF)) << "fill below the knob";
    EXPECT_EQ(img.pixelColor(left_tick_x, mark_y), ui_color(0xB5B6));
    EXPECT_EQ(img.pixelColor(right_tick_x, mark_y), ui_color(0xB5B6));
    // Three rows below the mark, clear of its tick.
    EXPECT_EQ(img.pixelColor(right_tick_x, mark_y + 3), ui_color(0xFFFF)) << "background";
    EXPECT_EQ(img.pixelColor(0, 240), ui_color(0xE71C)) << "border";
    int dark = 0;
    for (int y = knob.top(); y <= knob.bottom(); ++y)
        for (int x = knob.left(); x <= knob.right(); ++x)
            dark += img.pixelColor(x, y).lightness() < 128;
    // The white background and the bright fill are not dark, and the black track is just 4 pixels
    // wide, so a dark majority must come from the picture.
    EXPECT_GT(dark, knob.width() * knob.height() / 2) << "the knob picture over track and fill";
    EXPECT_EQ(img.pixelColor(knob.left() - 3, knob.center().y()), ui_color(0xFFFF)) << "no halo";
    EXPECT_GT(count_in(img, label_box, ui_color(0xB5B6)), 0) << "label of the mark";

    // Dragging with glow: a halo around the knob in the fill colour.
    change_look(f, [](fader_look_t &look) { look.glow = true; });
    // The halo belongs to a drag, so the button stays down while the picture is taken.
    mouse(f, QEvent::MouseButtonPress, knob.center());
    img = f->grab().toImage();
    const QColor halo = img.pixelColor(knob.left() - 3, knob.center().y());
    EXPECT_NE(halo, ui_color(0xFFFF));
    // The halo is blended with the white background, so its tint is compared rather than an exact
    // colour.
    EXPECT_GT(halo.green(), halo.red());
    mouse(f, QEvent::MouseButtonRelease, knob.center());

    // No labels, no fill: the track, now without a label column beside it, shows below the
    // knob and the label column stays empty.
    change_look(f, [](fader_look_t &look) {
        look.show_labels = false;
        look.fill = false;
        look.glow = false;
    });
    // Take the probes again before looking at the new picture: the old columns no longer match the
    // track and ticks.
    at = spots_of();
    EXPECT_LT(at.tx, tx) << "the track moves into the label column";
    img = f->grab().toImage();
    EXPECT_EQ(img.pixelColor(at.tx, at.knob.bottom() + 20), ui_color(0x0000));
    EXPECT_EQ(count_in(img, at.label_box, ui_color(0xB5B6)), 0);
    EXPECT_EQ(img.pixelColor(at.left_tick_x, mark_y), ui_color(0xB5B6)) << "ticks stay";
}

} // namespace

// The bottom mark "-∞" is as large as the other scale texts in the program's font at the
// strips' sizes: its ink (measured on a picture of the fader) is about as wide as that of
// "-50" and at least half as high.
TEST_F(FaderTest, MinusInfinityMarkIsAsLargeAsTheOtherMarks)
{
    for (const int32_t px : {10, 14, 16}) {
        fader_t *f = make(80, 400);
        // With background and border transparent, an opaque pixel in the label column has to be
        // text.
        ui_set_bg(f, 0x0000, UI_OPA_TRANSP);
        ui_set_border(f, 0, 0x0000, UI_OPA_TRANSP);
        f->setFont(*res_font_get(px, false));
        fader_set_value(f, 10.0f);  // the knob stands at the top, away from the two marks
        QCoreApplication::processEvents();
        // A new QImage holds undefined pixels, so it is cleared before drawing.
        QImage img(f->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        // Leaving out DrawWindowBackground keeps the picture transparent where the fader draws
        // nothing, which the alpha test below relies on.
        f->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        // The ink of a mark's text: the labels' column, one line high around the mark's row.
        const fader_geometry_t g = fader_get_geometry(f);
        const fader_look_t look = fader_get_look(f);
        // The right edge of the label texts: from the track leftwards, past the tick gap, the tick
        // and the label gap.
        const int32_t label_right = g.track.left() - g.tick_gap - look.tick_len - look.label_gap;
        const int32_t line_h = QFontMetrics(f->font()).height();
        const auto mark_ink = [&](int32_t mark) {
            // The scan covers one line height around this row: with a line of 17 and y = 100, rows
            // 92 to 108. Rows outside the picture are skipped, as the line around an end mark may
            // reach past it.
            const int32_t y = fader_pos_row(f, fader_get_mark_pos()[static_cast<size_t>(mark)]);
            // Starts as a null rectangle, which united() ignores, so the result is the box around
            // the inked pixels, or empty if there are none.
            QRect ink;
            for (int32_t yy = y - line_h / 2; yy < y - line_h / 2 + line_h; ++yy)
                for (int32_t x = 0; x <= label_right; ++x)
                    if (yy >= 0 && yy < img.height() && qAlpha(img.pixel(x, yy)) > 40)
                        ink = ink.united(QRect(x, yy, 1, 1));
            return ink;
        };
        const QRect inf = mark_ink(0);
        const QRect fifty = mark_ink(1);
        // An empty reference has width and height 0, and both comparisons below would then pass
        // without measuring anything.
        ASSERT_FALSE(fifty.isEmpty()) << px;
        EXPECT_GE(inf.width(), fifty.width() - 2)
            << px << " px: -∞ " << inf.width() << " wide, -50 " << fifty.width();
        // Doubling one side avoids the row an integer halving of the other could lose.
        EXPECT_GE(2 * inf.height(), fifty.height())
            << px << " px: -∞ " << inf.height() << " high, -50 " << fifty.height();
        // Removes the fader from the screen, so each font size is measured on a fresh one.
        delete f;
    }
}
