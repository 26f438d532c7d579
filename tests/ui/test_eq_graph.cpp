// The EQ response graph: layout, sections and setters, the deferred redraw timer, handle
// drags reported through the drag callback, info texts and boxes, and where the curve lands
// in a picture of the graph.
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/ui/i18n.h"
#include "app/ui/ui_util.h"
#include "app/widgets/eq_graph.h"

namespace {

// Drives the EQ graph through its functions and Qt mouse events, and reads its internal state
// through eqgraph_get to check geometry, redraws and curve rows. A setter that changes a value
// marks its section dirty and starts a timer, whose run brings the curve up to date, so tests
// settle before they rely on curve rows. Drag callbacks are collected in drag_reports. Rows count
// upwards from the bottom of the plot while widget y grows downwards, so positions are converted
// with plot_y + plot_h - row.
struct drag_report_t {
    eqgraph_widget_t *graph;
    eqgraph_section_t *section;
    void *user;
    double freq;
    double gain;
};
// Kept outside the fixture because the callback is a plain function that cannot capture it.
std::vector<drag_report_t> drag_reports;

void record_drag(eqgraph_widget_t *graph, eqgraph_section_t *section, void *user)
{
    // Frequency and gain are copied during the callback, so a report keeps its values when the
    // section moves on.
    drag_reports.push_back({graph, section, user, eqgraph_section_get_freq(section), eqgraph_section_get_gain(section)});
}

class EqGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The vector outlives the fixture, so reports of an earlier test have to be dropped here.
        drag_reports.clear();
        screen = std::make_unique<QWidget>();
        screen->resize(400, 300);
        screen->show();
        graph = eqgraph_create(screen.get(), nullptr, 0, nullptr, 0);
        graph->move(10, 10);
        graph->show();
        g = eqgraph_get(graph);
        QFont font = graph->font();
        // Label sizes, and with them the plot area, follow the font. It is set before settling so
        // that the layout no longer shifts during a test.
        font.setPixelSize(12);
        graph->setFont(font);
        eqgraph_set_callback(graph, record_drag, &user_token);
        // Starts the test with an idle timer, so that a running one can be put down to the change
        // under test.
        settle();
    }

    // Waits for the redraw timer's run after a change (bounded; the timer pauses itself).
    void settle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !g->timer->isActive(); }, 2000)); }

    // Where a section's handle is, relative to the graph.
    QPoint handle(const eqgraph_section_t *s) const
    {
        const double freq = eqgraph_section_get_freq(s);
        const double gain = eqgraph_section_get_gain(s);
        // The frequency axis is logarithmic: a frequency at the geometric mean of the two limits
        // lands at half the plot width.
        const double x = g->plot_w * (std::log(freq) - g->ln_f_min) / (g->ln_f_max - g->ln_f_min);
        // Row 0 is db_min and row plot_h is db_max. On the -12 to +12 dB scale with a plot 136
        // high, +6 dB gives 18 * 136 / 24 = row 102.
        const int32_t y = static_cast<int32_t>(std::round((gain - g->db_min) * g->plot_h / (g->db_max - g->db_min)));
        return {g->plot_x + static_cast<int32_t>(x), g->plot_y + g->plot_h - y};
    }

    void move_to(QPoint pt)
    {
        // A move has no button of its own, so the left button is passed as held instead. sendEvent
        // delivers at once, so a report is already recorded when this returns.
        QMouseEvent ev(QEvent::MouseMove, QPointF(pt), QPointF(graph->mapToGlobal(pt)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
        QApplication::sendEvent(graph, &ev);
    }

    // The conversion leaves opaque pixels, which can be compared directly with the rgb() of a
    // colour.
    QImage picture() const { return graph->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Owns the graph as its parent widget, so graph and g are plain pointers that are valid while
    // screen lives.
    std::unique_ptr<QWidget> screen;
    eqgraph_widget_t *graph = nullptr;
    const eqgraph_t *g = nullptr;
    // The value is never used. Its address is passed as the callback's user pointer and has to
    // come back unchanged in the reports.
    int user_token = 0;
};

} // namespace

TEST_F(EqGraphTest, LayoutFollowsTheFontAndSize)
{
    // The expected sizes are worked out from the metrics of the font in use, so the test does not
    // depend on which font the system picks.
    const QFontMetrics fm(graph->font());
    EXPECT_EQ(graph->size(), QSize(304, 140));
    EXPECT_EQ(g->label_w, fm.horizontalAdvance(QStringLiteral("888")));
    EXPECT_EQ(g->label_h, fm.height());
    EXPECT_EQ(g->plot_x, 2 + g->label_w + 4);
    EXPECT_EQ(g->plot_y, 2 + g->label_h / 2);
    // The right margin is half a label height plus 2 pixels. The left one holds the full label
    // width between gaps of 2 and 4.
    EXPECT_EQ(g->plot_w, 304 - g->label_h / 2 - 2 - g->plot_x);
    EXPECT_EQ(g->plot_h, 140 - g->plot_y - g->label_h - 2);
    EXPECT_EQ(g->zero_row, static_cast<int32_t>(std::round(g->plot_h / 2.0)));
    EXPECT_EQ(eqgraph_get_columns(graph), g->plot_w);
    EXPECT_EQ(static_cast<int32_t>(g->columns.size()), g->plot_w);
    EXPECT_EQ(g->curve_len, g->plot_w);
    ASSERT_EQ(g->freq_grid_count, 30);
    ASSERT_EQ(g->db_grid_count, 9);
    // The outermost grid lines lie one pixel outside the plot.
    EXPECT_EQ(g->freq_grid.front().offset, -1);
    EXPECT_EQ(g->freq_grid.back().offset, g->plot_w);
    EXPECT_EQ(g->db_grid.front().offset, -1);
    EXPECT_EQ(g->db_grid.back().offset, g->plot_h);
    // The fifth of nine lines is the middle one, which is 0 dB on a scale from -12 to +12 dB.
    EXPECT_EQ(g->db_grid[4].offset, g->plot_h / 2);

    // Without labels a border of 2 pixels on each side remains: 304 - 4 = 300 columns and 140 - 4
    // = 136 rows.
    eqgraph_set_compact(graph, true);
    EXPECT_EQ(g->label_w, 0);
    EXPECT_EQ(g->label_h, 0);
    EXPECT_EQ(g->plot_x, 2);
    EXPECT_EQ(g->plot_w, 300);
    EXPECT_EQ(g->plot_h, 136);
    EXPECT_EQ(g->curve_len, 300);
}

TEST_F(EqGraphTest, ColumnFrequenciesCachedAndComputedAgree)
{
    // The last column lies past the end. It has to be limited in both modes, because the table
    // holds plot_w entries.
    for (int32_t column : {0, 1, g->plot_w / 2, g->plot_w - 1, g->plot_w + 50}) {
        double s1 = 0, c1 = 0, s2 = 0, c2 = 0;
        // The last argument switches between the two ways of getting the frequency. The two output
        // values have to agree as well, not just the result.
        const double f1 = eqgraph_column_freq(graph, column, &s1, &c1, true);
        const double f2 = eqgraph_column_freq(graph, column, &s2, &c2, false);
        EXPECT_DOUBLE_EQ(f1, f2) << column;
        EXPECT_DOUBLE_EQ(s1, s2) << column;
        EXPECT_DOUBLE_EQ(c1, c2) << column;
    }
    double s = 0, c = 0;
    EXPECT_DOUBLE_EQ(eqgraph_column_freq(graph, 0, &s, &c, true), 14.0);
    EXPECT_LT(eqgraph_column_freq(graph, g->plot_w + 50, &s, &c, true), 24000.0) << "limited to the last column";
}

TEST_F(EqGraphTest, WithoutSectionsTheCurveLiesOnTheZeroRow)
{
    // The scale is symmetric around 0 dB, so a flat response sits on the middle row in every
    // column.
    for (int16_t row : g->curve)
        ASSERT_EQ(row, g->zero_row);
}

TEST_F(EqGraphTest, SectionsGetIdsAndOneFilterOfEachKind)
{
    EXPECT_EQ(eqgraph_add_hpf(graph, 80, 8), 1);
    EXPECT_EQ(eqgraph_add_lpf(graph, 16000, 9), 2);
    EXPECT_EQ(eqgraph_add_band(graph, 1000, 3, 1), 3);
    // A second filter of the same kind is refused with -1 and uses up no id: the next section
    // still gets id 4.
    EXPECT_EQ(eqgraph_add_hpf(graph, 200, 20), -1);
    EXPECT_EQ(eqgraph_add_lpf(graph, 5000, 21), -1);
    EXPECT_DOUBLE_EQ(eqgraph_section_get_freq(eqgraph_get_hpf(graph)), 80);
    EXPECT_EQ(eqgraph_section_get_type(eqgraph_get_hpf(graph)), 8);
    EXPECT_EQ(eqgraph_section_get_id(eqgraph_get_hpf(graph)), 1);

    eqgraph_add_default_bands(graph, 4);
    ASSERT_EQ(eqgraph_get_band_count(graph), 5);
    // Index 0 is the band added above with id 3, so the four default bands have indexes 1 to 4 and
    // ids 4 to 7.
    EXPECT_EQ(eqgraph_section_get_id(eqgraph_get_band(graph, 4)), 7);
    EXPECT_EQ(eqgraph_get_band(graph, 5), nullptr);
    EXPECT_EQ(eqgraph_get_band(graph, -1), nullptr);
    // Default bands spread evenly on the logarithmic axis from 50 Hz towards 20 kHz.
    const double expect[] = {50, 223.607, 1000, 4472.136};
    // The step is the fourth root of 20000 / 50, about 4.472: 50 * 4.472 = 223.6, then 1000, then
    // 4472. A fifth band would land on 20 kHz itself.
    for (int32_t i = 0; i < 4; ++i) {
        const eqgraph_section_t *b = eqgraph_get_band(graph, i + 1);
        EXPECT_NEAR(eqgraph_section_get_freq(b) / expect[i], 1.0, 1e-6) << i;
        // The default gains are not pinned to exact values, just to the range the plot can show.
        EXPECT_LE(std::fabs(eqgraph_section_get_gain(b)), 12.0);
        EXPECT_DOUBLE_EQ(eqgraph_section_get_q(b), 1.0);
    }
    // A null graph or section is accepted and gives a neutral result: null, -1, zero or false.
    EXPECT_EQ(eqgraph_get_hpf(nullptr), nullptr);
    EXPECT_EQ(eqgraph_add_band(nullptr, 1000, 0, 1), -1);
    EXPECT_EQ(eqgraph_get(nullptr), nullptr);
    EXPECT_EQ(eqgraph_section_get_id(nullptr), 0);
    EXPECT_EQ(eqgraph_section_get_q(nullptr), 0.0);
    EXPECT_EQ(eqgraph_section_get_type(nullptr), 0);
    EXPECT_FALSE(eqgraph_section_is_dirty(nullptr));
}

TEST_F(EqGraphTest, SettersChangeOnlyInTheSecondDecimalAndSendNoDragReport)
{
    eqgraph_add_band(graph, 1000, 0, 1);
    eqgraph_add_hpf(graph, 80, 8);
    settle();
    eqgraph_section_t *b = eqgraph_get_band(graph, 0);
    eqgraph_section_t *h = eqgraph_get_hpf(graph);

    struct row_t {
        void (*set)(eqgraph_section_t *, double);
        eqgraph_section_t *section;
        double value;
        bool changes;
    };
    // Values are compared in rounded hundredths. 1000.004 and 999.996 both round to 100000, the
    // same as the stored 1000, while 1000.01 gives 100001 and counts as a change. NAN and INFINITY
    // are ignored. The rows build on each other, so their order matters.
    const row_t rows[] = {
        {eqgraph_section_set_freq, b, 1000.004, false}, {eqgraph_section_set_freq, b, 999.996, false},
        {eqgraph_section_set_gain, b, 0.001, false},    {eqgraph_section_set_q, b, 1.004, false},
        {eqgraph_section_set_freq, b, NAN, false},      {eqgraph_section_set_gain, b, INFINITY, false},
        {eqgraph_section_set_freq, b, 1000.01, true},   {eqgraph_section_set_gain, b, -0.01, true},
        {eqgraph_section_set_q, b, 2, true},            {eqgraph_section_set_freq, h, 80.006, true},
    };
    for (const row_t &r : rows) {
        r.set(r.section, r.value);
        // The dirty flag, the pending state and the timer have to agree: a change sets all three,
        // an ignored value none.
        EXPECT_EQ(eqgraph_section_is_dirty(r.section), r.changes) << r.value;
        EXPECT_EQ(g->pending != 0, r.changes) << r.value;
        EXPECT_EQ(g->timer->isActive(), r.changes) << r.value;
        // Lets the redraw clear the dirty flag, so the next row is judged by its own setter call.
        settle();
        EXPECT_FALSE(eqgraph_section_is_dirty(r.section));
    }
    EXPECT_DOUBLE_EQ(eqgraph_section_get_freq(b), 1000.01);
    // The stored rounded copy is 100001: a value with the same hundredths changes nothing.
    eqgraph_section_set_freq(b, 1000.006);
    EXPECT_FALSE(eqgraph_section_is_dirty(b));
    EXPECT_DOUBLE_EQ(eqgraph_section_get_freq(b), 1000.01);

    eqgraph_section_set_type(h, 8);
    EXPECT_FALSE(eqgraph_section_is_dirty(h)) << "the same design code changes nothing";
    eqgraph_section_set_type(h, 20);
    EXPECT_TRUE(eqgraph_section_is_dirty(h));
    EXPECT_EQ(eqgraph_section_get_type(h), 20);
    EXPECT_TRUE(drag_reports.empty());
}

TEST_F(EqGraphTest, SeveralChangesGiveOneRedrawAndTheTimerPauses)
{
    eqgraph_add_band(graph, 1000, 0, 1);
    eqgraph_add_hpf(graph, 80, 8);
    settle();
    // Attached after settling, so redraws caused by adding the sections are not counted.
    QSignalSpy runs(g->timer, &QTimer::timeout);
    eqgraph_section_t *b = eqgraph_get_band(graph, 0);
    eqgraph_section_set_freq(b, 2000);
    eqgraph_section_set_gain(b, 9);
    eqgraph_section_set_q(b, 2);
    eqgraph_section_set_type(eqgraph_get_hpf(graph), 20);
    EXPECT_TRUE(g->pending);
    EXPECT_TRUE(eqgraph_section_is_dirty(b));
    EXPECT_TRUE(g->timer->isActive());
    settle();
    // Four changes to two sections before the event loop runs share a single timeout.
    EXPECT_EQ(runs.count(), 1);
    EXPECT_FALSE(g->timer->isActive()) << "the timer pauses after its run";
    EXPECT_FALSE(g->pending);
    EXPECT_FALSE(eqgraph_section_is_dirty(b));
    EXPECT_FALSE(eqgraph_section_is_dirty(eqgraph_get_hpf(graph)));

    // The curve now peaks near +9 dB at 2 kHz.
    double s = 0, c = 0;
    int32_t peak = 0;
    // Finds the column closest to 2 kHz by distance on the logarithmic axis, since no column needs
    // to hit 2000 exactly.
    for (int32_t i = 0; i < g->plot_w; ++i)
        if (std::fabs(std::log(eqgraph_column_freq(graph, i, &s, &c, true) / 2000)) <
            std::fabs(std::log(eqgraph_column_freq(graph, peak, &s, &c, true) / 2000)))
            peak = i;
    const double row_per_db = g->plot_h / 24.0;
    // The scale spans 24 dB, so +9 dB lies 9 * plot_h / 24 rows above the zero row. The high-pass
    // at 80 Hz is far enough below 2 kHz to stay within the tolerance.
    EXPECT_NEAR(g->curve[static_cast<size_t>(peak)], g->zero_row + 9 * row_per_db, 1.5);
    std::vector<int16_t> response(static_cast<size_t>(g->plot_w));
    // The buffer has to hold plot_w entries, and the result is the number written. Values are
    // hundredths of a dB, so 900 stands for +9 dB.
    EXPECT_EQ(eqgraph_section_get_response(b, response.data()), g->plot_w);
    EXPECT_NEAR(response[static_cast<size_t>(peak)], 900, 40);
}

TEST_F(EqGraphTest, DraggingABandReportsItsNewFrequencyAndGain)
{
    // Sits at the far left, where the band is dragged later. The last check shows that it kept its
    // frequency.
    eqgraph_add_hpf(graph, 20, 8);
    eqgraph_add_band(graph, 1000, 0, 1);
    settle();
    eqgraph_section_t *b = eqgraph_get_band(graph, 0);
    const QPoint start = handle(b);
    QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_EQ(g->dragged, b);
    EXPECT_TRUE(g->drag_active);

    // Limits of 0 and 1e9 leave the column's frequency as it is. Equal limits demand one exact
    // value, whatever the column holds.
    struct row_t {
        QPoint to;
        int32_t column; // expected column (before the frequency limits)
        int32_t row;    // expected row
        double freq_min, freq_max;
    };
    const int32_t bottom = g->plot_y + g->plot_h;
    // Inside the plot the expected column is one more than the pointer's offset from plot_x: 100
    // gives 101. At x = 0 it is column 0 with 14 Hz, which the band raises to its lower limit of
    // 19.7, written here as the exact value of the float.
    const row_t rows[] = {
        {{g->plot_x + 100, bottom - 30}, 101, 30, 0, 1e9},
        {{g->plot_x + 40, g->plot_y}, 41, g->plot_h, 0, 1e9},
        {{g->plot_x + 45, g->plot_y - 30}, 46, g->plot_h, 0, 1e9},   // above the plot: +12 dB
        {{g->plot_x + 60, bottom + 40}, 61, 0, 0, 1e9},              // below the plot: -12 dB
        {{0, bottom - 10}, 0, 10, 19.700000762939453, 19.700000762939453},
        {{g->plot_x + g->plot_w + 30, bottom - 10}, g->plot_w - 1, 10, 20000, 20000},
    };
    for (const row_t &r : rows) {
        drag_reports.clear();
        move_to(r.to);
        ASSERT_EQ(drag_reports.size(), 1u) << r.to.x() << "," << r.to.y();
        const drag_report_t &rep = drag_reports[0];
        EXPECT_EQ(rep.graph, graph);
        EXPECT_EQ(rep.section, b);
        EXPECT_EQ(rep.user, &user_token);
        const double col_freq = g->columns[static_cast<size_t>(r.column)].freq;
        EXPECT_DOUBLE_EQ(rep.freq, std::clamp(col_freq, r.freq_min, r.freq_max)) << r.to.x();
        // Row 0 gives -12 dB and row plot_h gives +12 dB, so the rows outside the plot check that
        // the gain stops at those ends.
        EXPECT_DOUBLE_EQ(rep.gain, -12 + 24.0 * r.row / g->plot_h) << r.to.y();
        settle();
    }
    // A step that changes nothing reports nothing.
    drag_reports.clear();
    // The pointer goes back to where the last row left it, so frequency and gain are the same as
    // before.
    move_to(rows[5].to);
    EXPECT_TRUE(drag_reports.empty());

    QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, rows[5].to);
    EXPECT_EQ(g->dragged, nullptr);
    EXPECT_FALSE(g->drag_active);
    // The same kind of move would have reported a drag before the release. Now no section is held.
    move_to(start);
    EXPECT_TRUE(drag_reports.empty()) << "no drag after the release";
    EXPECT_EQ(eqgraph_section_get_freq(eqgraph_get_hpf(graph)), 20) << "the filter under the far left was not touched";
}

