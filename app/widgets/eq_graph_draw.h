// Private to the EQ graph widget (eq_graph.cpp and eq_graph_draw.cpp): the section record, the
// way to the graph's record, the layout and drawing entry points, and the coordinate helpers
// and curve sum the drawing shares with the rest.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "app/widgets/eq_graph.h"

// One section of a graph: a high-pass, a low-pass or a band.
struct eqgraph_section_t {
    int32_t id;                    // from the graph's section_seq
    eqgraph_widget_t *graph;       // owning graph
    int32_t kind;                  // EQ_SECTION_HPF, EQ_SECTION_LPF, EQ_SECTION_BAND
    double freq;                   // Hz
    double gain;                   // dB (0 for high- and low-pass)
    double q;                      // 0 for high- and low-pass
    int32_t shape;                 // band shape: EQ_SHAPE_PEAK
    int32_t design;                // filter design code of a high- or low-pass section
    std::vector<int16_t> response; // magnitude per column in 0.01 dB
    int32_t response_len;
    int32_t freq_x100;             // nearest(value * 100) of the stored values
    int32_t gain_x100;
    int32_t q_x100;
    uint8_t dirty;                 // the response must be recomputed
};

// The graph's record.
eqgraph_t *eqgraph_rec(const eqgraph_widget_t *graph);

// Layout and drawing (eq_graph_draw.cpp); paintEvent is there too.
void eqgraph_relayout(eqgraph_widget_t *graph);
QRect eqgraph_info_box(const eqgraph_t *g, QPoint center);

// Coordinates and the summed curve (eq_graph.cpp).
int32_t eqgraph_nearest(double v);
int32_t eqgraph_trunc(double v);
int16_t eqgraph_db_row(const eqgraph_t *g, double db);
QPoint eqgraph_handle_center(const eqgraph_t *g, const eqgraph_section_t *s);
void eqgraph_sum_curve(eqgraph_t *g);
