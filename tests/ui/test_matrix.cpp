// Routing matrix: sizes and labels, the grid's layout, taps that route a row to a column,
// the highlight under the finger, and the lines and dots it draws.
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/ui/ui_util.h"
#include "app/widgets/matrix.h"

namespace {

// Each test gets a fresh matrix at (10, 20) on its own black 600x400 box, works it through the
// matrix_ calls and simulated mouse events, and reads back routes, marks, geometry or pixels.
// Positions come from matrix_get_geometry in the matrix's own coordinates: mouse events take them
// as they are, while pixel() shifts them to the box. Two starting states make a change visible:
// the identity, where row r goes to column r, and scramble(), where the shown rows all go to
// column 0.
class MatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 600, 400, 0, UI_OPA_COVER, 0x0000, 0, 0);
        // The program's window stays the active one.
        screen->setAttribute(Qt::WA_ShowWithoutActivating);
        screen->show();
        m = matrix_create(screen.get());
        m->move(10, 20);
        m->show();
    }

    // The colour of a pixel of the matrix as the screen shows it.
    QColor pixel(int32_t x, int32_t y)
    {
        // Grabbing the box renders it with its children on the spot, so no event-loop pass is
        // needed after a change. The image starts at the box's corner, hence the offset: matrix
        // pixel (0, 0) is image pixel (10, 20).
        const QImage img = screen->grab().toImage();
        return img.pixelColor(m->x() + x, m->y() + y);
    }

    // Routes every row to column 0, so that a reset to the identity shows.
    void scramble()
    {
        for (int32_t r = 0; r < row_count(); ++r)
            matrix_set_route(m, r, 0);
    }

    int32_t row_count() const
    {
        int32_t n = 0;
        matrix_get_size(m, &n, nullptr);
        return n;
    }

    matrix_geometry_t geo() const { return matrix_get_geometry(m); }

    // The row and the column highlighted under the finger.
    std::pair<int32_t, int32_t> marked() const
    {
        std::pair<int32_t, int32_t> rc;
        matrix_get_marked(m, &rc.first, &rc.second);
        return rc;
    }

    void expect_identity()
    {
        for (int32_t r = 0; r < row_count(); ++r)
            EXPECT_EQ(matrix_get_route(m, r), r) << "row " << r;
    }

    std::unique_ptr<ui_box_t> screen;
    matrix_t *m = nullptr;
};

} // namespace

TEST_F(MatrixTest, CreatedWithEightRowsSixteenColumnsAndIdentityRoutes)
{
    EXPECT_EQ(m->size(), QSize(480, 320));
    EXPECT_TRUE(widget_is_class(m, &matrix_class));
    int32_t rows = 0;
    int32_t cols = 0;
    matrix_get_size(m, &rows, &cols);
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(cols, 16);
    expect_identity();
    EXPECT_STREQ(matrix_get_row_label(m, 0), "REC1");
    EXPECT_STREQ(matrix_get_row_label(m, 31), "REC32");
    EXPECT_STREQ(matrix_get_column_label(m, 15), "16");
    EXPECT_EQ(m->contentsMargins(), QMargins(6, 6, 6, 6));
    EXPECT_EQ(marked(), std::make_pair(-1, -1));
}

