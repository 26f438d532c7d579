// The routing matrix: grid layout, drawing, the tap that routes a row to a column, and the
// calls through which its page sizes, labels, sets and reads it.
#include "app/widgets/matrix.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"

// Draws a grid of labelled rows and columns and lets a tap route a row to a column; route holds
// one column per row. layout() turns size, font, margins, gaps and labels into the pixel positions
// in geo, which painting and hit tests share, so it has to run again when one of those inputs
// changes. A press marks the lines under it, the release stores its point, and the clicked handler
// looks that point up and calls matrix_set_route. matrix_set_size resets labels and routes, so a
// page sets its own after it.
const widget_class_t matrix_class = {"matrix", 480, 320};

namespace {

constexpr int16_t MATRIX_PAD = 6;
constexpr int16_t MATRIX_RADIUS = 4;
constexpr int32_t MATRIX_FONT_PX = 12;
// Space between the row labels and the first column line; the next one is the space between the
// column labels and the first row line. layout() reserves both and paintEvent() subtracts them
// again.
constexpr int16_t MATRIX_GAP_X = 8;
constexpr int16_t MATRIX_GAP_Y = 6;
constexpr int32_t MATRIX_DASH_ON = 4;
constexpr int32_t MATRIX_DASH_OFF = 6;

constexpr uint16_t MATRIX_TEXT_COLOR = UI_COLOR_WHITE;
constexpr uint16_t MATRIX_LINE_COLOR = 0xCE59;
constexpr uint16_t MATRIX_SELECTED_COLOR = UI_COLOR_YELLOW;
constexpr uint16_t MATRIX_DOT_COLOR = UI_COLOR_RED;
constexpr uint8_t MATRIX_DOT_BORDER_OPA = 178;
// The theme palette's main blue.

// Copies at most MATRIX_LABEL_SIZE - 1 bytes of text, cut after the last whole UTF-8 character.
void matrix_copy_label(std::array<char, MATRIX_LABEL_SIZE> &label, const char *text)
{
    size_t len = std::min(std::strlen(text), static_cast<size_t>(MATRIX_LABEL_SIZE - 1));
    // Only a cut text can end inside a character. While the first dropped byte is a continuation
    // byte (10xxxxxx), the cut moves back, until it stands before a lead byte and the whole
    // character is dropped.
    if (len < std::strlen(text))
        while (len > 0 && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80)
            --len;
    std::memcpy(label.data(), text, len);
    label[len] = '\0';
}

// Positions of n lines from first to last (the last exactly at last), truncated.
void matrix_spread(std::array<int16_t, MATRIX_SLOTS> &pos, int32_t n, int32_t first, int32_t last)
{
    const double step = static_cast<double>(last - first) / (n - 1);
    for (int32_t i = 0; i < n; ++i)
        pos[static_cast<size_t>(i)] = static_cast<int16_t>(first + static_cast<int32_t>(i * step));
    // Set outright, because a rounded step could truncate the last product to one pixel short.
    pos[static_cast<size_t>(n - 1)] = static_cast<int16_t>(last);
}

// The first line whose band (centred on the line, as wide as the first spacing) holds v.
int32_t matrix_band_hit(const std::array<int16_t, MATRIX_SLOTS> &pos, int32_t n, int32_t v)
{
    const int32_t s = pos[1] - pos[0];
    for (int32_t i = 0; i < n; ++i) {
        const int32_t start = pos[static_cast<size_t>(i)] - s / 2;
        if (v >= start && v <= start + s)
            return i;
    }
    return -1;
}

// A 1-pixel line from (x1, y1) towards (x2, y2), horizontal or vertical, covering its start
// and stopping one pixel short of its end; dashed lines run 4 pixels on, 6 off.
void matrix_line(QPainter *p, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool dashed, const QColor &color)
{
    const bool horizontal = y1 == y2;
    const int32_t from = horizontal ? x1 : y1;
    const int32_t to = horizontal ? x2 : y2;
    // A solid line is a single dash as long as the line, so the loop runs once.
    const int32_t period = dashed ? MATRIX_DASH_ON + MATRIX_DASH_OFF : to - from;
    const int32_t on = dashed ? MATRIX_DASH_ON : to - from;
    for (int32_t start = from; start < to; start += std::max(period, 1)) {
        // The last dash is clipped at the end: from 100 to 112 the dashes cover 100..103 and
        // 110..111.
        const int32_t len = std::min(on, to - start);
        if (horizontal)
            p->fillRect(QRect(start, y1, len, 1), color);
        else
            p->fillRect(QRect(x1, start, 1, len), color);
    }
}

int32_t matrix_text_width(const QFontMetrics &fm, const char *text)
{
    return fm.horizontalAdvance(QString::fromUtf8(text));
}

} // namespace

