// The plot the dynamics and the gate graph are drawn on: the record part they share (a square
// plot inside labelled grid lines, the "on" state, the redraw timer and the grabbed handle),
// the widget base that reports drag steps, the one press/move handling of their handles, and
// the geometry and drawing helpers both use. Each graph adds its own values, curve points and
// drag rule through a graph_plot_ops_t.
#pragma once

#include <QFontMetrics>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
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

// No handle is held.
constexpr int32_t GRAPH_PLOT_DRAG_NONE = 0;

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

// What both graph records begin with. `active` is the first field: pages switch both kinds
// with dyngraph_set_active.
struct graph_plot_t {
    uint8_t active;  // handles react, the line is drawn, fills are stronger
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
    uint8_t pending; // a redraw is scheduled
    QTimer *timer;   // the redraw timer, a child of the graph
    int32_t drag;    // the handle the finger holds, GRAPH_PLOT_DRAG_NONE for none
};

class dyngraph_base_t;

// What differs between the graphs in press and drag handling.
struct graph_plot_ops_t {
    // The curve points; point k (k >= 1) is the grab place of handle k, tried in that order.
    std::span<const QPoint> (*points)(const graph_plot_t *plot);
    // The finger's point kept inside the plot by the graph's own rule.
    QPoint (*limit)(const graph_plot_t *plot, QPoint pt);
    // One drag step of the held handle to a limited point.
    void (*drag_to)(dyngraph_base_t *graph, graph_plot_t *plot, QPoint pt);
    // A press beside every handle still schedules a redraw.
    bool wake_on_miss;
};

// The widget base of both graphs: the "on" state pages switch, the curve colour, the handles'
// press, drag and release, and the value_changed report of a drag step.
class dyngraph_base_t : public QWidget {
    Q_OBJECT
public:
    dyngraph_base_t(QWidget *parent, const graph_plot_ops_t *ops);

protected:
    // A press the graph can no longer follow (widget_press_lost) lets go of the handle.
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Releasing the finger lets go of the handle.
    void mouseReleaseEvent(QMouseEvent *event) override;

    // The curve and fill colour (RGB565).
    uint16_t ind_color = DYNGRAPH_COLOR_LIGHT_BLUE;

signals:
    // Every drag step of a grabbed handle, whether or not a value changed.
    void value_changed();

private:
    friend void graph_plot_press(dyngraph_base_t *graph, const graph_plot_ops_t *ops, QPoint pt);
    friend void graph_plot_move(dyngraph_base_t *graph, const graph_plot_ops_t *ops, QPoint pt);
    friend const graph_plot_t *graph_plot_get(const dyngraph_base_t *graph);
    friend void dyngraph_set_active(dyngraph_base_t *graph, bool on);
    friend void dyngraph_set_indicator_color(dyngraph_base_t *graph, uint16_t color);

    // The record's shared part.
    virtual graph_plot_t *plot() const = 0;
    // Lays the plot out for the widget's size and font, and recomputes the curve.
    virtual void relayout() = 0;

    const graph_plot_ops_t *ops_;
};

// The shared part of a graph's record, to read: layout, grid tables, "on" and compact states,
// the held handle and the redraw timer; NULL for no graph.
const graph_plot_t *graph_plot_get(const dyngraph_base_t *graph);
// The "on" state of a dynamics or a gate graph.
void dyngraph_set_active(dyngraph_base_t *graph, bool on);
// The curve and fill colour of a dynamics or a gate graph.
void dyngraph_set_indicator_color(dyngraph_base_t *graph, uint16_t color);

// A press while on grabs the first handle within label_h / 2 of the point (none leaves the
// grab as it was) and schedules a redraw.
void graph_plot_press(dyngraph_base_t *graph, const graph_plot_ops_t *ops, QPoint pt);
// A drag step of the held handle while on: the point limited, the graph's step, the report,
// the redraw timer woken.
void graph_plot_move(dyngraph_base_t *graph, const graph_plot_ops_t *ops, QPoint pt);

