// Dynamics graph: square layout and grid, the transfer curve's corners, threshold and ratio
// drags with their limits, the on/off state, compact mode, the redraw timer, the picture,
// handles that never cover an axis text, and both handles shown apart, inside the plot and taken
// by a press at every threshold, ratio and make-up gain.
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/dyn_graph.h"
#include "app/widgets/gate_graph.h"
#include "tests/ui/graph_handles.h"

namespace {

constexpr int32_t TIMER_WAIT_MS = 10000;

class DynGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 800, 600, 0, UI_OPA_COVER, 0x0000, 0, 0);
    }

    // A graph of the given size, shown.
    dyngraph_widget_t *make(int16_t w, int16_t h, bool compact, const dyngraph_grid_t *grid = nullptr, int32_t count = 0)
    {
        dyngraph_widget_t *g = dyngraph_create(screen.get(), grid, count, grid, count);
        ui_set_size(g, w, h);
        g->show();
        if (compact)
            dyngraph_set_compact(g, true);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return g;
    }

    std::unique_ptr<ui_box_t> screen;
};

// The dB value of a point of the curve, from its pixel position.
double x_db(const graph_plot_t *d, QPoint p)
{
    return d->x_min + (p.x() - d->plot_x) * (d->x_max - d->x_min) / d->plot_w;
}

double y_db(const graph_plot_t *d, QPoint p)
{
    return d->y_min + (d->plot_y + d->plot_h - p.y()) * (d->y_max - d->y_min) / d->plot_h;
}

// Corner k of the curve: left end, knee, right end.
QPoint corner(const dyngraph_widget_t *g, size_t k)
{
    return dyngraph_get_points(g)[k];
}

void drag(QWidget *g, QPoint from, QPoint to)
{
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(g, to);
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, to);
}

bool wait_paused(const graph_plot_t *d)
{
    return QTest::qWaitFor([d] { return !d->timer->isActive(); }, TIMER_WAIT_MS);
}

} // namespace

TEST_F(DynGraphTest, DefaultsAndCompactLayout)
{
    dyngraph_widget_t *g = make(320, 240, true);
    const graph_plot_t *d = graph_plot_get(g);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(g->size(), QSize(320, 240));
    EXPECT_EQ(d->active, 1);
    EXPECT_EQ(dyngraph_get_threshold(g), -20.0);
    EXPECT_EQ(dyngraph_get_ratio(g), 2.0);
    EXPECT_EQ(dyngraph_get_gain(g), 0.0);
    EXPECT_EQ(d->x_grid_count, 6);
    EXPECT_EQ(d->y_grid_count, 6);
    // Compact: no label space; the 316 x 236 area becomes a 236 square centred across.
    EXPECT_EQ(d->label_w, 0);
    EXPECT_EQ(d->label_h, 0);
    EXPECT_EQ(d->axis_gap, 0);
    EXPECT_EQ(QRect(d->plot_x, d->plot_y, d->plot_w, d->plot_h), QRect(42, 2, 236, 236));
    EXPECT_EQ(d->square_pad, (std::array<int16_t, 4>{40, 0, 40, 0}));
    const int32_t offsets[] = {0, 47, 94, 142, 189, 236};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(d->x_grid[k].offset, offsets[k]) << k;
        EXPECT_EQ(d->y_grid[k].offset, offsets[k]) << k;
    }
    EXPECT_EQ(d->x_min, -80.0);
    EXPECT_EQ(d->x_max, 20.0);
}