TEST_F(EqGraphTest, FiltersReachTheirOffPositionsAtTheEdges)
{
    eqgraph_add_hpf(graph, 1000, 8);
    eqgraph_add_lpf(graph, 5000, 9);
    settle();
    eqgraph_section_t *h = eqgraph_get_hpf(graph);
    eqgraph_section_t *l = eqgraph_get_lpf(graph);

    QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, handle(h));
    ASSERT_EQ(g->dragged, h);
    // Filters may go slightly further than bands: 19.6 instead of 19.7 on the left and 20001
    // instead of 20000 on the right. Those end values switch them off.
    move_to({0, 5});
    ASSERT_EQ(drag_reports.size(), 1u);
    EXPECT_DOUBLE_EQ(drag_reports[0].freq, 19.600000381469727);
    // The pointer is near the top of the graph, yet the gain stays 0: a filter follows the
    // horizontal movement alone.
    EXPECT_DOUBLE_EQ(drag_reports[0].gain, 0);
    EXPECT_STREQ(eqgraph_section_format_info(h), "OFF");
    QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, {0, 5});

    QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, handle(l));
    ASSERT_EQ(g->dragged, l);
    move_to({graph->width() - 1, graph->height() - 1});
    // The list was not cleared after the high-pass drag, so the low-pass report is the second
    // entry.
    ASSERT_EQ(drag_reports.size(), 2u);
    EXPECT_DOUBLE_EQ(drag_reports[1].freq, 20001);
    QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, {graph->width() - 1, graph->height() - 1});

    settle();
    for (const eqgraph_section_t *s : {h, l}) {
        // Filled with 1 beforehand, so the zeros checked below must have been written by the call.
        std::vector<int16_t> response(static_cast<size_t>(g->plot_w), 1);
        ASSERT_EQ(eqgraph_section_get_response(s, response.data()), g->plot_w);
        for (int16_t v : response)
            ASSERT_EQ(v, 0);
    }
    // With both filters off the combined curve has to be as flat as that of an empty graph.
    for (int16_t row : g->curve)
        ASSERT_EQ(row, g->zero_row);
}