// The defaults both graphs start from: on, margins of 2, axis gap 4.
void graph_plot_defaults(graph_plot_t *plot);
// The running redraw timer of a graph; on_tick is its run.
QTimer *graph_plot_timer(QWidget *graph, std::function<void()> on_tick);
// One run of the redraw timer: repaint, then pause until the next change wakes it.
void graph_plot_timer_run(QWidget *graph, graph_plot_t *plot);
// Starts the redraw timer unless it runs already.
void graph_plot_timer_resume(QTimer *timer);

// A pixel coordinate from a computed number: dropped fraction (or nearest integer, halves
// away from zero), limited to the 16-bit coordinate range; 0 for a number that is not one.
int32_t graph_plot_coord_trunc(double v);
int32_t graph_plot_coord_nearest(double v);
// The graph's own copy of a table: table when it has at least two entries, else the built-in one.
std::vector<dyngraph_grid_t> graph_plot_grid_copy(const dyngraph_grid_t *table, int32_t count,
                                                  const dyngraph_grid_t *builtin, int32_t builtin_count);
// Grid offsets: nearest share of size, the last entry at size + the first entry's offset.
void graph_plot_grid_offsets(std::vector<dyngraph_grid_t> *grid, double min, double max, int32_t size);
// The square plot of a graph of W x H pixels: labels of label_w x label_h beside it with a gap,
// `below` pixels kept under it; the spare width or height is split around it.
struct graph_plot_square_t {
    int16_t x;
    int16_t y;
    int16_t w;
    int16_t h;
    std::array<int16_t, 4> square_pad;
};
graph_plot_square_t graph_plot_square(const std::array<int16_t, 4> &margin, int32_t label_w, int32_t label_h,
                                      int32_t axis_gap, int32_t below, int32_t w, int32_t h);
// Places the square plot below which `below` pixels stay free, and the grid lines in it.
void graph_plot_place(graph_plot_t *plot, int32_t below, int32_t w, int32_t h);

// Handles and axis texts are kept apart: a handle reaches label_h / 2 around its point, and it is
// drawn only in the plot grown by that reach (the handle area); the axis texts stand outside
// that area, whatever the values put the handles: the dB labels DYNGRAPH_AXIS_GAP left of it,
// the labels of the other axis below it.
// The reach of a handle around its point (0 in compact mode).
int32_t graph_plot_handle_r(const graph_plot_t *plot);
// The gap between the dB labels and the plot for labels label_h high: DYNGRAPH_AXIS_GAP beyond
// a handle's reach.
int16_t graph_plot_axis_gap(int32_t label_h);
// The room kept below the plot: a handle's reach, and under it the labels of the other axis
// when there are labels (labels); 0 in compact mode.
int32_t graph_plot_below(const graph_plot_t *plot, bool labels);
// Where handles are drawn: the plot grown by a handle's reach (and a pixel more on the right and
// at the bottom).
QRect graph_plot_handle_area(const graph_plot_t *plot);
// The box of a handle of reach h at pt.
QRect graph_plot_handle_box(QPoint pt, int32_t h);
// One axis text as drawn: its box, its alignment in the box and its text.
struct graph_plot_label_t {
    QRect box;
    int flags;
    const char *text;
};
// The axis texts of the plot in the font of fm; none in compact mode.
std::vector<graph_plot_label_t> graph_plot_labels(const graph_plot_t *plot, const QFontMetrics &fm);

// Labels (unless compact) and grid lines of the plot.
void graph_plot_draw_frame(QPainter *p, const graph_plot_t *plot);
// The line (when on) and the fill below one curve segment from a to b, inside clip.
void graph_plot_draw_segment(QPainter *p, QPoint a, QPoint b, int32_t bottom, uint16_t color, bool on);
// A round handle of radius h at pt carrying letter.
void graph_plot_draw_handle(QPainter *p, QPoint pt, int32_t h, const char *letter, bool on);
// The handles of a plot (not in compact mode): handle k at pt[k] carrying letters[k], inside the
// handle area.
void graph_plot_draw_handles(QPainter *p, const graph_plot_t *plot, std::span<const QPoint> pts,
                             std::span<const char *const> letters);