TEST_F(MatrixTest, SetSizeAcceptsTwoToThirtyOne)
{
    struct row_t {
        int32_t rows;
        int32_t cols;
        bool ok;
    };
    // The limits hold for rows and columns separately: 8x32 fails on its columns alone, 32x8 on
    // its rows alone, while 2x2 and 31x31 are the accepted extremes.
    const row_t cases[] = {
        {1, 16, false}, {8, 32, false}, {32, 8, false}, {0, 0, false}, {-1, 5, false},
        {16, 18, true}, {2, 2, true},   {31, 31, true}, {16, 16, true},
    };
    for (const row_t &c : cases) {
        // Back to 8x16 for each case. The routes of 0 and the label "X" set next tell the outcomes
        // apart: an accepted size gives identity routes and column 3 its default "4", a refused
        // one leaves 0 and "X".
        matrix_set_size(m, 8, 16);
        scramble();
        matrix_set_column_label(m, 3, "X");
        EXPECT_EQ(matrix_set_size(m, c.rows, c.cols), c.ok) << c.rows << "x" << c.cols;
        int32_t rows = 0;
        int32_t cols = 0;
        matrix_get_size(m, &rows, &cols);
        if (c.ok) {
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(cols, c.cols);
            expect_identity();
            EXPECT_STREQ(matrix_get_column_label(m, 3), "4") << "labels reset";
        } else {
            EXPECT_EQ(rows, 8) << "refused: nothing changed";
            EXPECT_EQ(cols, 16);
            EXPECT_EQ(matrix_get_route(m, 5), 0);
            EXPECT_STREQ(matrix_get_column_label(m, 3), "X");
        }
    }
}

TEST_F(MatrixTest, GridFillsTheMatrixInsideItsLabels)
{
    struct row_t {
        int32_t rows;
        int32_t cols;
        QSize size;
    };
    const row_t cases[] = {{8, 16, {480, 320}}, {16, 18, {700, 500}}, {2, 2, {200, 120}}, {31, 31, {900, 700}}};
    // The expected layout is worked out from the matrix's own font, so the test does not depend on
    // which font the machine has.
    const QFontMetrics fm(m->font());
    const int32_t line_h = fm.height();
    for (const row_t &c : cases) {
        ASSERT_TRUE(matrix_set_size(m, c.rows, c.cols));
        if (c.cols == 18) {
            matrix_set_column_label(m, 16, "L");
            matrix_set_column_label(m, 17, "R");
        }
        m->resize(c.size);
        int32_t widest = 0;
        for (int32_t r = 0; r < c.rows; ++r)
            widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(matrix_get_row_label(m, r))));
        const int32_t last_w = fm.horizontalAdvance(QString::fromUtf8(matrix_get_column_label(m, c.cols - 1)));
        const int32_t left = 6 + widest + 8;
        const int32_t top = 6 + line_h + 6;
        // Room is kept for half of the last column's label beyond its line: with a width of 480
        // and a 14-pixel label the grid ends at 480 - 1 - 6 - 7 = 466. The bottom keeps half a
        // text line in the same way.
        const int32_t right = c.size.width() - 1 - 6 - last_w / 2;
        const int32_t bottom = c.size.height() - 1 - 6 - line_h / 2;
        EXPECT_EQ(geo().label_w, widest);
        EXPECT_EQ(geo().grid_left, left);
        EXPECT_EQ(geo().grid_top, top);
        EXPECT_EQ(geo().grid_right, right);
        EXPECT_EQ(geo().grid_bottom, bottom);
        // The smallest size is two, so the divisor is at least 1. Each position is truncated from
        // the exact product, not added up: from top 30 to bottom 300 with 8 rows the step is
        // 38.57, so row 2 lies at 30 + 77 = 107. The last row is compared with bottom itself,
        // which leaves no rounding loss there.
        const double row_step = static_cast<double>(bottom - top) / (c.rows - 1);
        for (int32_t r = 0; r < c.rows - 1; ++r)
            EXPECT_EQ(geo().row_y[r], top + static_cast<int32_t>(r * row_step)) << "row " << r;
        EXPECT_EQ(geo().row_y[c.rows - 1], bottom);
        const double col_step = static_cast<double>(right - left) / (c.cols - 1);
        for (int32_t k = 0; k < c.cols - 1; ++k)
            EXPECT_EQ(geo().col_x[k], left + static_cast<int32_t>(k * col_step)) << "column " << k;
        EXPECT_EQ(geo().col_x[c.cols - 1], right);
    }
}