TEST_F(DynGraphTest, LabelledLayoutIsSquareAndCentred)
{
    struct row_t {
        int16_t w;
        int16_t h;
    };
    const row_t rows[] = {{320, 240}, {360, 360}, {200, 320}};
    for (const row_t &row : rows) {
        dyngraph_widget_t *g = make(row.w, row.h, false);
        const graph_plot_t *d = graph_plot_get(g);
        EXPECT_GT(d->label_w, 0);
        EXPECT_GT(d->label_h, 0);
        // The gap keeps the labels 4 pixels beyond a handle's reach (half a label).
        EXPECT_EQ(d->axis_gap, 4 + d->label_h / 2);
        EXPECT_EQ(d->plot_w, d->plot_h) << row.w << "x" << row.h;
        // Left: margin, labels, gap and pad; right: half a label, margin and pad.
        EXPECT_EQ(d->plot_x, 2 + d->label_w + 4 + d->label_h / 2 + d->square_pad[0]);
        EXPECT_EQ(d->plot_x + d->plot_w + d->label_h / 2 + 2 + d->square_pad[2], row.w);
        // Top: margin, half a label and pad; bottom: a handle's reach and a pixel, the labels
        // below the handle area, margin and pad.
        EXPECT_EQ(d->plot_y, 2 + d->label_h / 2 + d->square_pad[1]);
        EXPECT_EQ(d->plot_y + d->plot_h + d->label_h / 2 + 2 + d->label_h + 2 + d->square_pad[3], row.h);
        EXPECT_LE(std::abs(d->square_pad[0] - d->square_pad[2]) + std::abs(d->square_pad[1] - d->square_pad[3]), 1);
        EXPECT_EQ(d->x_grid.back().offset, d->plot_w);
    }
}

TEST_F(DynGraphTest, CurveCorners)
{
    dyngraph_widget_t *g = make(320, 240, true);
    const graph_plot_t *d = graph_plot_get(g);
    // Threshold -20, ratio 2, gain 0 on -80 ... 20: (-80, -80), (-20, -20), (20, 0).
    EXPECT_EQ(corner(g, 0), QPoint(42, 238));
    EXPECT_EQ(corner(g, 1), QPoint(184, 96));
    EXPECT_EQ(corner(g, 2), QPoint(278, 49));

    struct row_t {
        double threshold;
        double ratio;
        double gain;
        double left_y;
        double knee_y;
        double right_y;
    };
    const row_t rows[] = {
        {-20, 2, 0, -80, -20, 0},
        {-40, 4, 0, -80, -40, -25},
        {-20, 1, 0, -80, -20, 20},
        {-20, 2, 10, -70, -10, 10},
        {-60, 20, -10, -90, -70, -66},
    };
    const double px_db = 100.0 / d->plot_w; // one pixel in dB
    for (const row_t &row : rows) {
        dyngraph_set_threshold(g, row.threshold);
        dyngraph_set_ratio(g, row.ratio);
        dyngraph_set_gain(g, row.gain);
        EXPECT_NEAR(x_db(d, corner(g, 0)), -80, px_db);
        EXPECT_NEAR(x_db(d, corner(g, 1)), row.threshold, px_db);
        EXPECT_NEAR(x_db(d, corner(g, 2)), 20, px_db);
        EXPECT_NEAR(y_db(d, corner(g, 0)), row.left_y, px_db) << row.threshold << " " << row.ratio;
        EXPECT_NEAR(y_db(d, corner(g, 1)), row.knee_y, px_db) << row.threshold << " " << row.ratio;
        EXPECT_NEAR(y_db(d, corner(g, 2)), row.right_y, px_db) << row.threshold << " " << row.ratio;
    }
}

TEST_F(DynGraphTest, SettersSendNothingAndRatioBelowOneIsOne)
{
    dyngraph_widget_t *g = make(320, 240, true);
    QSignalSpy spy(g, &dyngraph_base_t::value_changed);
    dyngraph_set_threshold(g, -35.5);
    dyngraph_set_gain(g, 6);
    struct row_t {
        double in;
        double stored;
    };
    const row_t rows[] = {{3.5, 3.5}, {1.0, 1.0}, {0.5, 1.0}, {0.0, 1.0}, {-2.0, 1.0}, {std::nan(""), 1.0}};
    const graph_plot_t *d = graph_plot_get(g);
    for (const row_t &row : rows) {
        dyngraph_set_ratio(g, row.in);
        EXPECT_EQ(dyngraph_get_ratio(g), row.stored) << row.in;
        // The right end: knee output plus the rest of the input span over the ratio.
        EXPECT_NEAR(y_db(d, corner(g, 2)), -35.5 + 6 + 55.5 / row.stored, 100.0 / d->plot_w) << row.in;
    }
    EXPECT_EQ(dyngraph_get_threshold(g), -35.5);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(DynGraphTest, ThresholdDrag)
{
    dyngraph_widget_t *g = make(320, 240, false);
    const graph_plot_t *d = graph_plot_get(g);
    QSignalSpy spy(g, &dyngraph_base_t::value_changed);
    const QPoint knee = corner(g, 1);
    // A press a few pixels off the knee still grabs it.
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, knee + QPoint(d->label_h / 2, -d->label_h / 2));
    EXPECT_EQ(d->drag, DYNGRAPH_DRAG_THRESHOLD);
    const int32_t x = d->plot_x + d->x_grid[1].offset; // the -60 line
    QTest::mouseMove(g, QPoint(x, 5));
    EXPECT_NEAR(dyngraph_get_threshold(g), -60.0, 0.5);
    EXPECT_EQ(dyngraph_get_threshold(g), (x - d->plot_x) * 100.0 / d->plot_w - 80);
    EXPECT_EQ(corner(g, 1).x(), x);
    EXPECT_EQ(spy.count(), 1);
    // Beyond the plot the finger is held at its edges.
    QTest::mouseMove(g, QPoint(-50, 5));
    EXPECT_EQ(dyngraph_get_threshold(g), -80.0);
    QTest::mouseMove(g, QPoint(d->plot_x + d->plot_w + 40, 5));
    EXPECT_EQ(dyngraph_get_threshold(g), 20.0);
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, QPoint(d->plot_x + d->plot_w + 40, 5));
    EXPECT_EQ(d->drag, DYNGRAPH_DRAG_NONE);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(dyngraph_get_threshold(g), 20.0);
}