// Reserves room for the labels around the grid and spreads the lines over the rest. With too few
// rows or columns geo stays as it was, which keeps such counts away from the division in
// matrix_spread. paintEvent() works back from the grid to the label boxes with the same gaps, so
// the two have to change together.
void matrix_t::layout()
{
    if (rows < MATRIX_SIZE_MIN || cols < MATRIX_SIZE_MIN)
        return;
    const QFontMetrics fm(font());
    const int32_t line_h = fm.height();
    const ui_style_t *s = ui_style_find(this);
    const int32_t border = s ? s->border_w : 0;
    const QMargins pad = contentsMargins();

    int32_t widest = 0;
    for (int32_t i = 0; i < rows; ++i)
        widest = std::max(widest, matrix_text_width(fm, row_labels[static_cast<size_t>(i)].data()));
    geo.label_w = static_cast<int16_t>(widest);
    const int32_t last_label_w = matrix_text_width(fm, col_labels[static_cast<size_t>(cols - 1)].data());

    geo.grid_left = static_cast<int16_t>(pad.left() + border + widest + gap_x);
    geo.grid_top = static_cast<int16_t>(border + pad.top() + line_h + gap_y);
    // Column labels are centred on their lines, so half of the last one reaches past the grid. At
    // width 480 with no border, a right margin of 6 and a label 14 wide, the last column is at 480
    // - 1 - 6 - 7 = 466. The bottom edge keeps half a text line for the last row label in the same
    // way.
    geo.grid_right = static_cast<int16_t>(width() - 1 - border - pad.right() - last_label_w / 2);
    geo.grid_bottom = static_cast<int16_t>(height() - 1 - border - pad.bottom() - line_h / 2);
    matrix_spread(geo.row_y, rows, geo.grid_top, geo.grid_bottom);
    matrix_spread(geo.col_x, cols, geo.grid_left, geo.grid_right);
}

// The axes are looked up separately, so one can be -1 while the other names a line.
void matrix_t::hit(QPoint p, int32_t *row, int32_t *col) const
{
    *row = matrix_band_hit(geo.row_y, rows, p.y());
    *col = matrix_band_hit(geo.col_x, cols, p.x());
}

matrix_t::matrix_t(QWidget *parent) : widget_base_t(parent, &matrix_class)
{
    // The release point decides the route, not the press point, and it has to lie in both a row's
    // and a column's band.
    connect(this, &QAbstractButton::clicked, this, [this] {
        int32_t row = -1;
        int32_t col = -1;
        hit(release_pos, &row, &col);
        if (row >= 0 && col >= 0)
            matrix_set_route(this, row, col);
    });
}

void matrix_t::resizeEvent(QResizeEvent *event)
{
    widget_base_t::resizeEvent(event);
    layout();
}

// A new font changes the labels' sizes and with them the grid.
void matrix_t::changeEvent(QEvent *event)
{
    widget_base_t::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        layout();
}

void matrix_t::mousePressEvent(QMouseEvent *event)
{
    widget_base_t::mousePressEvent(event);
    // A press in the band of just one axis marks only that line. The marks affect drawing alone.
    hit(event->position().toPoint(), &marked_row, &marked_col);
    update();
}

void matrix_t::mouseReleaseEvent(QMouseEvent *event)
{
    // Stored before the base class runs, since clicked is emitted during its release handling and
    // the handler reads this point.
    release_pos = event->position().toPoint();
    widget_base_t::mouseReleaseEvent(event);
    marked_row = -1;
    marked_col = -1;
    update();
}

// A lost press routes nothing (the base class takes no tap of it) and marks nothing.
void matrix_t::press_lost()
{
    widget_base_t::press_lost();
    if (marked_row < 0 && marked_col < 0)
        return;
    marked_row = -1;
    marked_col = -1;
    update();
}

