// Whether a graph's handles and axis texts stay apart: the axis texts that a handle drawn at a
// point would cover, from the graph's own geometry (the handle's box within the handle area,
// the boxes the texts are drawn in with the graph's font).
#pragma once

#include <QFontMetrics>

#include <string>
#include <vector>

#include "app/widgets/graph_plot.h"

// The texts of the graph's axes that a handle at pt covers; empty when it covers none.
inline std::vector<std::string> graph_texts_under_handle(const dyngraph_base_t *graph, QPoint pt)
{
    const graph_plot_t *d = graph_plot_get(graph);
    const QRect handle = graph_plot_handle_box(pt, graph_plot_handle_r(d)) & graph_plot_handle_area(d);
    std::vector<std::string> out;
    for (const graph_plot_label_t &l : graph_plot_labels(d, QFontMetrics(graph->font())))
        if (l.box.intersects(handle))
            out.emplace_back(l.text);
    return out;
}