TEST_F(DynGraphTest, ThresholdDragWithinTheSameTenthKeepsTheValue)
{
    dyngraph_widget_t *g = make(320, 240, true);
    const graph_plot_t *d = graph_plot_get(g);
    QSignalSpy spy(g, &dyngraph_base_t::value_changed);
    // Column 100 of the 236-pixel plot is -37.627 dB; -37.647 lies in the same tenth.
    const double kept = 100 * 100.0 / 236 - 80 - 0.02;
    dyngraph_set_threshold(g, kept);
    const QPoint knee = corner(g, 1);
    ASSERT_EQ(knee.x(), d->plot_x + 100);
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, knee);
    QTest::mouseMove(g, QPoint(knee.x(), knee.y() - 30));
    EXPECT_EQ(dyngraph_get_threshold(g), kept);
    EXPECT_EQ(spy.count(), 1) << "the step is reported all the same";
    QTest::mouseMove(g, QPoint(knee.x() + 1, knee.y() - 30));
    EXPECT_NE(dyngraph_get_threshold(g), kept);
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, QPoint(knee.x() + 1, knee.y() - 30));
}

TEST_F(DynGraphTest, RatioDrag)
{
    dyngraph_widget_t *g = make(320, 240, true);
    const graph_plot_t *d = graph_plot_get(g);
    QSignalSpy spy(g, &dyngraph_base_t::value_changed);
    // Knee (184, 96); the right end's column is 278: 94 pixels to the right of the knee.
    ASSERT_EQ(corner(g, 1), QPoint(184, 96));
    struct row_t {
        int32_t above; // finger height above the knee
        float ratio;
    };
    const row_t rows[] = {
        {47, 2.0f},  // 94 / 47
        {40, 2.3f},  // 2.35, cut to a tenth and held in single precision
        {42, 2.2f},  // a tenth down from 2.3 is taken
        {93, 1.0f},  // 1.01
        {4, 20.0f},  // 23.5, limited
        {1, 20.0f},  // 94, limited
        {0, 20.0f},  // at the knee: no change
        {-20, 20.0f}, // below the knee: no change
    };
    const QPoint right = corner(g, 2);
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, right);
    ASSERT_EQ(d->drag, DYNGRAPH_DRAG_RATIO);
    int32_t steps = 0;
    for (const row_t &row : rows) {
        // The finger's column does not matter.
        QTest::mouseMove(g, QPoint(100 + steps, 96 - row.above));
        ++steps;
        EXPECT_EQ(dyngraph_get_ratio(g), static_cast<double>(row.ratio)) << row.above;
        EXPECT_EQ(spy.count(), steps);
    }
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, QPoint(100, 150));
    EXPECT_EQ(dyngraph_get_ratio(g), 20.0);
    EXPECT_NEAR(y_db(d, corner(g, 2)), -20 + 40.0 / 20, 0.5);
}