TEST_F(MatrixTest, NewFontLaysTheGridOutAgain)
{
    const int16_t top = geo().grid_top;
    QFont big = m->font();
    big.setPixelSize(24);
    m->setFont(big);
    EXPECT_EQ(geo().grid_top, 6 + QFontMetrics(big).height() + 6);
    EXPECT_GT(geo().grid_top, top);
}

TEST_F(MatrixTest, TapRoutesTheNearestRowToTheNearestColumn)
{
    // Truncated positions can make neighbouring gaps differ by a pixel, so the cases stay two or
    // three pixels off the halfway line. With s_row 38, the second tap is 17 pixels above row 3
    // and about 21 below row 2.
    const int32_t s_row = geo().row_y[1] - geo().row_y[0];
    const int32_t s_col = geo().col_x[1] - geo().col_x[0];
    struct row_t {
        const char *what;
        QPoint at;
        int32_t row;  // the row routed, -1 for none
        int32_t col;
    };
    const row_t cases[] = {
        {"on a crossing", {geo().col_x[5], geo().row_y[3]}, 3, 5},
        {"between rows 2 and 3, nearer 3", {geo().col_x[9], geo().row_y[3] - s_row / 2 + 2}, 3, 9},
        {"nearer row 2", {geo().col_x[9], geo().row_y[2] + s_row / 2 - 3}, 2, 9},
        {"last row, last column", {geo().col_x[15] + 2, geo().row_y[7] + 2}, 7, 15},
        {"left of the first column's band", {geo().col_x[0] - s_col / 2 - 2, geo().row_y[4]}, -1, -1},
        {"above the first row's band", {geo().col_x[4], geo().row_y[0] - s_row / 2 - 2}, -1, -1},
        {"on a row label", {geo().col_x[0] - 20, geo().row_y[6]}, -1, -1},
    };
    for (const row_t &c : cases) {
        // (-1, -1) restores the identity, so a row that differs afterwards was routed by this tap
        // alone.
        matrix_set_route(m, -1, -1);
        QTest::mouseClick(m, Qt::LeftButton, {}, c.at);
        for (int32_t r = 0; r < row_count(); ++r) {
            const int32_t expected = r == c.row ? c.col : r;
            EXPECT_EQ(matrix_get_route(m, r), expected) << c.what << ", row " << r;
        }
    }
}

TEST_F(MatrixTest, PressHighlightsRowAndColumnUntilRelease)
{
    const QPoint at(geo().col_x[6], geo().row_y[2]);
    QTest::mousePress(m, Qt::LeftButton, {}, at);
    EXPECT_EQ(marked(), std::make_pair(2, 6));
    // Away from the dots, on the first dash: the marked row's and column's lines are yellow.
    const int32_t mid_x = geo().col_x[0] + 1;
    EXPECT_EQ(pixel(mid_x, geo().row_y[2]), ui_color(0xFFE0)) << "marked row";
    EXPECT_EQ(pixel(geo().col_x[6], geo().row_y[0] + 1), ui_color(0xFFE0)) << "marked column";
    EXPECT_EQ(pixel(geo().col_x[0] + 1, geo().row_y[7]), ui_color(0xCE59)) << "other rows keep the line colour";
    QTest::mouseRelease(m, Qt::LeftButton, {}, at);
    EXPECT_EQ(marked(), std::make_pair(-1, -1));
    EXPECT_EQ(matrix_get_route(m, 2), 6);
    // Row 2 is an inner, dashed row; one pixel past the first column is still inside its first
    // dash, so the line colour shows and not the background.
    EXPECT_EQ(pixel(mid_x, geo().row_y[2]), ui_color(0xCE59)) << "highlight gone";

    QTest::mousePress(m, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(marked(), std::make_pair(-1, -1)) << "outside every band";
    QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(2, 2));
}

