// The gate graph: a noise gate's envelope over time on a square grid: a rise from the bottom
// of the dB axis to the threshold during the attack, a flat stretch at the threshold for the
// hold time and a fall back to the bottom during the decay. Handles at the end of the attack
// ("D") and of the hold ("T"), and an undrawn one at the end of the decay, let the user drag
// threshold, attack, hold and decay; each drag step sends value_changed. A compact variant
// without labels and handles serves as a thumbnail. Pages switch its "on" state and curve
// colour with dyngraph_set_active and dyngraph_set_indicator_color.
#pragma once

#include <QPoint>
#include <array>
#include <cstdint>
#include <memory>

#include "app/widgets/dyn_graph.h"
#include "app/widgets/graph_plot.h"

// Drag state.
constexpr int32_t GATEGRAPH_DRAG_NONE = GRAPH_PLOT_DRAG_NONE;
constexpr int32_t GATEGRAPH_DRAG_ATTACK = 1;
constexpr int32_t GATEGRAPH_DRAG_HOLD = 2;
constexpr int32_t GATEGRAPH_DRAG_DECAY = 3;

// The attack is drawn at this many times its value on the time axis.
constexpr double GATEGRAPH_ATTACK_SCALE = 10.0;
// The shortest hold and decay a drag gives.
constexpr double GATEGRAPH_MIN_SPAN = 2.0;
// The end of the built-in time axis.
constexpr int32_t GATEGRAPH_TIME_SPAN = 5000;

// The gate graph's record: the shared plot (time across, dB up), then the gate's values and
// envelope.
struct gategraph_t : graph_plot_t {
    double threshold; // dB
    double attack;    // drawn at GATEGRAPH_ATTACK_SCALE times its value
    double hold;      // time-axis units
    double decay;     // time-axis units
    std::array<QPoint, 4> points; // start, end of attack, end of hold, end of decay
};

// The gate's values as stored: a drag leaves fractions the rounding getters do not show.
struct gategraph_values_t {
    double threshold;
    double attack;
    double hold;
    double decay;
};

class gategraph_widget_t : public dyngraph_base_t {
    Q_OBJECT
public:
    explicit gategraph_widget_t(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend gategraph_widget_t *gategraph_create(QWidget *parent, const dyngraph_grid_t *x_grid, int32_t x_count,
                                                const dyngraph_grid_t *y_grid, int32_t y_count);
    friend void gategraph_set_threshold(gategraph_widget_t *graph, float db);
    friend void gategraph_set_attack(gategraph_widget_t *graph, int32_t attack);
    friend void gategraph_set_hold(gategraph_widget_t *graph, int32_t hold);
    friend void gategraph_set_decay(gategraph_widget_t *graph, int32_t decay);
    friend gategraph_values_t gategraph_get_values(const gategraph_widget_t *graph);
    friend std::array<QPoint, 4> gategraph_get_points(const gategraph_widget_t *graph);
    friend void gategraph_set_compact(gategraph_widget_t *graph, bool on);
    friend void gategraph_layout(gategraph_widget_t *graph, int32_t w, int32_t h);
    friend void gategraph_update_points(gategraph_widget_t *graph);

    graph_plot_t *plot() const override { return rec.get(); }
    void relayout() override;

    std::unique_ptr<gategraph_t> rec;
};

// A new graph, 320 x 240. A NULL dB table (or one of fewer than two entries) gives the built-in
// -80 ... 0 dB in steps of 10; a NULL time table gives as many unlabelled entries as the dB
// table, evenly from 0 to 5000.
gategraph_widget_t *gategraph_create(QWidget *parent, const dyngraph_grid_t *x_grid, int32_t x_count,
                                     const dyngraph_grid_t *y_grid, int32_t y_count);
// Setters store the value, recompute the envelope and repaint; they send no event.
void gategraph_set_threshold(gategraph_widget_t *graph, float db);
void gategraph_set_attack(gategraph_widget_t *graph, int32_t attack);
void gategraph_set_hold(gategraph_widget_t *graph, int32_t hold);
void gategraph_set_decay(gategraph_widget_t *graph, int32_t decay);
// Getters give 0 for no graph.
float gategraph_get_threshold(const gategraph_widget_t *graph);
// The stored values rounded half away from zero.
int32_t gategraph_get_attack(const gategraph_widget_t *graph);
int32_t gategraph_get_hold(const gategraph_widget_t *graph);
int32_t gategraph_get_decay(const gategraph_widget_t *graph);
gategraph_values_t gategraph_get_values(const gategraph_widget_t *graph);
// The envelope's corners relative to the graph: start, end of attack, end of hold, end of
// decay; all (0, 0) for no graph.
std::array<QPoint, 4> gategraph_get_points(const gategraph_widget_t *graph);
// Compact mode: no labels, no handles, no label space.
void gategraph_set_compact(gategraph_widget_t *graph, bool on);
// Recomputes the plot and the grid offsets for a graph of W x H pixels.
void gategraph_layout(gategraph_widget_t *graph, int32_t w, int32_t h);
void gategraph_update_points(gategraph_widget_t *graph);
