// Gate graph: layout with the built-in tables, the envelope's corners, attack, hold and decay
// drags with their limits, rounding getters, the shared on/off switch, the redraw timer, the
// picture, and handles that never cover an axis text.
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/widgets/gate_graph.h"
#include "tests/ui/graph_handles.h"

namespace {

constexpr int32_t TIMER_WAIT_MS = 10000;

class GateGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 800, 600, 0, UI_OPA_COVER, 0x0000, 0, 0);
    }

    gategraph_widget_t *make(int16_t w, int16_t h, bool compact)
    {
        gategraph_widget_t *g = gategraph_create(screen.get(), nullptr, 0, nullptr, 0);
        ui_set_size(g, w, h);
        g->show();
        if (compact)
            gategraph_set_compact(g, true);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return g;
    }

    std::unique_ptr<ui_box_t> screen;
};

// The time value of a column.
double time_at(const graph_plot_t *d, int32_t x)
{
    return d->x_min + (x - d->plot_x) * (d->x_max - d->x_min) / d->plot_w;
}

// Corner k of the envelope: start, end of attack, end of hold, end of decay.
QPoint corner(const gategraph_widget_t *g, size_t k)
{
    return gategraph_get_points(g)[k];
}

gategraph_values_t values(const gategraph_widget_t *g)
{
    return gategraph_get_values(g);
}

} // namespace

TEST_F(GateGraphTest, BuiltInTablesAndCompactLayout)
{
    gategraph_widget_t *g = make(320, 240, true);
    const graph_plot_t *d = graph_plot_get(g);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->active, 1);
    EXPECT_EQ(values(g).threshold, -40.0);
    EXPECT_EQ(values(g).attack, 80.0);
    EXPECT_EQ(values(g).hold, 1000.0);
    EXPECT_EQ(values(g).decay, 1500.0);
    ASSERT_EQ(d->y_grid_count, 9);
    ASSERT_EQ(d->x_grid_count, 9);
    for (int32_t k = 0; k < 9; ++k) {
        EXPECT_EQ(d->y_grid[static_cast<size_t>(k)].value, -80 + 10 * k);
        EXPECT_EQ(d->x_grid[static_cast<size_t>(k)].value, k * 625);
        EXPECT_STREQ(d->x_grid[static_cast<size_t>(k)].label, "");
    }
    EXPECT_STREQ(d->y_grid[0].label, "-80");
    EXPECT_STREQ(d->y_grid[8].label, "0");
    EXPECT_EQ(QRect(d->plot_x, d->plot_y, d->plot_w, d->plot_h), QRect(42, 2, 236, 236));
    EXPECT_EQ(d->x_grid[8].offset, 236);
    EXPECT_EQ(d->y_grid[4].offset, 118);
}

TEST_F(GateGraphTest, LabelledLayoutKeepsHalfALabelBelowWithoutTimeLabels)
{
    gategraph_widget_t *g = make(380, 360, false);
    const graph_plot_t *d = graph_plot_get(g);
    EXPECT_GT(d->label_w, 0);
    EXPECT_EQ(d->plot_w, d->plot_h);
    EXPECT_EQ(d->axis_gap, 4 + d->label_h / 2) << "4 pixels beyond a handle's reach";
    EXPECT_EQ(d->plot_x, 2 + d->label_w + 4 + d->label_h / 2 + d->square_pad[0]);
    EXPECT_EQ(d->plot_y, 2 + d->label_h / 2 + d->square_pad[1]);
    EXPECT_EQ(d->plot_y + d->plot_h + d->label_h / 2 + 2 + d->square_pad[3], 360);
    EXPECT_EQ(d->plot_x + d->plot_w + d->label_h / 2 + 2 + d->square_pad[2], 380);

    // With time labels a whole label's height is kept below the handles' reach.
    const dyngraph_grid_t times[] = {{0, "0", 0}, {2500, "2.5s", 0}, {5000, "5s", 0}};
    gategraph_widget_t *labelled = gategraph_create(screen.get(), times, 3, nullptr, 0);
    const graph_plot_t *l = graph_plot_get(labelled);
    EXPECT_EQ(l->x_grid_count, 3);
    EXPECT_EQ(l->y_grid_count, 9);
    EXPECT_EQ(l->plot_y + l->plot_h + l->label_h / 2 + 2 + l->label_h + 2 + l->square_pad[3], 240);
}