// A grid laid out anew under a held finger routes nothing of that press.
TEST_F(MatrixTest, NewSizeEndsThePressOnTheOldGrid)
{
    const QPoint at(geo().col_x[6], geo().row_y[2]);
    QTest::mousePress(m, Qt::LeftButton, {}, at);
    // The size changes while the button is held. The mark goes at once, and the release below, at
    // a point measured on the old grid, has to leave the fresh identity routes untouched.
    ASSERT_TRUE(matrix_set_size(m, 4, 8));
    EXPECT_EQ(marked(), std::make_pair(-1, -1));
    QTest::mouseRelease(m, Qt::LeftButton, {}, at);
    expect_identity();

    QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(geo().col_x[6], geo().row_y[2]));
    EXPECT_EQ(matrix_get_route(m, 2), 6) << "the next tap routes on the new grid";
}

TEST_F(MatrixTest, SetRouteIgnoresValuesOutsideTheGrid)
{
    scramble();
    struct row_t {
        int32_t row;
        int32_t col;
    };
    // Only the exact pair (-1, -1) resets the routes. A single negative value, or (-2, -2), is
    // ignored like a value past the end, and the scrambled routes would give away a reset made by
    // mistake.
    const row_t ignored[] = {{2, 16}, {8, 3}, {-1, 3}, {3, -1}, {-2, -2}, {31, 0}};
    for (const row_t &c : ignored) {
        matrix_set_route(m, c.row, c.col);
        for (int32_t r = 0; r < row_count(); ++r)
            EXPECT_EQ(matrix_get_route(m, r), 0) << c.row << "," << c.col;
    }
    matrix_set_route(m, 2, 15);
    EXPECT_EQ(matrix_get_route(m, 2), 15);
    matrix_set_route(m, -1, -1);
    expect_identity();

    // A row that is not shown reads as 0, which is also a real column, so a caller has to look at
    // the row count to tell the two apart.
    for (const int32_t row : {8, 9, 31, 40, -1})
        EXPECT_EQ(matrix_get_route(m, row), 0) << "row " << row << " is not shown";
}

TEST_F(MatrixTest, ColumnLabelsAreCutToSevenBytes)
{
    struct row_t {
        int32_t col;
        const char *text;
        const char *shown;
    };
    // The cut is counted in bytes, not characters. The label of four two-byte characters has eight
    // bytes; a cut after seven would split the fourth character, so six bytes and three characters
    // remain.
    const row_t cases[] = {
        {0, "L", "L"},
        {1, "ABCDEFGHIJ", "ABCDEFG"},
        {2, "1234567", "1234567"},
        {3, "\xC3\x84\xC3\x84\xC3\x84\xC3\x84", "\xC3\x84\xC3\x84\xC3\x84"},  // no half character
        {4, "", ""},
    };
    for (const row_t &c : cases) {
        matrix_set_column_label(m, c.col, c.text);
        EXPECT_STREQ(matrix_get_column_label(m, c.col), c.shown) << c.text;
    }
    matrix_set_column_label(m, 16, "X");
    matrix_set_column_label(m, -1, "X");
    EXPECT_STREQ(matrix_get_column_label(m, 16), "17") << "columns beyond the count are left alone";
}