TEST_F(DynGraphTest, RatioBelowOneIsLimitedToOne)
{
    dyngraph_widget_t *g = make(320, 240, true);
    const graph_plot_t *d = graph_plot_get(g);
    // A knee low and far right: the finger can rise more than the 12 pixels to the right end.
    dyngraph_set_gain(g, -40);
    dyngraph_set_threshold(g, 15);
    const QPoint knee = corner(g, 1);
    ASSERT_GT(knee.y() - d->plot_y, 2 * (278 - knee.x()));
    dyngraph_set_ratio(g, 5);
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, corner(g, 2));
    QTest::mouseMove(g, QPoint(knee.x(), d->plot_y + 1));
    EXPECT_EQ(dyngraph_get_ratio(g), 1.0);
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, QPoint(knee.x(), d->plot_y + 1));
}

TEST_F(DynGraphTest, InactiveGraphIgnoresInput)
{
    dyngraph_widget_t *g = make(320, 240, true);
    const graph_plot_t *d = graph_plot_get(g);
    QSignalSpy spy(g, &dyngraph_base_t::value_changed);
    dyngraph_set_active(g, false);
    EXPECT_EQ(d->active, 0);
    drag(g, corner(g, 1), corner(g, 1) + QPoint(-40, 0));
    EXPECT_EQ(d->drag, DYNGRAPH_DRAG_NONE);
    EXPECT_EQ(dyngraph_get_threshold(g), -20.0);
    EXPECT_EQ(spy.count(), 0);
    // A press away from both handles grabs nothing either.
    dyngraph_set_active(g, true);
    drag(g, QPoint(60, 200), QPoint(80, 200));
    EXPECT_EQ(d->drag, DYNGRAPH_DRAG_NONE);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(DynGraphTest, RedrawTimerRunsOnceAfterEachWake)
{
    dyngraph_widget_t *g = make(320, 240, true);
    const graph_plot_t *d = graph_plot_get(g);
    EXPECT_TRUE(d->timer->isActive()) << "running from creation";
    EXPECT_EQ(d->timer->interval(), DYNGRAPH_TIMER_MS);
    ASSERT_TRUE(wait_paused(d));
    EXPECT_EQ(d->pending, 0);

    // Setters repaint at once and leave the timer alone; a press beside the handles too.
    dyngraph_set_threshold(g, -30);
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, QPoint(60, 200));
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, QPoint(60, 200));
    EXPECT_FALSE(d->timer->isActive());

    // A grabbed handle wakes it; it runs once and pauses again.
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, corner(g, 1));
    EXPECT_EQ(d->pending, 1);
    EXPECT_TRUE(d->timer->isActive());
    ASSERT_TRUE(wait_paused(d));
    EXPECT_EQ(d->pending, 0);
    // A drag step wakes it again.
    QTest::mouseMove(g, corner(g, 1) + QPoint(-10, 0));
    EXPECT_TRUE(d->timer->isActive());
    ASSERT_TRUE(wait_paused(d));
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, corner(g, 1));
}

TEST_F(DynGraphTest, CompactModeFollowsAtOnce)
{
    dyngraph_widget_t *g = make(320, 240, false);
    const graph_plot_t *d = graph_plot_get(g);
    const QPoint full_knee = corner(g, 1);
    dyngraph_set_compact(g, true);
    EXPECT_EQ(d->compact, 1);
    EXPECT_EQ(d->label_h, 0);
    EXPECT_EQ(corner(g, 1), QPoint(184, 96)) << "the curve follows the new plot";
    EXPECT_NE(corner(g, 1), full_knee);
    dyngraph_set_compact(g, false);
    EXPECT_EQ(corner(g, 1), full_knee);
    // A resize lays the graph out again.
    ui_set_size(g, 240, 240);
    EXPECT_EQ(d->plot_w, d->plot_h);
    EXPECT_EQ(d->plot_x + d->plot_w + d->label_h / 2 + 2 + d->square_pad[2], 240);
    EXPECT_NEAR(x_db(d, corner(g, 1)), -20, 100.0 / d->plot_w);
}

