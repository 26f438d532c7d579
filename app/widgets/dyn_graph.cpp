// The dynamics graph: transfer curve, threshold and ratio handles, redraw timer.
#include "app/widgets/dyn_graph.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"

namespace {

constexpr const char *DYNGRAPH_MEASURE_TEXT = "888";
constexpr uint16_t DYNGRAPH_BG_COLOR = UI_COLOR_BLACK;
constexpr double DYNGRAPH_DEF_THRESHOLD = -20.0;
constexpr double DYNGRAPH_DEF_RATIO = 2.0;
// Pixels kept between the threshold and the ratio handle where the threshold handle gives way.
constexpr int32_t DYNGRAPH_HANDLE_GAP = 2;

// The built-in table, used for both axes.
constexpr dyngraph_grid_t dyngraph_builtin_grid[] = {
    {-80, "-80", 0}, {-60, "-60", 0}, {-40, "-40", 0}, {-20, "-20", 0}, {0, "0", 0}, {20, "20", 0},
};

void dyngraph_drag_threshold(dyngraph_widget_t *graph, dyngraph_t *d, int32_t x)
{
    const double t = (x - d->plot_x) * (d->x_max - d->x_min) / d->plot_w + d->x_min;
    if (std::trunc(t * 10) != std::trunc(d->threshold * 10)) {
        d->threshold = t;
        dyngraph_update_points(graph);
    }
}

// The finger's height above the knee sets the right end; its horizontal position does not matter.
// The ratio is a single-precision multiple of 0.1, and its change test is made at that precision
// too, so that each tenth dragged to is taken.
void dyngraph_drag_ratio(dyngraph_widget_t *graph, dyngraph_t *d, int32_t y)
{
    const QPoint knee = d->points[1];
    if (y >= knee.y())
        return;
    const double x_last = d->x_grid.back().value;
    const int32_t x_end = graph_plot_coord_trunc(d->plot_w * (x_last - d->x_min) / (d->x_max - d->x_min)) + d->plot_x;
    float r = std::trunc(static_cast<float>(x_end - knee.x()) / static_cast<float>(knee.y() - y) * 10.0f) / 10.0f;
    r = std::clamp(r, static_cast<float>(DYNGRAPH_RATIO_MIN), static_cast<float>(DYNGRAPH_RATIO_MAX));
    if (std::trunc(r * 10.0f) != std::trunc(static_cast<float>(d->ratio) * 10.0f)) {
        d->ratio = r;
        dyngraph_update_points(graph);
    }
}

// Where the handles are taken: threshold (1), ratio (2).
std::span<const QPoint> dyngraph_points(const graph_plot_t *plot)
{
    return static_cast<const dyngraph_t *>(plot)->handles;
}

// A point kept inside the plot: on its edge where it lies beyond it.
QPoint dyngraph_in_plot(const dyngraph_t *d, QPoint pt)
{
    return {std::clamp<int32_t>(pt.x(), d->plot_x, d->plot_x + d->plot_w),
            std::clamp<int32_t>(pt.y(), d->plot_y, d->plot_y + d->plot_h)};
}

// The threshold handle at the knee and the ratio handle at the right end, each on the plot's
// edge where its point lies beyond it (a make-up gain lifts the curve over the top), unless the
// two would come closer than DYNGRAPH_HANDLE_GAP: then the threshold handle moves along the
// knee's column to that gap from the ratio handle, below it where the plot has room, else above.
void dyngraph_place_handles(dyngraph_t *d)
{
    d->handles = d->points;
    if (d->compact)
        return;
    const QPoint knee = dyngraph_in_plot(d, d->points[1]);
    const QPoint right = dyngraph_in_plot(d, d->points[2]);
    d->handles[1] = knee;
    d->handles[2] = right;
    const int32_t apart = 2 * graph_plot_handle_r(d) + 1 + DYNGRAPH_HANDLE_GAP;
    if (std::abs(knee.x() - right.x()) >= apart || std::abs(knee.y() - right.y()) >= apart)
        return;
    const int32_t below = right.y() + apart;
    const bool room_below = below <= d->plot_y + d->plot_h;
    d->handles[1] = QPoint(knee.x(), room_below ? below : right.y() - apart);
}

// x within the plot; y one row below the plot's top at most, and not below its bottom.
QPoint dyngraph_limit(const graph_plot_t *d, QPoint pt)
{
    const int32_t x = std::clamp<int32_t>(pt.x(), d->plot_x, d->plot_x + d->plot_w);
    int32_t y = pt.y();
    if (y <= d->plot_y)
        y = d->plot_y + 1;
    y = std::min<int32_t>(y, d->plot_y + d->plot_h);
    return {x, y};
}

void dyngraph_drag_to(dyngraph_base_t *graph, graph_plot_t *plot, QPoint pt)
{
    auto *g = static_cast<dyngraph_widget_t *>(graph);
    auto *d = static_cast<dyngraph_t *>(plot);
    if (d->drag == DYNGRAPH_DRAG_THRESHOLD)
        dyngraph_drag_threshold(g, d, pt.x());
    else
        dyngraph_drag_ratio(g, d, pt.y());
}

// Only a grabbed handle schedules a redraw.
constexpr graph_plot_ops_t dyngraph_ops = {dyngraph_points, dyngraph_limit, dyngraph_drag_to, false};

} // namespace