TEST_F(EqGraphTest, PressesTryTheFiltersFirstAndMissesDragNothing)
{
    // The band is added first, so a search in order of creation would pick it instead of the
    // high-pass.
    eqgraph_add_band(graph, 1000, 0, 1);
    eqgraph_add_hpf(graph, 1000, 8);
    settle();
    // Both handles sit on the same spot: the high-pass wins.
    QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, handle(eqgraph_get_hpf(graph)));
    EXPECT_EQ(g->dragged, eqgraph_get_hpf(graph));
    QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, handle(eqgraph_get_hpf(graph)));

    // One pixel more than a label height above the handle is out of its reach.
    const QPoint away = handle(eqgraph_get_hpf(graph)) + QPoint(0, -g->label_h - 1);
    QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, away);
    EXPECT_EQ(g->dragged, nullptr);
    EXPECT_FALSE(g->drag_active);
    // The press hit nothing, so moving with the button held must not pick up a section on the way.
    move_to(away + QPoint(30, -10));
    EXPECT_TRUE(drag_reports.empty());
    QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, away);
}

TEST_F(EqGraphTest, InfoTexts)
{
    eqgraph_add_hpf(graph, 63.5, 8);
    eqgraph_add_band(graph, 1500, 6, 1.4);
    eqgraph_section_t *h = eqgraph_get_hpf(graph);
    eqgraph_section_t *b = eqgraph_get_band(graph, 0);
    struct row_t {
        double freq;
        const char *text;
    };
    // Below 20 Hz a high-pass counts as off, so 19.99 is still OFF. 999.4 loses its decimal and
    // 9990 rounds up to 10k. 2000 is shown as 2k, while 20001 keeps its decimal as 20.0k.
    const row_t rows[] = {{19.6, "OFF"},    {19.99, "OFF"},    {20, "F:20.0"},      {63.5, "F:63.5"},
                          {440, "F:440"},   {999.4, "F:999"},  {1500, "F:1.5k"},    {2000, "F:2k"},
                          {9990, "F:10k"},  {12500, "F:12.5k"}, {20001, "F:20.0k"}};
    for (const row_t &r : rows) {
        eqgraph_section_set_freq(h, r.freq);
        // There is no settle before this: the text follows the setter at once and does not wait
        // for the redraw.
        EXPECT_STREQ(eqgraph_section_format_info(h), r.text) << r.freq;
    }
    EXPECT_STREQ(eqgraph_section_format_info(b), "F:1.5k\nG:6.0\nQ:1.4");
    eqgraph_section_set_gain(b, -11.76);
    eqgraph_section_set_q(b, 10);
    // The gain is rounded to one decimal, so -11.76 becomes -11.8, and a Q of 10 is shown without
    // decimals.
    EXPECT_STREQ(eqgraph_section_format_info(b), "F:1.5k\nG:-11.8\nQ:10");

    // A filter that is off says so in the language of the screen.
    i18n_init(i18n_lang_pack);
    ASSERT_EQ(i18n_set_locale("zh-cn"), 0);
    eqgraph_section_set_freq(h, 19.6);
    EXPECT_STREQ(eqgraph_section_format_info(h), i18n_get_text("OFF"));
    // The locale outlives this test, and other tests compare against the English OFF, so it is put
    // back.
    i18n_set_locale("en");
}

