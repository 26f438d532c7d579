// The plot shared by the dynamics and the gate graph: press, drag and release of the handles,
// the redraw timer, the square layout and the drawing of grid, labels, curve and handles.
#include "app/widgets/graph_plot.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/model/value.h"
#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/ui/widget_base.h"

namespace {

constexpr uint16_t GRAPH_PLOT_TEXT_COLOR = UI_COLOR_WHITE;
constexpr uint16_t GRAPH_PLOT_HANDLE_BG = UI_COLOR_BLACK;
constexpr int32_t GRAPH_PLOT_COORD_MAX = 32767;

int32_t graph_plot_coord_limit(double v)
{
    // Tested first because a clamp lets NaN through, and casting NaN to an integer is undefined.
    // An axis with equal ends can produce it as 0 / 0.
    if (std::isnan(v))
        return 0;
    // The limit keeps infinite or huge values within what the cast can represent.
    return static_cast<int32_t>(std::clamp<double>(v, -GRAPH_PLOT_COORD_MAX, GRAPH_PLOT_COORD_MAX));
}

} // namespace

dyngraph_base_t::dyngraph_base_t(QWidget *parent, const graph_plot_ops_t *ops) : QWidget(parent), ops_(ops)
{
}

bool dyngraph_base_t::event(QEvent *event)
{
    // A press can end without a release event reaching the graph. The drag is dropped then, so
    // that later moves do not go on pulling the handle; the event itself still goes to QWidget.
    if (widget_press_lost(event) && plot()->drag != GRAPH_PLOT_DRAG_NONE) {
        plot()->drag = GRAPH_PLOT_DRAG_NONE;
        update();
    }
    return QWidget::event(event);
}

void dyngraph_base_t::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void dyngraph_base_t::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Label sizes, and with them the handle size and the plot, derive from the font, so a new font
    // needs a new layout.
    if (event->type() == QEvent::FontChange)
        relayout();
}

void dyngraph_base_t::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // An accepted press stays with the graph instead of going on to the parent. Other buttons take
    // the QWidget path above.
    event->accept();
    graph_plot_press(this, ops_, event->position().toPoint());
}

void dyngraph_base_t::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // A move carries no button of its own, so the set of held buttons is tested here rather than
    // button().
    if (event->buttons() & Qt::LeftButton)
        graph_plot_move(this, ops_, event->position().toPoint());
}

void dyngraph_base_t::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // The value stays as the last move left it: a release stores nothing and sends no
    // value_changed.
    plot()->drag = GRAPH_PLOT_DRAG_NONE;
    update();
}

void graph_plot_press(dyngraph_base_t *graph, const graph_plot_ops_t *ops, QPoint pt)
{
    graph_plot_t *d = graph->plot();
    if (!d->active)
        return;
    // The same reach as the radius of a drawn handle, so the catch area is the square around its
    // circle. A label height of 15 gives 7, thus 15 x 15 pixels.
    const int32_t h = d->label_h / 2;
    const std::span<const QPoint> points = ops->points(d);
    // Corner 0, the start of the curve, cannot be grabbed. Where handles overlap, the one with the
    // lower index wins.
    for (size_t k = 1; k < points.size(); ++k) {
        if (std::abs(pt.x() - points[k].x()) <= h && std::abs(pt.y() - points[k].y()) <= h) {
            // The corner's index becomes the drag state, so the drag constants of a graph must
            // match the order of its points.
            d->drag = static_cast<int32_t>(k);
            break;
        }
    }
    graph->update();
    // The pending flag marks a redraw already asked for; the timer's run clears it, and until then
    // further presses do not wake the timer again.
    if ((ops->wake_on_miss || d->drag != GRAPH_PLOT_DRAG_NONE) && !d->pending) {
        d->pending = 1;
        graph_plot_timer_resume(d->timer);
    }
}

void graph_plot_move(dyngraph_base_t *graph, const graph_plot_ops_t *ops, QPoint pt)
{
    graph_plot_t *d = graph->plot();
    // A graph switched off in the middle of a drag ignores further moves.
    if (!d->active || d->drag == GRAPH_PLOT_DRAG_NONE)
        return;
    // The point is limited before drag_to sees it, and the new values are stored before
    // value_changed goes out, so a receiver can read them at once.
    ops->drag_to(graph, d, ops->limit(d, pt));
    emit graph->value_changed();
    if (!d->pending)
        graph_plot_timer_resume(d->timer);
}

const graph_plot_t *graph_plot_get(const dyngraph_base_t *graph)
{
    return graph ? graph->plot() : nullptr;
}