dyngraph_widget_t::dyngraph_widget_t(QWidget *parent)
    : dyngraph_base_t(parent, &dyngraph_ops), rec(std::make_unique<dyngraph_t>())
{
}

void dyngraph_widget_t::relayout()
{
    dyngraph_layout(this, width(), height());
    dyngraph_update_points(this);
}

void dyngraph_widget_t::paintEvent(QPaintEvent *)
{
    const dyngraph_t *d = rec.get();
    QPainter p(this);
    p.setFont(font());
    graph_plot_draw_frame(&p, d);

    p.save();
    p.setClipRect(QRect(QPoint(d->plot_x + 1, d->plot_y + 1), QPoint(d->plot_x + d->plot_w, d->plot_y + d->plot_h - 1)));
    for (size_t i = 0; i + 1 < d->points.size(); ++i)
        graph_plot_draw_segment(&p, d->points[i], d->points[i + 1], height() - 1, ind_color, d->active);
    p.restore();

    const std::array<QPoint, 2> handles = {d->handles[1], d->handles[2]};
    constexpr std::array<const char *, 2> letters = {"T", "R"};
    graph_plot_draw_handles(&p, d, handles, letters);
}

dyngraph_widget_t *dyngraph_create(QWidget *parent, const dyngraph_grid_t *x_grid, int32_t x_count,
                                   const dyngraph_grid_t *y_grid, int32_t y_count)
{
    auto *g = new dyngraph_widget_t(parent);
    ui_set_box(g, DYNGRAPH_WIDTH, DYNGRAPH_HEIGHT, 0, UI_OPA_COVER, DYNGRAPH_BG_COLOR, DYNGRAPH_RADIUS, 0);
    dyngraph_t *d = g->rec.get();
    const auto builtin_count = static_cast<int32_t>(std::size(dyngraph_builtin_grid));
    d->x_grid = graph_plot_grid_copy(x_grid, x_count, dyngraph_builtin_grid, builtin_count);
    d->x_grid_count = static_cast<int32_t>(d->x_grid.size());
    d->y_grid = graph_plot_grid_copy(y_grid, y_count, dyngraph_builtin_grid, builtin_count);
    d->y_grid_count = static_cast<int32_t>(d->y_grid.size());
    graph_plot_defaults(d);
    d->threshold = DYNGRAPH_DEF_THRESHOLD;
    d->ratio = DYNGRAPH_DEF_RATIO;
    d->gain = 0;
    dyngraph_layout(g, g->width(), g->height());
    // Each run repaints once, then the timer pauses until the next change wakes it.
    d->timer = graph_plot_timer(g, [g, d] { graph_plot_timer_run(g, d); });
    dyngraph_update_points(g);
    return g;
}

