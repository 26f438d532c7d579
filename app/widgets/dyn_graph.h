// The dynamics graph: a compressor's static transfer curve (output over input level, in dB)
// on a square grid, with a threshold handle "T" on the knee and a ratio handle "R" at the
// right end that the user drags. A compact variant without labels and handles serves as a
// thumbnail. The graph only shows and reports: a drag step sends value_changed and the page
// reads the values back. It redraws through a 100 ms timer that a change wakes and that
// pauses itself after one run.
//
// This module also holds what the dynamics and the gate graph share: the grid table entry,
// the common widget base with the "on" state and the curve colour, the palette colours and
// the geometry helpers.
#pragma once

#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/ui/palette.h"

class QPainter;
class QTimer;

// Palette colours of the graphs (RGB565).
constexpr uint16_t DYNGRAPH_COLOR_LIGHT_BLUE = 0x055E; // default curve colour
constexpr uint16_t DYNGRAPH_GRID_OUTER_COLOR = UI_COLOR_GREY_38;
constexpr uint16_t DYNGRAPH_GRID_INNER_COLOR = UI_COLOR_GREY_25;
constexpr uint8_t DYNGRAPH_FILL_OPA_ON = 153;
constexpr uint8_t DYNGRAPH_FILL_OPA_OFF = 76;
constexpr int32_t DYNGRAPH_TIMER_MS = 100;
constexpr int16_t DYNGRAPH_WIDTH = 320;
constexpr int16_t DYNGRAPH_HEIGHT = 240;
constexpr int16_t DYNGRAPH_RADIUS = 3;
constexpr int16_t DYNGRAPH_MARGIN = 2;
constexpr int16_t DYNGRAPH_AXIS_GAP = 4;

// Drag state.
constexpr int32_t DYNGRAPH_DRAG_NONE = 0;
constexpr int32_t DYNGRAPH_DRAG_THRESHOLD = 1;
constexpr int32_t DYNGRAPH_DRAG_RATIO = 2;

// The ratio handle's range.
constexpr double DYNGRAPH_RATIO_MIN = 1.0;
constexpr double DYNGRAPH_RATIO_MAX = 20.0;

// One grid line: its value, its label (empty for none) and its pixel offset in the plot.
struct dyngraph_grid_t {
    double value;
    char label[8];
    int32_t offset;
};

// Margin and square pad sides.
constexpr int32_t DYNGRAPH_SIDE_LEFT = 0;
constexpr int32_t DYNGRAPH_SIDE_TOP = 1;
constexpr int32_t DYNGRAPH_SIDE_RIGHT = 2;
constexpr int32_t DYNGRAPH_SIDE_BOTTOM = 3;

// The dynamics graph's record. `active` stays the first field here and in the gate graph's
// record: pages switch both kinds with dyngraph_set_active.
struct dyngraph_t {
    uint8_t active;  // the compressor is on: handles react, the line is drawn, fills are stronger
    uint8_t compact; // no labels, no handles, no label space
    std::vector<dyngraph_grid_t> x_grid;
    int32_t x_grid_count;
    std::vector<dyngraph_grid_t> y_grid;
    int32_t y_grid_count;
    std::array<int16_t, 4> margin;
    std::array<int16_t, 4> square_pad; // extra space that makes the plot square
    int16_t label_w;
    int16_t label_h;
    int16_t axis_gap;
    int16_t plot_x;
    int16_t plot_y;
    int16_t plot_w;
    int16_t plot_h;
    double x_min;
    double x_max;
    double y_min;
    double y_max;
    double threshold; // dB
    double ratio;
    double gain;      // output gain added to the curve, dB
    std::array<QPoint, 3> points; // left end, knee, right end, relative to the graph
    uint8_t pending;  // a redraw is scheduled
    QTimer *timer;    // the redraw timer, a child of the graph
    int32_t drag;
};

// What the dynamics and the gate graph share: the "on" state pages switch, the curve colour
// and the value_changed report of a drag step.
class dyngraph_base_t : public QWidget {
    Q_OBJECT
public:
    explicit dyngraph_base_t(QWidget *parent);

    // The curve and fill colour (RGB565).
    uint16_t ind_color = DYNGRAPH_COLOR_LIGHT_BLUE;

    // The `active` field at the start of the record.
    virtual uint8_t *active_field() = 0;
    // The record's `drag` field: which handle the finger holds, 0 for none.
    virtual int32_t *drag_field() = 0;

    // Lays the plot out for the widget's size and font, and recomputes the curve.
    virtual void relayout() = 0;

protected:
    // A press the graph can no longer follow (widget_press_lost) lets go of the handle.
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Releasing the finger lets go of the handle.
    void mouseReleaseEvent(QMouseEvent *event) override;

signals:
    // Every drag step of a grabbed handle, whether or not a value changed.
    void value_changed();
};

class dyngraph_widget_t : public dyngraph_base_t {
    Q_OBJECT
public:
    explicit dyngraph_widget_t(QWidget *parent);

    std::unique_ptr<dyngraph_t> rec;

