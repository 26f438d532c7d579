// Private to the EQ graph widget (eq_graph.cpp and eq_graph_draw.cpp): the layout and drawing
// entry points, and the coordinate helpers and curve sum the drawing shares with the rest.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>

#include "app/widgets/eq_graph.h"

// Layout and drawing (eq_graph_draw.cpp); paintEvent is there too.
void eqgraph_relayout(QWidget *graph);
QRect eqgraph_info_box(const eqgraph_t *g, QPoint center);

// Coordinates and the summed curve (eq_graph.cpp).
int32_t eqgraph_nearest(double v);
int32_t eqgraph_trunc(double v);
int16_t eqgraph_db_row(const eqgraph_t *g, double db);
QPoint eqgraph_handle_center(const eqgraph_t *g, const eqgraph_section_t *s);
void eqgraph_sum_curve(eqgraph_t *g);