// Lines and labels come first and the dots last, so that a dot covers the crossing it stands on.
void matrix_t::paintEvent(QPaintEvent *event)
{
    widget_base_t::paintEvent(event);
    if (rows < MATRIX_SIZE_MIN || cols < MATRIX_SIZE_MIN)
        return;
    QPainter p(this);
    p.setFont(font());
    const QFontMetrics fm(font());
    const int32_t line_h = fm.height();
    const QColor text = ui_color(text_color);
    const QColor line = ui_color(line_color);
    const QColor selected = ui_color(selected_color);
    const int32_t first_x = geo.col_x[0];
    const int32_t last_x = geo.col_x[static_cast<size_t>(cols - 1)];
    const int32_t first_y = geo.row_y[0];
    const int32_t last_y = geo.row_y[static_cast<size_t>(rows - 1)];

    for (int32_t i = 0; i < rows; ++i) {
        const int32_t y = geo.row_y[static_cast<size_t>(i)];
        // The outer lines are solid and form the frame; the inner ones are dashed.
        const bool dashed = i != 0 && i != rows - 1;
        matrix_line(&p, first_x, y, last_x, y, dashed, i == marked_row ? selected : line);
        p.setPen(text);
        p.drawText(QRect(first_x - geo.label_w - gap_x, y - line_h / 2, geo.label_w, line_h), Qt::AlignRight | Qt::AlignTop,
                   QString::fromUtf8(row_labels[static_cast<size_t>(i)].data()));
    }
    for (int32_t j = 0; j < cols; ++j) {
        const int32_t x = geo.col_x[static_cast<size_t>(j)];
        const bool dashed = j != 0 && j != cols - 1;
        // matrix_line leaves out its end pixel. The last row stops short of the last column, so
        // this column runs one pixel further to fill the bottom right corner.
        const int32_t end = j == cols - 1 ? last_y + 1 : last_y;
        matrix_line(&p, x, first_y, x, end, dashed, j == marked_col ? selected : line);
        const char *label = col_labels[static_cast<size_t>(j)].data();
        const int32_t w = matrix_text_width(fm, label);
        p.setPen(text);
        p.drawText(QRect(x - w / 2, first_y - gap_y - line_h, w, line_h), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromUtf8(label));
    }

    // Route dots; a row routed beyond the last column shows none.
    p.setRenderHint(QPainter::Antialiasing);
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t c = route[static_cast<size_t>(i)];
        if (c >= cols)
            continue;
        // The dot is as wide as a text line is high. With a height of 15 it covers 7 pixels on
        // each side of the line's own pixel.
        const QRectF dot(geo.col_x[static_cast<size_t>(c)] - line_h / 2, geo.row_y[static_cast<size_t>(i)] - line_h / 2, line_h,
                         line_h);
        p.setPen(Qt::NoPen);
        p.setBrush(ui_color(dot_color, dot_opa));
        p.drawEllipse(dot);
        if (dot_border_w > 0) {
            // A pen is centred on its outline, so insetting by half its width keeps the border
            // inside the dot: 0.5 for a width of 1.
            const qreal half = dot_border_w / 2.0;
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(ui_color(dot_border_color, dot_border_opa), dot_border_w));
            p.drawEllipse(dot.adjusted(half, half, -half, -half));
        }
    }
}

matrix_t *matrix_create(QWidget *parent)
{
    auto *m = new matrix_t(parent);
    ui_set_pad(m, MATRIX_PAD);
    ui_set_radius(m, MATRIX_RADIUS);
    ui_set_bg(m, UI_COLOR_BLACK, UI_OPA_TRANSP);
    ui_set_border(m, 0, UI_COLOR_BLACK, UI_OPA_TRANSP);
    m->setFont(*res_font_get(MATRIX_FONT_PX, false));
    m->text_color = MATRIX_TEXT_COLOR;
    m->line_color = MATRIX_LINE_COLOR;
    m->selected_color = MATRIX_SELECTED_COLOR;
    m->dot_color = MATRIX_DOT_COLOR;
    m->dot_opa = UI_OPA_COVER;
    m->dot_border_w = 1;
    m->dot_border_color = UI_COLOR_BLUE;
    m->dot_border_opa = MATRIX_DOT_BORDER_OPA;
    m->gap_x = MATRIX_GAP_X;
    m->gap_y = MATRIX_GAP_Y;
    m->marked_row = -1;
    m->marked_col = -1;
    // Comes after font, padding and gaps because it runs the layout that reads them. The start
    // size is 8 rows by 16 columns.
    matrix_set_size(m, 8, 16);
    return m;
}