    uint8_t *active_field() override { return &rec->active; }
    int32_t *drag_field() override { return &rec->drag; }
    void relayout() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

// A new graph, 320 x 240; NULL tables (or tables of fewer than two entries) give the
// built-in table -80 ... 20 dB for that axis.
QWidget *dyngraph_create(QWidget *parent, const dyngraph_grid_t *x_grid, int32_t x_count,
                         const dyngraph_grid_t *y_grid, int32_t y_count);
// Setters store the value, recompute the curve and repaint; they send no event.
void dyngraph_set_threshold(QWidget *graph, double db);
// A ratio below 1 (or not a number) is taken as 1.
void dyngraph_set_ratio(QWidget *graph, double ratio);
void dyngraph_set_gain(QWidget *graph, double db);
double dyngraph_get_threshold(QWidget *graph);
double dyngraph_get_ratio(QWidget *graph);
// The "on" state of a dynamics or a gate graph.
void dyngraph_set_active(QWidget *graph, bool on);
// The curve and fill colour of a dynamics or a gate graph.
void dyngraph_set_indicator_color(QWidget *graph, uint16_t color);
// Compact mode: no labels, no handles, no label space.
void dyngraph_set_compact(QWidget *graph, bool on);
// Recomputes the plot and the grid offsets for a graph of W x H pixels.
void dyngraph_layout(QWidget *graph, int32_t w, int32_t h);
void dyngraph_update_points(QWidget *graph);
// The record of a dynamics graph; NULL for any other widget.
dyngraph_t *dyngraph_record(QWidget *graph);

// Shared helpers of the graphs.
// A pixel coordinate from a computed number: dropped fraction (or nearest integer, halves
// away from zero), limited to the 16-bit coordinate range; 0 for a number that is not one.
int32_t dyngraph_coord_trunc(double v);
int32_t dyngraph_coord_nearest(double v);
// The graph's own copy of a table: table when it has at least two entries, else the built-in one.
std::vector<dyngraph_grid_t> dyngraph_grid_copy(const dyngraph_grid_t *table, int32_t count,
                                                const dyngraph_grid_t *builtin, int32_t builtin_count);
// Grid offsets: nearest share of size, the last entry at size + the first entry's offset.
void dyngraph_grid_offsets(std::vector<dyngraph_grid_t> *grid, double min, double max, int32_t size);
// The square plot of a graph of W x H pixels: labels of label_w x label_h beside it with a gap,
// `below` pixels kept under it; the spare width or height is split around it.
struct dyngraph_plot_t {
    int16_t x;
    int16_t y;
    int16_t w;
    int16_t h;
    std::array<int16_t, 4> square_pad;
};
dyngraph_plot_t dyngraph_plot_square(const std::array<int16_t, 4> &margin, int32_t label_w, int32_t label_h,
                                     int32_t axis_gap, int32_t below, int32_t w, int32_t h);
// Labels and grid lines of a square plot, as both graphs draw them.
struct dyngraph_frame_t {
    const std::vector<dyngraph_grid_t> *x_grid;
    const std::vector<dyngraph_grid_t> *y_grid;
    int32_t label_x; // left edge of the y labels
    int32_t label_w;
    int32_t label_h;
    int32_t plot_x;
    int32_t plot_y;
    int32_t plot_w;
    int32_t plot_h;
    bool labels;
};
void dyngraph_draw_frame(QPainter *p, const dyngraph_frame_t *frame);
// The line (when on) and the fill below one curve segment from a to b, inside clip.
void dyngraph_draw_segment(QPainter *p, QPoint a, QPoint b, int32_t bottom, uint16_t color, bool on);
// A round handle of radius h at pt carrying letter.
void dyngraph_draw_handle(QPainter *p, QPoint pt, int32_t h, const char *letter, bool on);
// Starts the redraw timer unless it runs already.
void dyngraph_timer_resume(QTimer *timer);

// What both graph records share, by field name (dyngraph_t, gategraph_t).

// Places the square plot below which `below` pixels stay free, and the grid lines in it.
template <class R>
void dyngraph_place_plot(R *d, int32_t below, int32_t w, int32_t h)
{
    const dyngraph_plot_t plot = dyngraph_plot_square(d->margin, d->label_w, d->label_h, d->axis_gap, below, w, h);
    d->plot_x = plot.x;
    d->plot_y = plot.y;
    d->plot_w = plot.w;
    d->plot_h = plot.h;
    d->square_pad = plot.square_pad;
    d->x_min = d->x_grid.front().value;
    d->x_max = d->x_grid.back().value;
    d->y_min = d->y_grid.front().value;
    d->y_max = d->y_grid.back().value;
    dyngraph_grid_offsets(&d->x_grid, d->x_min, d->x_max, d->plot_w);
    dyngraph_grid_offsets(&d->y_grid, d->y_min, d->y_max, d->plot_h);
}

// The labels and grid lines of a graph record.
template <class R>
dyngraph_frame_t dyngraph_frame_of(const R &d)
{
    return {&d.x_grid, &d.y_grid, d.margin[DYNGRAPH_SIDE_LEFT] + d.square_pad[DYNGRAPH_SIDE_LEFT],
            d.label_w, d.label_h, d.plot_x, d.plot_y, d.plot_w, d.plot_h, !d.compact};
}