TEST_F(MatrixTest, DrawsSolidFrameDashedInnerLinesAndRouteDots)
{
    matrix_set_route(m, 1, 4);
    const QColor line = ui_color(0xCE59);
    const QColor black = ui_color(0x0000);
    const int32_t x0 = geo().col_x[0];
    // First and last rows solid, inner rows dashed (4 on, 6 off) from the first column.
    for (int32_t dx = 0; dx < 10; ++dx) {
        // The first row is sampled from column 1 on, since row 0's dot sits at column 0 and would
        // cover the line there. The last row can start at the first column: its dot is at column
        // 7.
        EXPECT_EQ(pixel(geo().col_x[1] + 1 + dx, geo().row_y[0]), line) << "first row at +" << 1 + dx;
        EXPECT_EQ(pixel(x0 + 1 + dx, geo().row_y[7]), line) << "last row at +" << 1 + dx;
        // The sample lies at offset 1 + dx from the first column, and the pattern repeats after 10
        // pixels: dx 0 to 2 are offsets 1 to 3 and lit, dx 3 to 8 are offsets 4 to 9 and dark, dx
        // 9 is offset 10, where the next dash starts.
        const bool on = dx < 3 || dx == 9;
        EXPECT_EQ(pixel(x0 + 1 + dx, geo().row_y[3]), on ? line : black) << "inner row at +" << 1 + dx;
    }
    EXPECT_EQ(pixel(geo().col_x[15], geo().row_y[7]), line) << "the frame's bottom-right corner is closed";
    EXPECT_EQ(pixel(geo().col_x[15] + 1, geo().row_y[7]), black);
    EXPECT_EQ(pixel(geo().col_x[0], geo().row_y[7] + 1), black);

    EXPECT_EQ(pixel(geo().col_x[4], geo().row_y[1]), ui_color(0xF800)) << "row 1's dot at column 4";
    EXPECT_EQ(pixel(geo().col_x[5], geo().row_y[5]), ui_color(0xF800)) << "identity dot";
    EXPECT_NE(pixel(geo().col_x[1], geo().row_y[1]), ui_color(0xF800)) << "row 1 has left column 1";
    matrix_set_dot_color(m, 0x07E0);
    EXPECT_EQ(pixel(geo().col_x[4], geo().row_y[1]), ui_color(0x07E0));

    // Labels: something white left of each row and above each column.
    const QImage img = screen->grab().toImage();
    const auto has_white = [&](const QRect &box) {
        for (int32_t y = box.top(); y <= box.bottom(); ++y)
            for (int32_t x = box.left(); x <= box.right(); ++x)
                if (img.pixelColor(m->x() + x, m->y() + y).lightness() > 200)
                    return true;
        return false;
    };
    const int32_t line_h = QFontMetrics(m->font()).height();
    // Both boxes keep clear of the grid, whose lines are light too: this one ends 8 pixels left of
    // the first column, the next one 6 pixels above the first row.
    EXPECT_TRUE(has_white(QRect(x0 - geo().label_w - 8, geo().row_y[2] - line_h / 2, geo().label_w, line_h)));
    EXPECT_TRUE(has_white(QRect(geo().col_x[10] - 8, geo().row_y[0] - 6 - line_h, 16, line_h)));
}

TEST_F(MatrixTest, RowsBeyondTheLastColumnShowNoDot)
{
    const auto red_pixels = [this] {
        const QImage img = screen->grab().toImage();
        int32_t red = 0;
        for (int32_t y = 0; y < m->height(); ++y)
            for (int32_t x = 0; x < m->width(); ++x)
                if (img.pixelColor(m->x() + x, m->y() + y) == ui_color(0xF800))
                    ++red;
        return red;
    };
    const int32_t eight_dots = red_pixels();
    ASSERT_GT(eight_dots, 8 * 20);
    // Rows 8-11 name columns 8-11, which are not shown; the old positions of those columns
    // stay in col_x but no dot is drawn there.
    ASSERT_TRUE(matrix_set_size(m, 12, 8));
    for (int32_t r = 8; r < 12; ++r) {
        EXPECT_EQ(matrix_get_route(m, r), r);
        EXPECT_NE(pixel(geo().col_x[r], geo().row_y[r]), ui_color(0xF800)) << "row " << r;
    }
    // The tolerance, a sixteenth of eight dots, is half a dot, so a single dot too many or too few
    // fails the check.
    EXPECT_NEAR(red_pixels(), eight_dots, eight_dots / 16) << "still eight dots";
    QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(geo().col_x[2], geo().row_y[10]));
    EXPECT_EQ(matrix_get_route(m, 10), 2) << "a tap brings the row back into the grid";
    EXPECT_EQ(pixel(geo().col_x[2], geo().row_y[10]), ui_color(0xF800));
}