void dyngraph_set_threshold(dyngraph_widget_t *graph, double db)
{
    if (graph) {
        graph->rec->threshold = db;
        dyngraph_update_points(graph);
        graph->update();
    }
}

void dyngraph_set_ratio(dyngraph_widget_t *graph, double ratio)
{
    if (graph) {
        graph->rec->ratio = ratio >= DYNGRAPH_RATIO_MIN ? ratio : DYNGRAPH_RATIO_MIN;
        dyngraph_update_points(graph);
        graph->update();
    }
}

void dyngraph_set_gain(dyngraph_widget_t *graph, double db)
{
    if (graph) {
        graph->rec->gain = db;
        dyngraph_update_points(graph);
        graph->update();
    }
}

double dyngraph_get_threshold(const dyngraph_widget_t *graph)
{
    return graph ? graph->rec->threshold : 0.0;
}

double dyngraph_get_ratio(const dyngraph_widget_t *graph)
{
    return graph ? graph->rec->ratio : 0.0;
}

double dyngraph_get_gain(const dyngraph_widget_t *graph)
{
    return graph ? graph->rec->gain : 0.0;
}

std::array<QPoint, 3> dyngraph_get_points(const dyngraph_widget_t *graph)
{
    return graph ? graph->rec->points : std::array<QPoint, 3>{};
}

std::array<QPoint, 2> dyngraph_get_handles(const dyngraph_widget_t *graph)
{
    return graph ? std::array<QPoint, 2>{graph->rec->handles[1], graph->rec->handles[2]} : std::array<QPoint, 2>{};
}

void dyngraph_set_compact(dyngraph_widget_t *graph, bool on)
{
    if (graph) {
        graph->rec->compact = on ? 1 : 0;
        dyngraph_layout(graph, graph->width(), graph->height());
        dyngraph_update_points(graph);
    }
}

void dyngraph_layout(dyngraph_widget_t *graph, int32_t w, int32_t h)
{
    dyngraph_t *d = graph ? graph->rec.get() : nullptr;
    // Nothing to lay out before the tables are in place.
    if (!d || d->x_grid.empty() || d->y_grid.empty())
        return;
    if (d->compact) {
        d->label_w = d->label_h = d->axis_gap = 0;
    } else {
        const QFontMetrics fm(graph->font());
        d->label_w = static_cast<int16_t>(fm.horizontalAdvance(QString::fromLatin1(DYNGRAPH_MEASURE_TEXT)));
        d->label_h = static_cast<int16_t>(fm.height());
        d->axis_gap = graph_plot_axis_gap(d->label_h);
    }
    graph_plot_place(d, graph_plot_below(d, true), w, h);
    graph->update();
}

void dyngraph_update_points(dyngraph_widget_t *graph)
{
    dyngraph_t *d = graph ? graph->rec.get() : nullptr;
    // Nothing to lay out before the tables are in place.
    if (!d || d->x_grid.empty() || d->y_grid.empty())
        return;
    const auto px = [d](double v) { return (v - d->x_min) / (d->x_max - d->x_min) * d->plot_w; };
    const auto py = [d](double v) { return (v - d->y_min) / (d->y_max - d->y_min) * d->plot_h; };
    // Pixel slope of the unity line through (0, gain) and (-10, gain - 10).
    const double k = (py(d->gain) - py(d->gain - 10)) / (px(0) - px(-10));
    const double x_l = px(d->x_grid.front().value);
    const double y_l = (x_l - px(-10)) * k + py(d->gain - 10);
    const double x_t = px(d->threshold);
    const double y_t = (x_t - px(-10)) * k + py(d->gain - 10);
    const double x_r = px(d->x_grid.back().value);
    const double y_r = (x_r - x_t) / d->ratio + y_t;
    const auto store = [d](double x, double y) {
        return QPoint(graph_plot_coord_nearest(x) + d->plot_x, d->plot_y + d->plot_h - graph_plot_coord_nearest(y));
    };
    d->points = {store(x_l, y_l), store(x_t, y_t), store(x_r, y_r)};
    dyngraph_place_handles(d);
}