TEST_F(EqGraphTest, InfoBoxStaysInsideThePlot)
{
    eqgraph_add_band(graph, 1000, 0, 1);
    settle();
    eqgraph_section_t *b = eqgraph_get_band(graph, 0);
    const QRect plot(g->plot_x, g->plot_y, g->plot_w, g->plot_h);
    const int32_t lh = g->label_h;

    struct row_t {
        double freq, gain;
        bool left, above;
    };
    // The box normally opens to the right of and below the handle. It flips to the left near 15
    // kHz and upwards near -11 dB, where it would otherwise leave the plot.
    const row_t rows[] = {
        {200, 6, false, false},  {15000, 6, true, false}, {200, -11, false, true},
        {15000, -11, true, true}, {200, 0, false, false}, {15000, 0, true, false},
    };
    // Without a visible curve, a flat band's box lies on bare background.
    eqgraph_set_fill_opa(graph, 0);
    eqgraph_set_line(graph, false);
    for (const row_t &r : rows) {
        eqgraph_section_set_freq(b, r.freq);
        eqgraph_section_set_gain(b, r.gain);
        settle();
        const QPoint c = handle(b);
        // The rectangle is empty unless a handle is held, which is checked both before the press
        // and after the release.
        EXPECT_TRUE(eqgraph_info_rect(graph).isEmpty()) << "no box before a press";
        QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, c);
        ASSERT_EQ(g->dragged, b);
        const QRect box = eqgraph_info_rect(graph);
        EXPECT_EQ(box.width(), 64);
        // Three text lines, as a band shows frequency, gain and Q.
        EXPECT_EQ(box.height(), 3 * lh);
        if (r.left) {
            // The halves are separate integer divisions: a label height of 15 gives 7 + 7 = 14,
            // not 15. QRect::right() is the last column inside the box, not the one after it.
            EXPECT_EQ(box.right(), c.x() - lh / 2 - lh / 2 - 3) << r.freq;
        } else {
            EXPECT_EQ(box.left(), c.x() + lh / 2 + lh / 2) << r.freq;
        }
        if (r.above) {
            // QRect::bottom() is the last row inside the box, so the box ends directly above the
            // handle's centre row.
            EXPECT_EQ(box.bottom(), c.y() - 1) << r.gain;
        } else {
            EXPECT_EQ(box.top(), c.y()) << r.gain;
        }
        EXPECT_LE(box.right(), plot.right());
        EXPECT_LE(box.bottom(), plot.bottom());
        // The box shows: its lower right corner (clear of the text) is tinted while the handle is
        // held and bare once it is released.
        const QPoint probe = box.bottomRight() - QPoint(3, 3);
        // Taken before the release, because the box goes away with it.
        const QRgb held = picture().pixel(probe);
        QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, c);
        EXPECT_TRUE(eqgraph_info_rect(graph).isEmpty());
        // The colours are compared for the flat rows alone, where no raised curve can affect the
        // probed pixel.
        if (r.gain == 0) {
            EXPECT_EQ(picture().pixel(probe), ui_color(0x0000).rgb()) << r.freq;
            EXPECT_GT(qRed(held), 0) << r.freq;
            EXPECT_GT(qBlue(held), 0) << r.freq;
        }
    }
}