TEST_F(GateGraphTest, EnvelopeCorners)
{
    gategraph_widget_t *g = make(320, 240, true);
    EXPECT_EQ(corner(g, 0), QPoint(42, 238));
    EXPECT_EQ(corner(g, 1), QPoint(79, 120));
    EXPECT_EQ(corner(g, 2), QPoint(126, 120));
    EXPECT_EQ(corner(g, 3), QPoint(196, 238));

    // On any size: -40 dB from time 800 to 1800, back at -80 dB by 3300 (each corner's column
    // is cut to the pixel, and each span starts at the column before).
    const int16_t sizes[][2] = {{320, 240}, {380, 360}, {160, 100}};
    for (const auto &size : sizes) {
        gategraph_widget_t *graph = make(size[0], size[1], false);
        const graph_plot_t *r = graph_plot_get(graph);
        const double column = 5000.0 / r->plot_w;
        EXPECT_NEAR(time_at(r, corner(graph, 1).x()), 800, column);
        EXPECT_NEAR(time_at(r, corner(graph, 2).x()), 1800, 2 * column);
        EXPECT_NEAR(time_at(r, corner(graph, 3).x()), 3300, 3 * column);
        EXPECT_EQ(corner(graph, 1).y(), r->plot_y + r->plot_h - r->plot_h / 2);
        EXPECT_EQ(corner(graph, 2).y(), corner(graph, 1).y());
        EXPECT_EQ(corner(graph, 3).y(), r->plot_y + r->plot_h);
    }
}

TEST_F(GateGraphTest, SettersSendNothing)
{
    gategraph_widget_t *g = make(320, 240, true);
    QSignalSpy spy(g, &dyngraph_base_t::value_changed);
    gategraph_set_threshold(g, -20.5f);
    gategraph_set_attack(g, 100);
    gategraph_set_hold(g, 500);
    gategraph_set_decay(g, 200);
    EXPECT_EQ(gategraph_get_threshold(g), -20.5f);
    EXPECT_EQ(gategraph_get_attack(g), 100);
    EXPECT_EQ(gategraph_get_hold(g), 500);
    EXPECT_EQ(gategraph_get_decay(g), 200);
    EXPECT_EQ(corner(g, 1).x(), 42 + 47); // 1000 of 5000
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(GateGraphTest, GettersRoundHalfAwayFromZero)
{
    // A time axis of 2.5 units per column: drags leave quarters and halves, below zero too.
    const dyngraph_grid_t times[] = {{-295, "", 0}, {295, "", 0}};
    gategraph_widget_t *g = gategraph_create(screen.get(), times, 2, nullptr, 0);
    ui_set_size(g, 320, 240);
    gategraph_set_compact(g, true);
    g->show();
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    const graph_plot_t *d = graph_plot_get(g);
    ASSERT_EQ(d->plot_w, 236);
    gategraph_set_attack(g, 0);
    gategraph_set_hold(g, 50);
    gategraph_set_decay(g, 50);

    struct row_t {
        int32_t handle;
        int32_t columns; // right of the plot's left edge (attack) or of the corner before
        double stored;
        int32_t read;
    };
    const row_t rows[] = {
        {GATEGRAPH_DRAG_ATTACK, 168, 12.5, 13}, {GATEGRAPH_DRAG_ATTACK, 167, 12.25, 12},
        {GATEGRAPH_DRAG_ATTACK, 68, -12.5, -13}, {GATEGRAPH_DRAG_ATTACK, 69, -12.25, -12},
        {GATEGRAPH_DRAG_HOLD, 5, 12.5, 13},      {GATEGRAPH_DRAG_HOLD, 3, 7.5, 8},
        {GATEGRAPH_DRAG_HOLD, 4, 10.0, 10},      {GATEGRAPH_DRAG_DECAY, 5, 12.5, 13},
        {GATEGRAPH_DRAG_DECAY, 1, 2.5, 3},       {GATEGRAPH_DRAG_DECAY, 2, 5.0, 5},
    };
    for (const row_t &row : rows) {
        const auto k = static_cast<size_t>(row.handle);
        const QPoint from = corner(g, k);
        const int32_t left = row.handle == GATEGRAPH_DRAG_ATTACK ? d->plot_x : corner(g, k - 1).x();
        const QPoint to(left + row.columns, from.y());
        QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, from);
        ASSERT_EQ(d->drag, row.handle) << row.columns;
        QTest::mouseMove(g, to);
        QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, to);
        const gategraph_values_t v = values(g);
        const double stored = row.handle == GATEGRAPH_DRAG_ATTACK ? v.attack
                              : row.handle == GATEGRAPH_DRAG_HOLD ? v.hold
                                                                  : v.decay;
        const int32_t read = row.handle == GATEGRAPH_DRAG_ATTACK ? gategraph_get_attack(g)
                             : row.handle == GATEGRAPH_DRAG_HOLD ? gategraph_get_hold(g)
                                                                 : gategraph_get_decay(g);
        EXPECT_DOUBLE_EQ(stored, row.stored) << row.handle << " " << row.columns;
        EXPECT_EQ(read, row.read) << row.handle << " " << row.columns;
    }
}