TEST_F(DynGraphTest, OwnTablesAreCopied)
{
    dyngraph_grid_t five[] = {{-80, "-80", 0}, {-60, "-60", 0}, {-40, "-40", 0}, {-20, "-20", 0}, {0, "0", 0}};
    dyngraph_widget_t *g = make(360, 360, false, five, 5);
    five[4].value = 100;
    const graph_plot_t *d = graph_plot_get(g);
    EXPECT_EQ(d->x_grid_count, 5);
    EXPECT_EQ(d->x_max, 0.0);
    EXPECT_EQ(d->y_max, 0.0);
    EXPECT_STREQ(d->y_grid[4].label, "0");
    EXPECT_EQ(d->y_grid[2].offset, (d->plot_h + 1) / 2) << "the middle line, halves rounded up";
    // A one-entry table cannot span an axis: the built-in one is used.
    dyngraph_widget_t *one = dyngraph_create(screen.get(), five, 1, nullptr, 0);
    EXPECT_EQ(graph_plot_get(one)->x_grid_count, 6);
}

TEST_F(DynGraphTest, Picture)
{
    dyngraph_widget_t *g = make(320, 240, false);
    const graph_plot_t *d = graph_plot_get(g);
    dyngraph_set_indicator_color(g, 0xFFE0);
    const QColor yellow = ui_color(0xFFE0);
    struct probe_t {
        bool active;
        uint8_t fill_opa;
    };
    const probe_t probes[] = {{true, DYNGRAPH_FILL_OPA_ON}, {false, DYNGRAPH_FILL_OPA_OFF}};
    for (const probe_t &probe : probes) {
        dyngraph_set_active(g, probe.active);
        const QImage img = g->grab().toImage();
        // Below the first segment: the fill over black.
        const QColor fill = img.pixelColor(d->plot_x + 30, d->plot_y + d->plot_h - 3);
        EXPECT_NEAR(fill.red(), yellow.red() * probe.fill_opa / 255, 3) << probe.active;
        EXPECT_EQ(fill.blue(), 0);
        // On the line between the knee and the right end (off the grid): full colour only while on.
        const QPoint mid = (3 * corner(g, 1) + corner(g, 2)) / 4;
        int32_t brightest = 0;
        for (int32_t dy = -1; dy <= 1; ++dy)
            brightest = std::max(brightest, img.pixelColor(mid.x(), mid.y() + dy).red());
        if (probe.active)
            EXPECT_GE(brightest, 200);
        else
            EXPECT_LE(brightest, yellow.red() * DYNGRAPH_FILL_OPA_OFF / 255 + 3);
        // Outer and inner grid lines above the curve; the background outside the plot.
        EXPECT_EQ(img.pixelColor(d->plot_x, d->plot_y + 3), ui_color(DYNGRAPH_GRID_OUTER_COLOR));
        EXPECT_EQ(img.pixelColor(d->plot_x + d->x_grid[1].offset, d->plot_y + 3),
                  ui_color(DYNGRAPH_GRID_INNER_COLOR));
        EXPECT_EQ(img.pixelColor(d->plot_x + d->plot_w + 3, d->plot_y + d->plot_h / 2), QColor(0, 0, 0));
        // The handle's ring: orange while on, grey while off.
        const QColor ring = img.pixelColor(corner(g, 1).x(), corner(g, 1).y() - d->label_h / 2);
        const QColor want = ui_color(probe.active ? UI_COLOR_ORANGE : UI_COLOR_GREY_61);
        EXPECT_NEAR(ring.red(), want.red(), 60) << probe.active;
        EXPECT_NEAR(ring.green(), want.green(), 60) << probe.active;
    }
}

TEST(GraphsWithoutAWidget, GettersGiveZeroAndSettersDoNothing)
{
    dyngraph_set_threshold(nullptr, -10);
    dyngraph_set_ratio(nullptr, 4);
    dyngraph_set_gain(nullptr, 3);
    dyngraph_set_compact(nullptr, true);
    dyngraph_set_active(nullptr, false);
    dyngraph_set_indicator_color(nullptr, 0xFFE0);
    EXPECT_EQ(dyngraph_get_threshold(nullptr), 0.0);
    EXPECT_EQ(dyngraph_get_ratio(nullptr), 0.0);
    EXPECT_EQ(dyngraph_get_gain(nullptr), 0.0);
    EXPECT_EQ(dyngraph_get_points(nullptr), (std::array<QPoint, 3>{}));
    EXPECT_EQ(graph_plot_get(nullptr), nullptr);
    gategraph_set_hold(nullptr, 10);
    EXPECT_EQ(gategraph_get_hold(nullptr), 0);
    EXPECT_EQ(gategraph_get_values(nullptr).threshold, 0.0);
    EXPECT_EQ(gategraph_get_points(nullptr), (std::array<QPoint, 4>{}));
}

