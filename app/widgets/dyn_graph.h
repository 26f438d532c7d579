// The dynamics graph: a compressor's static transfer curve (output over input level, in dB)
// on a square grid, with a threshold handle "T" on the knee and a ratio handle "R" at the
// right end that the user drags. A handle whose point lies beyond the plot (a make-up gain
// lifts the curve over its top) stands on the plot's edge. Where the two would overlap (a
// threshold near the top of the input axis, or both on the top edge), "T" stands in the knee's
// column just clear of "R", so that both show and each can be taken. A compact variant without
// labels and handles serves as a thumbnail. The graph only shows and reports: a drag step sends
// value_changed and the page reads the values back.
// It redraws through a 100 ms timer that a change wakes and that pauses itself after one run.
// What it shares with the gate graph is in graph_plot.
#pragma once

#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "app/widgets/graph_plot.h"

// Drag state.
constexpr int32_t DYNGRAPH_DRAG_NONE = GRAPH_PLOT_DRAG_NONE;
constexpr int32_t DYNGRAPH_DRAG_THRESHOLD = 1;
constexpr int32_t DYNGRAPH_DRAG_RATIO = 2;

// The ratio handle's range.
constexpr double DYNGRAPH_RATIO_MIN = 1.0;
constexpr double DYNGRAPH_RATIO_MAX = 20.0;

// The dynamics graph's record: the shared plot, then the compressor's values and curve.
struct dyngraph_t : graph_plot_t {
    double threshold; // dB
    double ratio;
    double gain;      // output gain added to the curve, dB
    std::array<QPoint, 3> points; // left end, knee, right end, relative to the graph
    // Where the handles stand and are taken: [1] threshold, [2] ratio ([0] is the left end,
    // which has none). The ratio handle is at the right end; the threshold handle at the knee,
    // or in the knee's column clear of the ratio handle when the two would overlap: its drag
    // takes only the finger's column, so the move costs it nothing. Both stay inside the plot,
    // on its edge where their point lies beyond it.
    std::array<QPoint, 3> handles;
};

class dyngraph_widget_t : public dyngraph_base_t {
    Q_OBJECT
public:
    explicit dyngraph_widget_t(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend dyngraph_widget_t *dyngraph_create(QWidget *parent, const dyngraph_grid_t *x_grid, int32_t x_count,
                                              const dyngraph_grid_t *y_grid, int32_t y_count);
    friend void dyngraph_set_threshold(dyngraph_widget_t *graph, double db);
    friend void dyngraph_set_ratio(dyngraph_widget_t *graph, double ratio);
    friend void dyngraph_set_gain(dyngraph_widget_t *graph, double db);
    friend double dyngraph_get_threshold(const dyngraph_widget_t *graph);
    friend double dyngraph_get_ratio(const dyngraph_widget_t *graph);
    friend double dyngraph_get_gain(const dyngraph_widget_t *graph);
    friend std::array<QPoint, 3> dyngraph_get_points(const dyngraph_widget_t *graph);
    friend std::array<QPoint, 2> dyngraph_get_handles(const dyngraph_widget_t *graph);
    friend void dyngraph_set_compact(dyngraph_widget_t *graph, bool on);
    friend void dyngraph_layout(dyngraph_widget_t *graph, int32_t w, int32_t h);
    friend void dyngraph_update_points(dyngraph_widget_t *graph);

    graph_plot_t *plot() const override { return rec.get(); }
    void relayout() override;

    std::unique_ptr<dyngraph_t> rec;
};

// A new graph, 320 x 240; NULL tables (or tables of fewer than two entries) give the
// built-in table -80 ... 20 dB for that axis.
dyngraph_widget_t *dyngraph_create(QWidget *parent, const dyngraph_grid_t *x_grid, int32_t x_count,
                                   const dyngraph_grid_t *y_grid, int32_t y_count);
// Setters store the value, recompute the curve and repaint; they send no event.
void dyngraph_set_threshold(dyngraph_widget_t *graph, double db);
// A ratio below 1 (or not a number) is taken as 1.
void dyngraph_set_ratio(dyngraph_widget_t *graph, double ratio);
void dyngraph_set_gain(dyngraph_widget_t *graph, double db);
// Getters give 0 for no graph.
double dyngraph_get_threshold(const dyngraph_widget_t *graph);
double dyngraph_get_ratio(const dyngraph_widget_t *graph);
double dyngraph_get_gain(const dyngraph_widget_t *graph);
// The curve's corners relative to the graph: left end, knee, right end; all (0, 0) for no graph.
std::array<QPoint, 3> dyngraph_get_points(const dyngraph_widget_t *graph);
// Where the threshold and the ratio handle stand, relative to the graph; all (0, 0) for no graph.
std::array<QPoint, 2> dyngraph_get_handles(const dyngraph_widget_t *graph);
// Compact mode: no labels, no handles, no label space.
void dyngraph_set_compact(dyngraph_widget_t *graph, bool on);
// Recomputes the plot and the grid offsets for a graph of W x H pixels.
void dyngraph_layout(dyngraph_widget_t *graph, int32_t w, int32_t h);
void dyngraph_update_points(dyngraph_widget_t *graph);