TEST_F(GateGraphTest, Drags)
{
    gategraph_widget_t *g = make(320, 240, true);
    const graph_plot_t *d = graph_plot_get(g);
    QSignalSpy spy(g, &dyngraph_base_t::value_changed);

    // Attack handle: the column sets the attack (a tenth of its time), the row the threshold.
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, corner(g, 1));
    ASSERT_EQ(d->drag, GATEGRAPH_DRAG_ATTACK);
    QTest::mouseMove(g, QPoint(42 + 59, 2 + 59));
    EXPECT_DOUBLE_EQ(values(g).attack, 125.0);
    EXPECT_DOUBLE_EQ(values(g).threshold, -20.0);
    EXPECT_EQ(corner(g, 1), QPoint(101, 61));
    // The finger is held inside the plot.
    QTest::mouseMove(g, QPoint(500, -40));
    EXPECT_DOUBLE_EQ(values(g).attack, time_at(d, 42 + 236 - 1) / 10);
    EXPECT_DOUBLE_EQ(values(g).threshold, 0.0);
    QTest::mouseMove(g, QPoint(-10, 400));
    EXPECT_DOUBLE_EQ(values(g).attack, 0.0);
    EXPECT_DOUBLE_EQ(values(g).threshold, -80.0);
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, QPoint(-10, 400));
    EXPECT_EQ(d->drag, GATEGRAPH_DRAG_NONE);
    EXPECT_EQ(spy.count(), 3);

    gategraph_set_threshold(g, -40);
    gategraph_set_attack(g, 80);
    // Hold handle: the row sets the threshold, the column the hold after the attack's end.
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, corner(g, 2));
    ASSERT_EQ(d->drag, GATEGRAPH_DRAG_HOLD);
    QTest::mouseMove(g, QPoint(corner(g, 1).x() + 59, 2 + 59));
    EXPECT_DOUBLE_EQ(values(g).hold, 1250.0);
    EXPECT_DOUBLE_EQ(values(g).threshold, -20.0);
    // Left of the attack's end: the shortest hold.
    QTest::mouseMove(g, QPoint(50, 2 + 59));
    EXPECT_EQ(values(g).hold, GATEGRAPH_MIN_SPAN);
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, QPoint(50, 61));

    // Decay handle (not drawn, but it can be grabbed); the row does not matter.
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, corner(g, 3));
    ASSERT_EQ(d->drag, GATEGRAPH_DRAG_DECAY);
    QTest::mouseMove(g, QPoint(corner(g, 2).x() + 59, 20));
    EXPECT_DOUBLE_EQ(values(g).decay, 1250.0);
    EXPECT_DOUBLE_EQ(values(g).threshold, -20.0);
    QTest::mouseMove(g, QPoint(45, 20));
    EXPECT_EQ(values(g).decay, GATEGRAPH_MIN_SPAN);
    // A step that changes nothing is reported all the same.
    const int32_t before = static_cast<int32_t>(spy.count());
    QTest::mouseMove(g, QPoint(44, 20));
    EXPECT_EQ(values(g).decay, GATEGRAPH_MIN_SPAN);
    EXPECT_EQ(spy.count(), before + 1);
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, QPoint(44, 20));
    EXPECT_EQ(gategraph_get_decay(g), 2);
}