// The handles stay clear of the axis texts at every threshold (-80 dB, the bottom of the range,
// included), every make-up gain and ratio the editors give, with the editors' tables and with
// the built-in ones.
TEST_F(DynGraphTest, HandlesStayClearOfTheAxisTexts)
{
    const dyngraph_grid_t five[] = {{-80, "-80", 0}, {-60, "-60", 0}, {-40, "-40", 0}, {-20, "-20", 0}, {0, "0", 0}};
    dyngraph_widget_t *editor = make(360, 360, false, five, 5);
    dyngraph_widget_t *builtin = make(320, 240, false);
    const double thresholds[] = {-80, -79.5, -75, -70, -60, -50, -40, -30, -20, -10, -0.5, 0};
    const double gains[] = {0, 10, 20};
    const double ratios[] = {1, 2, 20};
    for (dyngraph_widget_t *g : {editor, builtin}) {
        const graph_plot_t *d = graph_plot_get(g);
        ASSERT_GT(d->label_h, 0);
        const std::vector<graph_plot_label_t> labels = graph_plot_labels(d, QFontMetrics(g->font()));
        ASSERT_EQ(labels.size(), g == editor ? 10u : 12u);
        // The dB labels (first, from the top) stand DYNGRAPH_AXIS_GAP left of where handles are
        // drawn, the input labels (after them) right below it.
        const size_t bottom_left = labels.size() / 2 - 1;
        ASSERT_STREQ(labels[bottom_left].text, "-80");
        EXPECT_EQ(graph_plot_handle_area(d).left() - 1 - labels[bottom_left].box.right(), DYNGRAPH_AXIS_GAP);
        EXPECT_EQ(labels.back().box.top(), graph_plot_handle_area(d).bottom() + 1);
        for (const double threshold : thresholds) {
            for (const double gain : gains) {
                for (const double ratio : ratios) {
                    dyngraph_set_threshold(g, threshold);
                    dyngraph_set_gain(g, gain);
                    dyngraph_set_ratio(g, ratio);
                    for (const QPoint handle : dyngraph_get_handles(g))
                        EXPECT_EQ(graph_texts_under_handle(g, handle), std::vector<std::string>{})
                            << (g == editor ? "" : "built-in tables, ") << threshold << " dB, gain " << gain
                            << ", ratio " << ratio << ", handle at " << handle.x() << "," << handle.y();
                }
            }
        }
    }
}