TEST_F(EqGraphTest, TheCurveIsDrawnWhereItsRowsSay)
{
    eqgraph_add_band(graph, 300, 9, 1.5);
    eqgraph_add_lpf(graph, 8000, 25);
    settle();
    const QImage img = picture();
    const QColor curve = ui_color(g->curve_color);
    const QRgb background = ui_color(0x0000).rgb();
    // Vertical grid lines change the colour of the pixels they cross, so these columns are left
    // out of the fill and background checks.
    const auto on_grid_column = [this](int32_t x) {
        for (const eqgraph_grid_t &e : g->freq_grid)
            if (g->plot_x + e.offset == x)
                return true;
        return false;
    };
    // Counts of the checks really made. The loop skips many columns, and without the minimums at
    // the end it could pass without comparing anything.
    int32_t checked = 0;
    int32_t filled = 0;
    int32_t bare = 0;
    const int32_t zero_y = g->plot_y + g->plot_h - g->zero_row;
    for (int32_t i = 2; i < g->plot_w - 2; i += 7) {
        const int32_t x = g->plot_x + i;
        const int32_t y = g->plot_y + g->plot_h - g->curve[static_cast<size_t>(i)];
        // A square reaching one label height to each side of the handle. Its drawing may cover the
        // curve there, so pixels inside are not compared.
        const QRect handle_zone(handle(eqgraph_get_band(graph, 0)) - QPoint(g->label_h, g->label_h),
                                QSize(2 * g->label_h + 1, 2 * g->label_h + 1));
        const QRect lpf_zone(handle(eqgraph_get_lpf(graph)) - QPoint(g->label_h, g->label_h),
                             QSize(2 * g->label_h + 1, 2 * g->label_h + 1));
        // The low-pass pulls the curve below the plot at high frequencies, where there is no pixel
        // to compare.
        if (y < g->plot_y || y >= g->plot_y + g->plot_h || handle_zone.contains(x, y) || lpf_zone.contains(x, y))
            continue;
        EXPECT_EQ(img.pixelColor(x, y), curve) << "column " << i;
        ++checked;
        // Halfway between a raised curve and the 0 dB row the fill mixes the curve colour in.
        if (zero_y - y >= 6 && !on_grid_column(x)) {
            // The fill is translucent, so its red has to lie strictly between none and that of the
            // curve.
            const QColor mid = img.pixelColor(x, (y + zero_y) / 2 + 1);
            EXPECT_GT(mid.red(), 0) << "column " << i;
            EXPECT_LT(mid.red(), curve.red()) << "column " << i;
            ++filled;
        }
        // Beyond the curve, on the side away from the 0 dB row (and off the grid), lies the
        // background.
        const int32_t beyond = y < zero_y ? y - 6 : y + 6;
        if (std::abs(y - zero_y) > 6 && beyond >= g->plot_y && beyond < g->plot_y + g->plot_h && !on_grid_column(x) &&
            !handle_zone.contains(x, beyond) && !lpf_zone.contains(x, beyond)) {
            bool grid_row = false;
            // A horizontal grid line through the probed pixel would not be background either.
            for (const eqgraph_grid_t &e : g->db_grid)
                grid_row = grid_row || g->plot_y + e.offset == beyond;
            if (!grid_row) {
                EXPECT_EQ(img.pixel(x, beyond), background) << "column " << i;
                ++bare;
            }
        }
    }
    EXPECT_GT(checked, 20);
    EXPECT_GT(filled, 3);
    EXPECT_GT(bare, 3);
}