TEST_F(GateGraphTest, PressOutsideHandlesWakesTheTimerOnly)
{
    gategraph_widget_t *g = make(320, 240, false);
    const graph_plot_t *d = graph_plot_get(g);
    QSignalSpy spy(g, &dyngraph_base_t::value_changed);
    EXPECT_TRUE(d->timer->isActive()) << "running from creation";
    ASSERT_TRUE(QTest::qWaitFor([d] { return !d->timer->isActive(); }, TIMER_WAIT_MS));
    EXPECT_EQ(d->pending, 0);

    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, QPoint(d->plot_x + d->plot_w - 5, d->plot_y + 5));
    EXPECT_EQ(d->drag, GATEGRAPH_DRAG_NONE);
    EXPECT_EQ(d->pending, 1);
    EXPECT_TRUE(d->timer->isActive());
    QTest::mouseMove(g, QPoint(d->plot_x + 10, d->plot_y + 10));
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, QPoint(d->plot_x + 10, d->plot_y + 10));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(values(g).attack, 80.0);
    ASSERT_TRUE(QTest::qWaitFor([d] { return !d->timer->isActive(); }, TIMER_WAIT_MS));
    EXPECT_EQ(d->pending, 0);
}

TEST_F(GateGraphTest, SwitchedOffThroughTheSharedSetter)
{
    gategraph_widget_t *g = make(320, 240, true);
    const graph_plot_t *d = graph_plot_get(g);
    QSignalSpy spy(g, &dyngraph_base_t::value_changed);
    ASSERT_TRUE(QTest::qWaitFor([d] { return !d->timer->isActive(); }, TIMER_WAIT_MS));
    dyngraph_set_active(g, false);
    EXPECT_EQ(d->active, 0);
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, corner(g, 1));
    QTest::mouseMove(g, QPoint(150, 50));
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, QPoint(150, 50));
    EXPECT_EQ(d->drag, GATEGRAPH_DRAG_NONE);
    EXPECT_FALSE(d->timer->isActive());
    EXPECT_EQ(values(g).attack, 80.0);
    EXPECT_EQ(spy.count(), 0);
    dyngraph_set_active(g, true);
    EXPECT_EQ(d->active, 1);
}

