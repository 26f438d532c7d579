// The gate graph: envelope, attack, hold and decay handles, redraw timer.
#include "app/widgets/gate_graph.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "app/model/value.h"
#include "app/ui/palette.h"
#include "app/ui/ui_util.h"

namespace {

// Only the pixel width of this text is used: gategraph_layout measures it in the graph's font and
// reserves that much for the dB labels. Longer labels in a caller's table do not widen the column.
constexpr const char *GATEGRAPH_MEASURE_TEXT = "8888";
constexpr uint16_t GATEGRAPH_BG_COLOR = UI_COLOR_BLACK;
constexpr double GATEGRAPH_DEF_THRESHOLD = -40.0;
// With these defaults the corners fall at 800, 1800 and 3300 on the time axis: the attack of 80 is
// drawn ten times as long, then 1000 and 1500 are added.
constexpr double GATEGRAPH_DEF_ATTACK = 80.0;
constexpr double GATEGRAPH_DEF_HOLD = 1000.0;
constexpr double GATEGRAPH_DEF_DECAY = 1500.0;

// The built-in dB table.
constexpr dyngraph_grid_t gategraph_builtin_db[] = {
    {-80, "-80", 0}, {-70, "-70", 0}, {-60, "-60", 0}, {-50, "-50", 0}, {-40, "-40", 0},
    {-30, "-30", 0}, {-20, "-20", 0}, {-10, "-10", 0}, {0, "0", 0},
};

// A pixel column to a time value.
double gategraph_t_of(const gategraph_t *d, int32_t p)
{
    // Inverse of gategraph_px, apart from the pixel fraction dropped there. In a plot 200 wide
    // with an axis from 0 to 5000, the column 32 to the right of plot_x gives 32 * 5000 / 200 =
    // 800.
    return d->x_min + (p - d->plot_x) * (d->x_max - d->x_min) / d->plot_w;
}

// A time value to a column offset in the plot.
int32_t gategraph_px(const gategraph_t *d, double v)
{
    // Callers add plot_x themselves. The offset is cut toward zero and limited, so a value far off
    // the axis still gives a usable coordinate.
    return graph_plot_coord_trunc(d->plot_w * (v - d->x_min) / (d->x_max - d->x_min));
}

// The threshold of a pixel row.
double gategraph_threshold_of(const gategraph_t *d, int32_t y)
{
    // Rows count downwards and dB upwards, so the distance is taken from the bottom edge. In a
    // plot 200 high from -80 to 0 dB, a row 100 above that edge gives 100 * 80 / 200 - 80 = -40.
    return (d->plot_h + d->plot_y - y) * (d->y_max - d->y_min) / d->plot_h + d->y_min;
}

int32_t gategraph_round(double v)
{
    const int64_t n = value_nearest(v);
    // Limited before the cast, so a stored value beyond the int32_t range gives the nearest end of
    // that range instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Without a time table: as many entries as the dB table, evenly from 0 to the span, unlabelled.
std::vector<dyngraph_grid_t> gategraph_time_grid(size_t n)
{
    std::vector<dyngraph_grid_t> grid(n);
    // n must be at least 2, or the division below is by zero; the dB table that supplies n has two
    // or more entries. The division is in integers: four entries give 0, 1666, 3333 and 5000, nine
    // give steps of 625.
    const auto last = static_cast<int32_t>(n - 1);
    for (int32_t k = 0; k <= last; ++k)
        grid[static_cast<size_t>(k)] = {static_cast<double>(k * GATEGRAPH_TIME_SPAN / last), "", 0};
    return grid;
}

// The handles: end of attack (point 1), end of hold (point 2), end of decay (point 3, not drawn).
std::span<const QPoint> gategraph_points(const graph_plot_t *plot)
{
    // The downcast holds because gategraph_ops is handed only to gategraph_widget_t, whose plot()
    // returns a gategraph_t.
    return static_cast<const gategraph_t *>(plot)->points;
}

// x within the plot, its right edge excluded; y within the plot.
QPoint gategraph_limit(const graph_plot_t *d, QPoint pt)
{
    int32_t x = pt.x();
    if (x <= d->plot_x)
        x = d->plot_x;
    else if (x >= d->plot_x + d->plot_w)
        x = d->plot_x + d->plot_w - 1;
    // Both the top and the bottom row are allowed, so a drag can reach y_max and y_min exactly.
    const int32_t y = std::clamp<int32_t>(pt.y(), d->plot_y, d->plot_y + d->plot_h);
    return {x, y};
}

// Every step takes the point as it is: there is no change test.
void gategraph_drag_to(dyngraph_base_t *graph, graph_plot_t *plot, QPoint pt)
{
    auto *d = static_cast<gategraph_t *>(plot);
    switch (d->drag) {
    case GATEGRAPH_DRAG_ATTACK:
        // Undoes the scale of the drawing: a handle dropped at 800 on the axis means an attack of
        // 80. Hold and decay keep their lengths, so the later corners move along with this one.
        d->attack = gategraph_t_of(d, pt.x()) / GATEGRAPH_ATTACK_SCALE;
        d->threshold = gategraph_threshold_of(d, pt.y());
        break;
    case GATEGRAPH_DRAG_HOLD:
        d->threshold = gategraph_threshold_of(d, pt.y());
        // The hold is the distance from the drawn end of the attack. A handle pulled left of that
        // corner would give a negative length, so the shortest span takes over.
        d->hold = std::max(GATEGRAPH_MIN_SPAN, gategraph_t_of(d, pt.x()) - gategraph_t_of(d, d->points[1].x()));
        break;
    default:
        // Only the time is taken here; the row of the pointer has no effect, as the decay ends at
        // the bottom of the plot.
        d->decay = std::max(GATEGRAPH_MIN_SPAN, gategraph_t_of(d, pt.x()) - gategraph_t_of(d, d->points[2].x()));
        break;
    }
    // Moves the corners at once, so that the next drag step measures from current positions. The
    // repaint is left to the redraw timer.
    gategraph_update_points(static_cast<gategraph_widget_t *>(graph));
}

// A press beside every handle still schedules a redraw.
constexpr graph_plot_ops_t gategraph_ops = {gategraph_points, gategraph_limit, gategraph_drag_to, true};

} // namespace

// The record starts with empty grid tables. Until gategraph_create has filled them,
// gategraph_layout and gategraph_update_points return early, so a resize during creation does
// nothing.
gategraph_widget_t::gategraph_widget_t(QWidget *parent)
    : dyngraph_base_t(parent, &gategraph_ops), rec(std::make_unique<gategraph_t>())
{
}

void gategraph_widget_t::relayout()
{
    // The layout comes first: the corners are computed from the plot position, size and axis
    // ranges it sets.
    gategraph_layout(this, width(), height());
    gategraph_update_points(this);
}

void gategraph_widget_t::paintEvent(QPaintEvent *)
{
    const gategraph_t *d = rec.get();
    QPainter p(this);
    p.setFont(font());
    graph_plot_draw_frame(&p, d);

    p.save();
    // Both corners are inclusive. The clip leaves out the top and bottom grid lines and cuts off a
    // curve that runs past the end of the time axis.
    p.setClipRect(QRect(QPoint(d->plot_x, d->plot_y + 1), QPoint(d->plot_x + d->plot_w - 1, d->plot_y + d->plot_h - 1)));
    for (size_t i = 0; i + 1 < d->points.size(); ++i)
        graph_plot_draw_segment(&p, d->points[i], d->points[i + 1], height() - 1, ind_color, d->active);
    p.restore();

    // Drawn after the clip is lifted, because a handle at the edge of the plot reaches beyond it.
    const std::array<QPoint, 2> handles = {d->points[1], d->points[2]};
    constexpr std::array<const char *, 2> letters = {"D", "T"};
    graph_plot_draw_handles(&p, d, handles, letters);
}

gategraph_widget_t *gategraph_create(QWidget *parent, const dyngraph_grid_t *x_grid, int32_t x_count,
                                     const dyngraph_grid_t *y_grid, int32_t y_count)
{
    auto *g = new gategraph_widget_t(parent);
    ui_set_box(g, DYNGRAPH_WIDTH, DYNGRAPH_HEIGHT, 0, UI_OPA_COVER, GATEGRAPH_BG_COLOR, DYNGRAPH_RADIUS, 0);
    gategraph_t *d = g->rec.get();
    // The dB table must be in place before the time table, whose fallback takes its number of
    // entries from it.
    d->y_grid = graph_plot_grid_copy(y_grid, y_count, gategraph_builtin_db,
                                   static_cast<int32_t>(std::size(gategraph_builtin_db)));
    d->x_grid = x_grid && x_count >= 2 ? graph_plot_grid_copy(x_grid, x_count, nullptr, 0)
                                       : gategraph_time_grid(d->y_grid.size());
    d->x_grid_count = static_cast<int32_t>(d->x_grid.size());
    d->y_grid_count = static_cast<int32_t>(d->y_grid.size());
    graph_plot_defaults(d);
    d->threshold = GATEGRAPH_DEF_THRESHOLD;
    d->attack = GATEGRAPH_DEF_ATTACK;
    d->hold = GATEGRAPH_DEF_HOLD;
    d->decay = GATEGRAPH_DEF_DECAY;
    gategraph_layout(g, g->width(), g->height());
    // Each run repaints once, then the timer pauses until the next change wakes it.
    d->timer = graph_plot_timer(g, [g, d] { graph_plot_timer_run(g, d); });
    // The layout alone does not place the corners, so they are computed here once the values and
    // the plot are both set.
    gategraph_update_points(g);
    return g;
}

namespace {

// Stores one value through field, then recomputes the envelope and repaints.
void gategraph_store(gategraph_widget_t *graph, gategraph_t *d, double gategraph_t::*field, double v)
{
    // The value is stored without a range check; a corner outside the plot is clipped when
    // painted.
    d->*field = v;
    gategraph_update_points(graph);
    graph->update();
}

} // namespace

void gategraph_set_threshold(gategraph_widget_t *graph, float db)
{
    if (graph)
        gategraph_store(graph, graph->rec.get(), &gategraph_t::threshold, db);
}

void gategraph_set_attack(gategraph_widget_t *graph, int32_t attack)
{
    if (graph)
        gategraph_store(graph, graph->rec.get(), &gategraph_t::attack, attack);
}

void gategraph_set_hold(gategraph_widget_t *graph, int32_t hold)
{
    if (graph)
        gategraph_store(graph, graph->rec.get(), &gategraph_t::hold, hold);
}

void gategraph_set_decay(gategraph_widget_t *graph, int32_t decay)
{
    if (graph)
        gategraph_store(graph, graph->rec.get(), &gategraph_t::decay, decay);
}

gategraph_values_t gategraph_get_values(const gategraph_widget_t *graph)
{
    // A null graph gives all zeros, which the single-value getters pass on.
    if (!graph)
        return {};
    const gategraph_t *d = graph->rec.get();
    return {d->threshold, d->attack, d->hold, d->decay};
}

float gategraph_get_threshold(const gategraph_widget_t *graph)
{
    return static_cast<float>(gategraph_get_values(graph).threshold);
}

int32_t gategraph_get_attack(const gategraph_widget_t *graph)
{
    return gategraph_round(gategraph_get_values(graph).attack);
}

int32_t gategraph_get_hold(const gategraph_widget_t *graph)
{
    return gategraph_round(gategraph_get_values(graph).hold);
}

int32_t gategraph_get_decay(const gategraph_widget_t *graph)
{
    return gategraph_round(gategraph_get_values(graph).decay);
}

std::array<QPoint, 4> gategraph_get_points(const gategraph_widget_t *graph)
{
    return graph ? graph->rec->points : std::array<QPoint, 4>{};
}

void gategraph_set_compact(gategraph_widget_t *graph, bool on)
{
    if (graph) {
        graph->rec->compact = on ? 1 : 0;
        // The label space changes with the mode, so plot and corners are both recomputed.
        gategraph_layout(graph, graph->width(), graph->height());
        gategraph_update_points(graph);
    }
}

void gategraph_layout(gategraph_widget_t *graph, int32_t w, int32_t h)
{
    gategraph_t *d = graph ? graph->rec.get() : nullptr;
    // Nothing to lay out before the tables are in place.
    if (!d || d->x_grid.empty() || d->y_grid.empty())
        return;
    int32_t below = 0;
    if (d->compact) {
        // A zero label height also brings the handle radius and the catch distance of a press down
        // to zero.
        d->label_w = d->label_h = d->axis_gap = 0;
    } else {
        const QFontMetrics fm(graph->font());
        d->label_w = static_cast<int16_t>(fm.horizontalAdvance(QString::fromLatin1(GATEGRAPH_MEASURE_TEXT)));
        d->label_h = static_cast<int16_t>(fm.height());
        d->axis_gap = graph_plot_axis_gap(d->label_h);
        const bool time_labels =
            std::any_of(d->x_grid.begin(), d->x_grid.end(), [](const dyngraph_grid_t &e) { return e.label[0] != 0; });
        // Needs label_h from above. Without any labelled time entry, no text row is reserved and
        // the plot can grow.
        below = graph_plot_below(d, time_labels);
    }
    graph_plot_place(d, below, w, h);
    // The corners still belong to the old plot here; callers follow up with
    // gategraph_update_points.
    graph->update();
}

void gategraph_update_points(gategraph_widget_t *graph)
{
    gategraph_t *d = graph ? graph->rec.get() : nullptr;
    // Nothing to lay out before the tables are in place.
    if (!d || d->x_grid.empty() || d->y_grid.empty())
        return;
    const int32_t bottom = d->plot_y + d->plot_h;
    // In a plot 200 high from -80 to 0 dB, a threshold of -40 lies 200 * 40 / 80 = 100 rows above
    // the bottom.
    const int32_t level = bottom - graph_plot_coord_trunc(d->plot_h * (d->threshold - d->y_min) / (d->y_max - d->y_min));
    const QPoint start(d->plot_x, bottom);
    const QPoint attack(d->plot_x + gategraph_px(d, d->attack * GATEGRAPH_ATTACK_SCALE), level);
    // Starts from the attack's whole pixel column, as a drag does when it measures the hold. In a
    // plot 200 wide over 5000 the default corners are at offsets 32, 72 and 132.
    const QPoint hold(d->plot_x + gategraph_px(d, gategraph_t_of(d, attack.x()) + d->hold), level);
    const QPoint decay(d->plot_x + gategraph_px(d, gategraph_t_of(d, hold.x()) + d->decay), bottom);
    d->points = {start, attack, hold, decay};
}