TEST_F(EqGraphTest, CompactGraphDrawsTheZeroLineAndNoLabels)
{
    eqgraph_set_compact(graph, true);
    settle();
    const QImage img = picture();
    const int32_t zero_y = g->plot_y + g->plot_h - g->zero_row;
    // With no sections the curve lies on the zero line from the first to the last column, so the
    // curve colour is expected there.
    for (int32_t i : {0, 50, 150, g->plot_w - 1})
        EXPECT_EQ(img.pixelColor(g->plot_x + i, zero_y), ui_color(g->curve_color)) << i;
    // Outside the plot nothing but the background: no labels, no grid.
    for (int32_t x = 5; x < 300; x += 10)
        EXPECT_EQ(img.pixel(x, 1), ui_color(0x0000).rgb()) << x;

    // Without the fill, the zero line under a raised curve keeps its own colour and can be
    // compared exactly.
    eqgraph_set_fill_opa(graph, 0);
    eqgraph_set_curve_color(graph, 0x001F);
    eqgraph_add_band(graph, 1000, 9, 1);
    settle();
    const QImage after = picture();
    // The band at 1 kHz has next to no effect at the far left, so the curve still covers the zero
    // line there.
    EXPECT_EQ(after.pixelColor(g->plot_x, zero_y), ui_color(0x001F)) << "flat part of the curve";
    const int32_t peak_x = handle(eqgraph_get_band(graph, 0)).x();
    EXPECT_EQ(after.pixelColor(peak_x, zero_y), ui_color(0x3186)) << "zero line under the raised curve";
    // Subtracting plot_x turns the widget position of the peak back into a column of the curve.
    EXPECT_EQ(after.pixelColor(peak_x, g->plot_y + g->plot_h - g->curve[static_cast<size_t>(peak_x - g->plot_x)]),
              ui_color(0x001F))
        << "the raised curve";
}