TEST_F(GateGraphTest, Picture)
{
    gategraph_widget_t *g = make(380, 360, false);
    const graph_plot_t *d = graph_plot_get(g);
    dyngraph_set_indicator_color(g, 0x07E0);
    gategraph_set_hold(g, 2300);
    gategraph_set_threshold(g, -35); // off the grid lines
    const QColor green = ui_color(0x07E0);
    const auto orange_near = [](const QImage &img, QPoint c, int32_t r) {
        const QColor want = ui_color(UI_COLOR_ORANGE);
        for (int32_t y = c.y() - r; y <= c.y() + r; ++y)
            for (int32_t x = c.x() - r; x <= c.x() + r; ++x) {
                const QColor got = img.pixelColor(x, y);
                if (std::abs(got.red() - want.red()) < 40 && std::abs(got.green() - want.green()) < 40 &&
                    got.blue() < 60)
                    return true;
            }
        return false;
    };
    struct probe_t {
        bool active;
        uint8_t fill_opa;
    };
    const probe_t probes[] = {{true, DYNGRAPH_FILL_OPA_ON}, {false, DYNGRAPH_FILL_OPA_OFF}};
    for (const probe_t &probe : probes) {
        dyngraph_set_active(g, probe.active);
        const QImage img = g->grab().toImage();
        const int32_t mid_x = (corner(g, 1).x() + corner(g, 2).x()) / 2;
        // Under the hold stretch: the fill; on it: the line while on.
        const QColor fill = img.pixelColor(mid_x + 1, d->plot_y + d->plot_h - 3);
        EXPECT_NEAR(fill.green(), green.green() * probe.fill_opa / 255, 3) << probe.active;
        EXPECT_EQ(fill.red(), 0);
        const QColor line = img.pixelColor(mid_x + 1, corner(g, 1).y());
        if (probe.active)
            EXPECT_GE(line.green(), 200);
        else
            EXPECT_NEAR(line.green(), green.green() * DYNGRAPH_FILL_OPA_OFF / 255, 3);
        // Above the threshold: black with the grid.
        EXPECT_EQ(img.pixelColor(d->plot_x, d->plot_y + 3), ui_color(DYNGRAPH_GRID_OUTER_COLOR));
        EXPECT_EQ(img.pixelColor(mid_x + 1, d->plot_y + d->y_grid[1].offset + 2), QColor(0, 0, 0));
    }
    // Handles "D" and "T" at the end of the attack and of the hold; none at the end of the decay.
    dyngraph_set_active(g, true);
    const QImage img = g->grab().toImage();
    const int32_t h = d->label_h / 2;
    EXPECT_TRUE(orange_near(img, corner(g, 1), h));
    EXPECT_TRUE(orange_near(img, corner(g, 2), h));
    EXPECT_FALSE(orange_near(img, corner(g, 3), h));
}

// The handles stay clear of the axis texts at every threshold (-80 dB, the bottom of the range,
// included), with the shortest and the longest attack and hold the input editor gives, in the
// editor's size, with and without time labels.
TEST_F(GateGraphTest, HandlesStayClearOfTheAxisTexts)
{
    const dyngraph_grid_t times[] = {{0, "0", 0}, {2500, "2.5s", 0}, {5000, "5s", 0}};
    gategraph_widget_t *plain = make(380, 360, false);
    gategraph_widget_t *timed = gategraph_create(screen.get(), times, 3, nullptr, 0);
    ui_set_size(timed, 380, 360);
    struct span_t {
        int32_t attack;
        int32_t hold;
    };
    const double thresholds[] = {-80, -79.5, -75, -70, -65, -60, -50, -40, -30, -20, -10, -5, -0.5, 0};
    const span_t spans[] = {{3, 0}, {3, 2000}, {200, 0}, {200, 2000}};
    for (gategraph_widget_t *g : {plain, timed}) {
        const graph_plot_t *d = graph_plot_get(g);
        ASSERT_GT(d->label_h, 0);
        const std::vector<graph_plot_label_t> labels = graph_plot_labels(d, QFontMetrics(g->font()));
        ASSERT_EQ(labels.size(), g == plain ? 9u : 12u);
        // The dB labels (first, from the top) stand DYNGRAPH_AXIS_GAP left of where handles are drawn.
        ASSERT_STREQ(labels[8].text, "-80");
        EXPECT_EQ(graph_plot_handle_area(d).left() - 1 - labels[8].box.right(), DYNGRAPH_AXIS_GAP);
        for (const double threshold : thresholds) {
            for (const span_t &span : spans) {
                gategraph_set_threshold(g, static_cast<float>(threshold));
                gategraph_set_attack(g, span.attack);
                gategraph_set_hold(g, span.hold);
                for (const size_t k : {1u, 2u})
                    EXPECT_EQ(graph_texts_under_handle(g, corner(g, k)), std::vector<std::string>{})
                        << (g == plain ? "" : "with time labels, ") << threshold << " dB, attack " << span.attack
                        << ", hold " << span.hold << ", handle " << k;
            }
        }
    }
}