void dyngraph_set_active(dyngraph_base_t *graph, bool on)
{
    if (graph) {
        graph->plot()->active = on ? 1 : 0;
        graph->update();
    }
}

void dyngraph_set_indicator_color(dyngraph_base_t *graph, uint16_t color)
{
    if (graph) {
        graph->ind_color = color;
        graph->update();
    }
}

void graph_plot_defaults(graph_plot_t *plot)
{
    plot->active = 1;
    plot->margin = {DYNGRAPH_MARGIN, DYNGRAPH_MARGIN, DYNGRAPH_MARGIN, DYNGRAPH_MARGIN};
    // A starting value only: a layout that shows labels replaces it with a gap that also leaves
    // room for the handles.
    plot->axis_gap = DYNGRAPH_AXIS_GAP;
}

QTimer *graph_plot_timer(QWidget *graph, std::function<void()> on_tick)
{
    // The graph is the timer's parent and the context of the connection, so the timer goes with
    // the graph and no tick is delivered after that.
    auto *timer = new QTimer(graph);
    timer->setInterval(DYNGRAPH_TIMER_MS);
    QObject::connect(timer, &QTimer::timeout, graph, std::move(on_tick));
    timer->start();
    return timer;
}

void graph_plot_timer_run(QWidget *graph, graph_plot_t *plot)
{
    graph->update();
    plot->pending = 0;
    // The timer repeats by itself, so it is stopped after each run; graph_plot_timer_resume starts
    // it for the next change.
    plot->timer->stop();
}

void graph_plot_timer_resume(QTimer *timer)
{
    // Starting a running timer would begin its interval anew, and a quick series of moves could
    // keep putting off the redraw.
    if (!timer->isActive())
        timer->start();
}

int32_t graph_plot_coord_trunc(double v)
{
    // Cuts toward zero: 31.9 gives 31 and -31.9 gives -31.
    return graph_plot_coord_limit(std::trunc(v));
}

int32_t graph_plot_coord_nearest(double v)
{
    if (std::isnan(v))
        return 0;
    // Limited before rounding, so value_nearest receives a finite number of moderate size.
    return static_cast<int32_t>(value_nearest(std::clamp<double>(v, -GRAPH_PLOT_COORD_MAX, GRAPH_PLOT_COORD_MAX)));
}

std::vector<dyngraph_grid_t> graph_plot_grid_copy(const dyngraph_grid_t *table, int32_t count,
                                                  const dyngraph_grid_t *builtin, int32_t builtin_count)
{
    // Two entries are the least that span an axis, so a shorter table is treated like none.
    if (!table || count < 2) {
        table = builtin;
        count = builtin_count;
    }
    // A copy, because the layout writes pixel offsets into the entries, and each graph has its own
    // size.
    return std::vector<dyngraph_grid_t>(table, table + count);
}

void graph_plot_grid_offsets(std::vector<dyngraph_grid_t> *grid, double min, double max, int32_t size)
{
    for (size_t k = 0; k + 1 < grid->size(); ++k)
        (*grid)[k].offset = graph_plot_coord_nearest(((*grid)[k].value - min) / (max - min) * size);
    // The last line is set rather than rounded, so that it lies exactly on the plot's edge. The
    // grid must not be empty. With -80 to 0 in steps of 10 and a size of 200, the offsets are 0,
    // 25, 50 and so on up to 200.
    grid->back().offset = size + grid->front().offset;
}

graph_plot_square_t graph_plot_square(const std::array<int16_t, 4> &margin, int32_t label_w, int32_t label_h,
                                      int32_t axis_gap, int32_t below, int32_t w, int32_t h)
{
    int32_t x = margin[DYNGRAPH_SIDE_LEFT] + label_w + axis_gap;
    int32_t y = margin[DYNGRAPH_SIDE_TOP] + label_h / 2;
    // Half a label height is kept free on the right, as above the plot, for a handle sitting on
    // the edge.
    int32_t pw = w - (label_h / 2 + margin[DYNGRAPH_SIDE_RIGHT] + x);
    int32_t ph = h - (below + margin[DYNGRAPH_SIDE_BOTTOM] + y);
    std::array<int16_t, 4> pad = {0, 0, 0, 0};
    if (pw < ph) {
        ph = pw;
        // The shorter side sets the square, and the surplus is split to centre it. An odd pixel
        // goes to the bottom here and to the right in the other case.
        const int32_t e = h - (below + margin[DYNGRAPH_SIDE_BOTTOM] + pw + y);
        pad[DYNGRAPH_SIDE_TOP] = static_cast<int16_t>(e / 2);
        pad[DYNGRAPH_SIDE_BOTTOM] = static_cast<int16_t>(e - e / 2);
        y += e / 2;
    } else if (pw > ph) {
        pw = ph;
        // With margins of 10, label size 30 x 16, gap 10 and 20 below, a 320 x 240 graph leaves
        // 252 x 192. The square is 192, the surplus 60, and x moves from 50 to 80.
        const int32_t e = w - label_h / 2 - (x + margin[DYNGRAPH_SIDE_RIGHT] + ph);
        pad[DYNGRAPH_SIDE_LEFT] = static_cast<int16_t>(e / 2);
        pad[DYNGRAPH_SIDE_RIGHT] = static_cast<int16_t>(e - e / 2);
        x += e / 2;
    }
    return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(pw), static_cast<int16_t>(ph), pad};
}

