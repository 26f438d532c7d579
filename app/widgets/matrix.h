// The routing matrix: a grid of rows ("REC1", "REC2", ...) crossing columns ("1", "2", ...)
// in which every row is routed to exactly one column, shown as a dot at the crossing. A tap
// on a crossing routes that row to that column; while the finger is down, the row and the
// column under it are highlighted. The matrix sends no value_changed: its page reads the
// routes back with matrix_get_route.
#pragma once

#include <array>
#include <cstdint>

#include "app/ui/widget_base.h"

extern const widget_class_t matrix_class;

// Rows and columns a matrix can show, and the number of label and route slots it keeps.
constexpr int32_t MATRIX_SIZE_MIN = 2;
constexpr int32_t MATRIX_SIZE_MAX = 31;
constexpr int32_t MATRIX_SLOTS = 32;
// A label holds at most 7 bytes of text and its NUL.
constexpr int32_t MATRIX_LABEL_SIZE = 8;

// The grid's layout, relative to the matrix.
struct matrix_geometry_t {
    int16_t label_w;                          // the widest row label
    int16_t grid_left;
    int16_t grid_top;
    int16_t grid_right;
    int16_t grid_bottom;
    std::array<int16_t, MATRIX_SLOTS> row_y;  // each row's line
    std::array<int16_t, MATRIX_SLOTS> col_x;  // each column's line
};

class matrix_t : public widget_base_t {
    Q_OBJECT
public:
    explicit matrix_t(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void press_lost() override;

private:
    friend matrix_t *matrix_create(QWidget *parent);
    friend bool matrix_set_size(matrix_t *m, int32_t rows, int32_t cols);
    friend void matrix_set_column_label(matrix_t *m, int32_t col, const char *text);
    friend void matrix_set_route(matrix_t *m, int32_t row, int32_t col);
    friend void matrix_get_size(const matrix_t *m, int32_t *rows, int32_t *cols);
    friend int32_t matrix_get_route(const matrix_t *m, int32_t row);
    friend void matrix_set_dot_color(matrix_t *m, uint16_t color);
    friend uint16_t matrix_get_dot_color(const matrix_t *m);
    friend const char *matrix_get_row_label(const matrix_t *m, int32_t row);
    friend const char *matrix_get_column_label(const matrix_t *m, int32_t col);
    friend matrix_geometry_t matrix_get_geometry(const matrix_t *m);
    friend void matrix_get_marked(const matrix_t *m, int32_t *row, int32_t *col);

    // Lays the grid out for the matrix's size, font and labels.
    void layout();
    // The row and the column whose bands hold the point (relative to the matrix); -1 where none.
    void hit(QPoint p, int32_t *row, int32_t *col) const;

    int32_t rows = 0;
    std::array<std::array<char, MATRIX_LABEL_SIZE>, MATRIX_SLOTS> row_labels{};
    int32_t cols = 0;
    std::array<std::array<char, MATRIX_LABEL_SIZE>, MATRIX_SLOTS> col_labels{};
    std::array<uint8_t, MATRIX_SLOTS> route{};  // the column of each row
    matrix_geometry_t geo{};
    int16_t gap_x = 0;        // between the row labels and the grid
    int16_t gap_y = 0;        // between the column labels and the grid

    int32_t marked_row = -1;  // under the pressed finger, -1 for none
    int32_t marked_col = -1;

    // Colours (RGB565) of the matrix's parts.
    uint16_t text_color = 0;
    uint16_t line_color = 0;           // grid lines
    uint16_t selected_color = 0;       // lines of the marked row and column
    uint16_t dot_color = 0;            // route dots
    uint8_t dot_opa = 0;
    int16_t dot_border_w = 0;
    uint16_t dot_border_color = 0;
    uint8_t dot_border_opa = 0;

    QPoint release_pos;
};

matrix_t *matrix_create(QWidget *parent);
// Sets the row and column counts (each 2..31; false and nothing changed otherwise), names the
// rows "REC1".. and the columns "1".., routes every row i to column i and lays the grid out. A
// press on the grid ends (widget_retarget) and routes nothing.
bool matrix_set_size(matrix_t *m, int32_t rows, int32_t cols);
// The label of column col (0 <= col < cols), cut to 7 bytes; other columns are ignored. The
// grid is laid out again but not redrawn.
void matrix_set_column_label(matrix_t *m, int32_t col, const char *text);
// Routes row to col (both within the counts); row and col both -1 route every row i to
// column i. Other values are ignored.
void matrix_set_route(matrix_t *m, int32_t row, int32_t col);
void matrix_get_size(const matrix_t *m, int32_t *rows, int32_t *cols);
// The column of row, 0 for a row outside the count.
int32_t matrix_get_route(const matrix_t *m, int32_t row);
// The colour (RGB565) of the route dots.
void matrix_set_dot_color(matrix_t *m, uint16_t color);
uint16_t matrix_get_dot_color(const matrix_t *m);
// The label kept in a row's or a column's slot (0 .. MATRIX_SLOTS - 1, also beyond the
// counts); "" for another slot.
const char *matrix_get_row_label(const matrix_t *m, int32_t row);
const char *matrix_get_column_label(const matrix_t *m, int32_t col);
matrix_geometry_t matrix_get_geometry(const matrix_t *m);
// The row and the column highlighted under the finger, -1 for none.
void matrix_get_marked(const matrix_t *m, int32_t *row, int32_t *col);