// Both handles show whole and apart, and a press on each takes that handle, at every threshold
// of the compressor's range (0.5 dB steps up to 0 dB, where the knee is the right end), at
// ratios from 1 to 20 and at make-up gains from 0 to the top of their range (20 dB) and beyond
// it both ways, as a word pushed from outside could hold: with the editors' tables, size and
// font, and with the built-in tables over their whole input axis. The ratio handle stays at the
// right end, and the threshold handle at the knee, each on the plot's edge where the gain lifts
// its point over the top (or a gain below the range drops it under the bottom); the threshold
// handle gives way in the knee's column where it would come near the ratio handle, so that a
// drag from it takes the threshold from where the finger is, as at the knee.
TEST_F(DynGraphTest, BothHandlesShowApartAndAreTakenAtEveryThresholdRatioAndGain)
{
    res_fonts_init();
    const dyngraph_grid_t five[] = {{-80, "-80", 0}, {-60, "-60", 0}, {-40, "-40", 0}, {-20, "-20", 0}, {0, "0", 0}};
    dyngraph_widget_t *editor = make(360, 360, false, five, 5);
    editor->setFont(*res_font_20);
    dyngraph_widget_t *builtin = make(320, 240, false);
    const double ratios[] = {1, 1.1, 1.5, 2, 3, 4, 6, 10, 20};
    const double gains[] = {0, 3, 10, 12, 20, 24, -30};
    const QColor ring = ui_color(UI_COLOR_ORANGE);
    for (dyngraph_widget_t *g : {editor, builtin}) {
        const graph_plot_t *d = graph_plot_get(g);
        const int32_t h = graph_plot_handle_r(d);
        ASSERT_GT(h, 0);
        const QRect plot(QPoint(d->plot_x, d->plot_y), QPoint(d->plot_x + d->plot_w, d->plot_y + d->plot_h));
        const auto in_plot = [&plot](QPoint pt) {
            return QPoint(std::clamp(pt.x(), plot.left(), plot.right()), std::clamp(pt.y(), plot.top(), plot.bottom()));
        };
        const double px_db = (d->x_max - d->x_min) / d->plot_w;
        int32_t moved = 0;
        int32_t on_edge = 0;
        std::set<std::array<int32_t, 4>> pictured;
        for (const double gain : gains) {
            for (double threshold = d->x_min; threshold <= d->x_max; threshold += 0.5) {
                for (const double ratio : ratios) {
                    dyngraph_set_gain(g, gain);
                    dyngraph_set_threshold(g, threshold);
                    dyngraph_set_ratio(g, ratio);
                    const std::string what = std::string(g == editor ? "editor " : "built-in ") +
                                             std::to_string(threshold) + " dB, ratio " + std::to_string(ratio) +
                                             ", gain " + std::to_string(gain);
                    const auto [t, r] = dyngraph_get_handles(g);
                    const QPoint knee = in_plot(corner(g, 1));
                    const QRect t_box = graph_plot_handle_box(t, h);
                    const QRect r_box = graph_plot_handle_box(r, h);
                    EXPECT_FALSE(t_box.intersects(r_box)) << what;
                    EXPECT_TRUE(plot.contains(t)) << what;
                    EXPECT_TRUE(plot.contains(r)) << what;
                    EXPECT_TRUE(graph_plot_handle_area(d).contains(t_box)) << what;
                    EXPECT_TRUE(graph_plot_handle_area(d).contains(r_box)) << what;
                    EXPECT_EQ(r, in_plot(corner(g, 2))) << what;
                    EXPECT_EQ(t.x(), knee.x()) << what;
                    // Well away from the right end the threshold handle is on the knee.
                    if (std::abs(knee.x() - r.x()) > 4 * h + 2 || std::abs(knee.y() - r.y()) > 4 * h + 2) {
                        EXPECT_EQ(t, knee) << what;
                    }
                    moved += t != knee ? 1 : 0;
                    const bool edge = knee != corner(g, 1) || r != corner(g, 2);
                    on_edge += edge ? 1 : 0;

                    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, t);
                    EXPECT_EQ(d->drag, DYNGRAPH_DRAG_THRESHOLD) << what;
                    // The finger's column sets the threshold: a step up from where it took the
                    // handle leaves it within half a pixel.
                    QTest::mouseMove(g, t - QPoint(0, 1));
                    EXPECT_NEAR(dyngraph_get_threshold(g), threshold, px_db / 2 + 1e-9) << what;
                    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, t - QPoint(0, 1));
                    dyngraph_set_threshold(g, threshold);
                    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, r);
                    EXPECT_EQ(d->drag, DYNGRAPH_DRAG_RATIO) << what;
                    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, r);

                    // Where a handle gave way or stands on the edge, the picture shows both rings
                    // whole (drawn over the curve, they look the same wherever the pair stands
                    // alike: each pair is looked at once).
                    if ((t != knee || edge) && pictured.insert({t.x(), t.y(), r.x(), r.y()}).second) {
                        const QImage img = g->grab().toImage();
                        for (const QPoint &pt : {t, r}) {
                            for (const QPoint &side : {QPoint(0, -h), QPoint(0, h), QPoint(-h, 0), QPoint(h, 0)}) {
                                const QColor c = img.pixelColor(pt + side);
                                EXPECT_NEAR(c.red(), ring.red(), 60) << what;
                                EXPECT_NEAR(c.green(), ring.green(), 60) << what;
                                EXPECT_LT(c.blue(), 80) << what;
                            }
                        }
                    }
                }
            }
        }
        EXPECT_GT(on_edge, 0) << "the gains over 0 dB lift handles to the top edge";
        if (g == editor) {
            EXPECT_GT(moved, 0) << "the thresholds near 0 dB move the handle";
        }
    }
}