void graph_plot_place(graph_plot_t *d, int32_t below, int32_t w, int32_t h)
{
    const graph_plot_square_t square = graph_plot_square(d->margin, d->label_w, d->label_h, d->axis_gap, below, w, h);
    d->plot_x = square.x;
    d->plot_y = square.y;
    d->plot_w = square.w;
    d->plot_h = square.h;
    d->square_pad = square.square_pad;
    // The first and last entries define the axis range. Both tables must have entries, and the
    // ranges must be set before the offsets are computed from them.
    d->x_min = d->x_grid.front().value;
    d->x_max = d->x_grid.back().value;
    d->y_min = d->y_grid.front().value;
    d->y_max = d->y_grid.back().value;
    graph_plot_grid_offsets(&d->x_grid, d->x_min, d->x_max, d->plot_w);
    graph_plot_grid_offsets(&d->y_grid, d->y_min, d->y_max, d->plot_h);
}

int32_t graph_plot_handle_r(const graph_plot_t *d)
{
    return d->compact ? 0 : d->label_h / 2;
}

int16_t graph_plot_axis_gap(int32_t label_h)
{
    // The added half label height is the reach of a handle on the plot's left edge, which would
    // otherwise touch the dB labels.
    return static_cast<int16_t>(DYNGRAPH_AXIS_GAP + label_h / 2);
}

int32_t graph_plot_below(const graph_plot_t *d, bool labels)
{
    if (d->compact)
        return 0;
    // The handle area reaches one pixel beyond a handle's reach.
    const int32_t reach = graph_plot_handle_r(d);
    // Matches graph_plot_labels, which puts the time labels reach + 2 rows under the plot's bottom
    // edge. A label height of 16 reserves 8 + 2 + 16 = 26 rows.
    return labels ? reach + 2 + d->label_h : reach;
}

QRect graph_plot_handle_area(const graph_plot_t *d)
{
    const int32_t h = graph_plot_handle_r(d);
    // Built from two inclusive corners, so the area ends one pixel past a handle centred on the
    // right or bottom edge.
    return QRect(QPoint(d->plot_x - h, d->plot_y - h), QPoint(d->plot_x + d->plot_w + h + 1, d->plot_y + d->plot_h + h + 1));
}

QRect graph_plot_handle_box(QPoint pt, int32_t h)
{
    // The odd side length puts pt on the exact middle pixel.
    return QRect(pt.x() - h, pt.y() - h, 2 * h + 1, 2 * h + 1);
}

std::vector<graph_plot_label_t> graph_plot_labels(const graph_plot_t *d, const QFontMetrics &fm)
{
    std::vector<graph_plot_label_t> out;
    if (d->compact)
        return out;
    const std::vector<dyngraph_grid_t> &yg = d->y_grid;
    const size_t ny = yg.size();
    // The padding that centred the square is added, so the labels move along with the plot and
    // keep their gap to it.
    const int32_t label_x = d->margin[DYNGRAPH_SIDE_LEFT] + d->square_pad[DYNGRAPH_SIDE_LEFT];
    // The k-th line from the top carries entry n - 1 - k; the bottom label sits wholly above its line.
    for (size_t k = 0; k < ny; ++k) {
        const char *text = yg[ny - 1 - k].label;
        if (!text[0])
            continue;
        const int32_t line_y = d->plot_y + yg[k].offset;
        const int32_t top = k + 1 == ny ? line_y - d->label_h : line_y - d->label_h / 2;
        out.push_back({QRect(label_x, top, d->label_w, d->label_h), Qt::AlignRight | Qt::AlignVCenter, text});
    }
    // Below the handle area, centred on their lines.
    const int32_t top = graph_plot_handle_area(d).bottom() + 1;
    for (const dyngraph_grid_t &e : d->x_grid) {
        if (!e.label[0])
            continue;
        // The box is as wide as the text itself, so a time label of any length is centred on its
        // line. The metrics must be those of the font it is drawn with.
        const int32_t tw = fm.horizontalAdvance(QString::fromUtf8(e.label));
        out.push_back({QRect(d->plot_x + e.offset - tw / 2, top, tw, d->label_h), Qt::AlignHCenter | Qt::AlignTop,
                       e.label});
    }
    return out;
}