// A size out of range returns false and changes nothing. An accepted one, even the current size,
// overwrites earlier labels and routes.
bool matrix_set_size(matrix_t *m, int32_t rows, int32_t cols)
{
    if (!m || rows < MATRIX_SIZE_MIN || rows > MATRIX_SIZE_MAX || cols < MATRIX_SIZE_MIN || cols > MATRIX_SIZE_MAX)
        return false;
    // A press on the old grid routes nothing on the new one.
    widget_retarget(m);
    m->rows = rows;
    m->cols = cols;
    // Fills every slot, not just those in use, as the label getters accept any slot. Indices count
    // from 0 and labels from 1: slot 0 reads REC1 and 1 and routes to column 0.
    for (int32_t i = 0; i < MATRIX_SLOTS; ++i) {
        const size_t k = static_cast<size_t>(i);
        std::snprintf(m->row_labels[k].data(), MATRIX_LABEL_SIZE, "REC%d", i + 1);
        std::snprintf(m->col_labels[k].data(), MATRIX_LABEL_SIZE, "%d", i + 1);
        m->route[k] = static_cast<uint8_t>(i);
    }
    m->layout();
    m->update();
    return true;
}

// Copies the text, with null taken as empty, and ignores a column outside the current size. The
// layout runs again because the last column's label width sets the grid's right edge.
void matrix_set_column_label(matrix_t *m, int32_t col, const char *text)
{
    if (!m || col < 0 || col >= m->cols)
        return;
    matrix_copy_label(m->col_labels[static_cast<size_t>(col)], text ? text : "");
    m->layout();
}

// Row and column both -1 put every slot back to row i on column i; any other pair outside the grid
// is ignored. Several rows may share a column, as nothing clears the other rows.
void matrix_set_route(matrix_t *m, int32_t row, int32_t col)
{
    if (!m)
        return;
    if (row == -1 && col == -1) {
        for (int32_t i = 0; i < MATRIX_SLOTS; ++i)
            m->route[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    } else if (row >= 0 && row < m->rows && col >= 0 && col < m->cols) {
        m->route[static_cast<size_t>(row)] = static_cast<uint8_t>(col);
    } else {
        return;
    }
    m->update();
}

// Either output may be null; without a matrix both counts are 0.
void matrix_get_size(const matrix_t *m, int32_t *rows, int32_t *cols)
{
    if (rows)
        *rows = m ? m->rows : 0;
    if (cols)
        *cols = m ? m->cols : 0;
}

// The 0 for a bad row looks the same as a route to column 0. After a reset the result can lie
// beyond the last column: with 16 rows and 8 columns, row 12 gives 12.
int32_t matrix_get_route(const matrix_t *m, int32_t row)
{
    if (!m || row < 0 || row >= m->rows)
        return 0;
    return m->route[static_cast<size_t>(row)];
}

void matrix_set_dot_color(matrix_t *m, uint16_t color)
{
    if (!m)
        return;
    m->dot_color = color;
    m->update();
}

uint16_t matrix_get_dot_color(const matrix_t *m)
{
    return m ? m->dot_color : 0;
}

// The limit is the slot count, not the current rows. The pointer leads into the matrix's own
// storage, so it must not outlive the matrix, and matrix_set_size rewrites the text behind it.
const char *matrix_get_row_label(const matrix_t *m, int32_t row)
{
    if (!m || row < 0 || row >= MATRIX_SLOTS)
        return "";
    return m->row_labels[static_cast<size_t>(row)].data();
}

const char *matrix_get_column_label(const matrix_t *m, int32_t col)
{
    if (!m || col < 0 || col >= MATRIX_SLOTS)
        return "";
    return m->col_labels[static_cast<size_t>(col)].data();
}

// Returns a copy, which does not follow later layouts.
matrix_geometry_t matrix_get_geometry(const matrix_t *m)
{
    return m ? m->geo : matrix_geometry_t{};
}

// Gives -1 for an axis without a mark, as after a release or a lost press.
void matrix_get_marked(const matrix_t *m, int32_t *row, int32_t *col)
{
    if (row)
        *row = m ? m->marked_row : -1;
    if (col)
        *col = m ? m->marked_col : -1;
}