void graph_plot_draw_frame(QPainter *p, const graph_plot_t *d)
{
    const std::vector<dyngraph_grid_t> &xg = d->x_grid;
    const std::vector<dyngraph_grid_t> &yg = d->y_grid;
    const size_t nx = xg.size();
    const size_t ny = yg.size();
    p->setPen(ui_color(GRAPH_PLOT_TEXT_COLOR));
    // Measured with the painter's font, so the caller has to set that font before drawing the
    // frame.
    for (const graph_plot_label_t &l : graph_plot_labels(d, QFontMetrics(p->font())))
        p->drawText(l.box, l.flags, QString::fromUtf8(l.text));
    for (size_t k = 0; k < nx; ++k) {
        const bool outer = k == 0 || k + 1 == nx;
        const int32_t x = d->plot_x + xg[k].offset;
        p->setPen(ui_color(outer ? DYNGRAPH_GRID_OUTER_COLOR : DYNGRAPH_GRID_INNER_COLOR));
        p->drawLine(x, d->plot_y, x, d->plot_y + d->plot_h);
    }
    // Drawn after the vertical lines, so at a crossing the horizontal line's colour stays on top.
    for (size_t k = 0; k < ny; ++k) {
        const bool last = k + 1 == ny;
        const bool outer = k == 0 || last;
        const int32_t y = d->plot_y + yg[k].offset;
        p->setPen(ui_color(outer ? DYNGRAPH_GRID_OUTER_COLOR : DYNGRAPH_GRID_INNER_COLOR));
        if (last)
            p->drawLine(d->plot_x, y, d->plot_x + d->plot_w + 1, y);
        else
            p->drawLine(d->plot_x + 1, y, d->plot_x + d->plot_w, y);
    }
}

void graph_plot_draw_segment(QPainter *p, QPoint a, QPoint b, int32_t bottom, uint16_t color, bool on)
{
    if (on) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(ui_color(color), 1));
        // The half pixel moves the ends to pixel centres; without it, antialiasing would spread a
        // level line over two rows.
        p->drawLine(QPointF(a) + QPointF(0.5, 0.5), QPointF(b) + QPointF(0.5, 0.5));
        p->restore();
    }
    // The columns from a.x to b.x - 1, below the line down to the bottom edge.
    if (b.x() <= a.x())
        return;
    // Column b.x belongs to the next segment, so neighbouring fills do not overlap and darken at
    // the joint. The extra row below makes the polygon cover the row at bottom. An attack of 0
    // gives equal columns and draws just the line.
    const QPolygon area({a, b, QPoint(b.x(), bottom + 1), QPoint(a.x(), bottom + 1)});
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(ui_color(color, on ? DYNGRAPH_FILL_OPA_ON : DYNGRAPH_FILL_OPA_OFF));
    p->drawPolygon(area);
    p->restore();
}

void graph_plot_draw_handle(QPainter *p, QPoint pt, int32_t h, const char *letter, bool on)
{
    const QRect box = graph_plot_handle_box(pt, h);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The border is the ring between the outer circle and the background one inside it.
    p->setPen(Qt::NoPen);
    p->setBrush(ui_color(on ? UI_COLOR_ORANGE : UI_COLOR_GREY_61));
    p->drawEllipse(QRectF(box));
    p->setBrush(ui_color(GRAPH_PLOT_HANDLE_BG));
    p->drawEllipse(QRectF(box).adjusted(1, 1, -1, -1));
    p->setPen(ui_color(GRAPH_PLOT_TEXT_COLOR));
    ui_draw_label_vcenter(p, &box, letter, Qt::AlignHCenter);
    p->restore();
}

void graph_plot_draw_handles(QPainter *p, const graph_plot_t *d, std::span<const QPoint> pts,
                             std::span<const char *const> letters)
{
    if (d->compact)
        return;
    p->save();
    // A handle whose corner has run far past the end of the axis is cut off here instead of being
    // painted outside the plot.
    p->setClipRect(graph_plot_handle_area(d));
    // Stops at the shorter of the two spans, so a point without a letter gets no handle.
    for (size_t k = 0; k < pts.size() && k < letters.size(); ++k)
        graph_plot_draw_handle(p, pts[k], graph_plot_handle_r(d), letters[k], d->active);
    p->restore();
}
