// The dynamics graph: transfer curve, threshold and ratio handles, redraw timer; and the parts
// the gate graph shares with it.
#include "app/widgets/dyn_graph.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/model/value.h"
#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/ui/widget_base.h"

namespace {

constexpr const char *DYNGRAPH_MEASURE_TEXT = "888";
constexpr uint16_t DYNGRAPH_BG_COLOR = UI_COLOR_BLACK;
constexpr uint16_t DYNGRAPH_TEXT_COLOR = UI_COLOR_WHITE;
constexpr uint16_t DYNGRAPH_HANDLE_BG = UI_COLOR_BLACK;
constexpr double DYNGRAPH_DEF_THRESHOLD = -20.0;
constexpr double DYNGRAPH_DEF_RATIO = 2.0;
constexpr int32_t DYNGRAPH_COORD_MAX = 32767;

// The built-in table, used for both axes.
constexpr dyngraph_grid_t dyngraph_builtin_grid[] = {
    {-80, "-80", 0}, {-60, "-60", 0}, {-40, "-40", 0}, {-20, "-20", 0}, {0, "0", 0}, {20, "20", 0},
};

dyngraph_widget_t *dyngraph_cast(QWidget *graph)
{
    return qobject_cast<dyngraph_widget_t *>(graph);
}

int32_t dyngraph_coord_limit(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int32_t>(std::clamp<double>(v, -DYNGRAPH_COORD_MAX, DYNGRAPH_COORD_MAX));
}

// The timer's run: one repaint, then it pauses until the next change wakes it.
void dyngraph_timer_cb(dyngraph_widget_t *g)
{
    g->update();
    g->rec->pending = 0;
    g->rec->timer->stop();
}

// The handle under a point: threshold at the knee, else ratio at the right end.
int32_t dyngraph_hit(const dyngraph_t *d, QPoint pt)
{
    const int32_t h = d->label_h / 2;
    const auto near = [pt, h](QPoint c) { return std::abs(pt.x() - c.x()) <= h && std::abs(pt.y() - c.y()) <= h; };
    if (near(d->points[1]))
        return DYNGRAPH_DRAG_THRESHOLD;
    if (near(d->points[2]))
        return DYNGRAPH_DRAG_RATIO;
    return DYNGRAPH_DRAG_NONE;
}

void dyngraph_drag_threshold(QWidget *graph, dyngraph_t *d, int32_t x)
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
void dyngraph_drag_ratio(QWidget *graph, dyngraph_t *d, int32_t y)
{
    const QPoint knee = d->points[1];
    if (y >= knee.y())
        return;
    const double x_last = d->x_grid.back().value;
    const int32_t x_end = dyngraph_coord_trunc(d->plot_w * (x_last - d->x_min) / (d->x_max - d->x_min)) + d->plot_x;
    float r = std::trunc(static_cast<float>(x_end - knee.x()) / static_cast<float>(knee.y() - y) * 10.0f) / 10.0f;
    r = std::clamp(r, static_cast<float>(DYNGRAPH_RATIO_MIN), static_cast<float>(DYNGRAPH_RATIO_MAX));
    if (std::trunc(r * 10.0f) != std::trunc(static_cast<float>(d->ratio) * 10.0f)) {
        d->ratio = r;
        dyngraph_update_points(graph);
    }
}

} // namespace

dyngraph_base_t::dyngraph_base_t(QWidget *parent) : QWidget(parent)
{
}

bool dyngraph_base_t::event(QEvent *event)
{
    if (widget_press_lost(event) && *drag_field() != DYNGRAPH_DRAG_NONE) {
        *drag_field() = DYNGRAPH_DRAG_NONE;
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
    if (event->type() == QEvent::FontChange)
        relayout();
}

void dyngraph_base_t::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    *drag_field() = DYNGRAPH_DRAG_NONE;
    update();
}

dyngraph_widget_t::dyngraph_widget_t(QWidget *parent)
    : dyngraph_base_t(parent), rec(std::make_unique<dyngraph_t>())
{
}

void dyngraph_widget_t::relayout()
{
    dyngraph_layout(this, width(), height());
    dyngraph_update_points(this);
}

void dyngraph_widget_t::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    dyngraph_t *d = rec.get();
    if (!d->active)
        return;
    const int32_t hit = dyngraph_hit(d, event->position().toPoint());
    if (hit != DYNGRAPH_DRAG_NONE)
        d->drag = hit;
    update();
    if (d->drag != DYNGRAPH_DRAG_NONE && !d->pending) {
        d->pending = 1;
        dyngraph_timer_resume(d->timer);
    }
}

void dyngraph_widget_t::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    dyngraph_t *d = rec.get();
    if (!(event->buttons() & Qt::LeftButton) || !d->active || d->drag == DYNGRAPH_DRAG_NONE)
        return;
    const QPoint pt = event->position().toPoint();
    const int32_t x = std::clamp<int32_t>(pt.x(), d->plot_x, d->plot_x + d->plot_w);
    int32_t y = pt.y();
    if (y <= d->plot_y)
        y = d->plot_y + 1;
    y = std::min<int32_t>(y, d->plot_y + d->plot_h);
    if (d->drag == DYNGRAPH_DRAG_THRESHOLD)
        dyngraph_drag_threshold(this, d, x);
    else
        dyngraph_drag_ratio(this, d, y);
    emit value_changed();
    if (!d->pending)
        dyngraph_timer_resume(d->timer);
}

void dyngraph_widget_t::paintEvent(QPaintEvent *)
{
    const dyngraph_t *d = rec.get();
    QPainter p(this);
    p.setFont(font());
    const dyngraph_frame_t frame = dyngraph_frame_of(*d);
    dyngraph_draw_frame(&p, &frame);

    p.save();
    p.setClipRect(QRect(QPoint(d->plot_x + 1, d->plot_y + 1), QPoint(d->plot_x + d->plot_w, d->plot_y + d->plot_h - 1)));
    for (size_t i = 0; i + 1 < d->points.size(); ++i)
        dyngraph_draw_segment(&p, d->points[i], d->points[i + 1], height() - 1, ind_color, d->active);
    p.restore();

    if (d->compact)
        return;
    const int32_t h = d->label_h / 2;
    p.setClipRect(QRect(QPoint(d->plot_x - h, d->plot_y - h),
                        QPoint(d->plot_x + d->plot_w + h + 1, d->plot_y + d->plot_h + h + 1)));
    dyngraph_draw_handle(&p, d->points[1], h, "T", d->active);
    dyngraph_draw_handle(&p, d->points[2], h, "R", d->active);
}

QWidget *dyngraph_create(QWidget *parent, const dyngraph_grid_t *x_grid, int32_t x_count,
                         const dyngraph_grid_t *y_grid, int32_t y_count)
{
    auto *g = new dyngraph_widget_t(parent);
    ui_set_box(g, DYNGRAPH_WIDTH, DYNGRAPH_HEIGHT, 0, UI_OPA_COVER, DYNGRAPH_BG_COLOR, DYNGRAPH_RADIUS, 0);
    g->ind_color = DYNGRAPH_COLOR_LIGHT_BLUE;
    dyngraph_t *d = g->rec.get();
    const auto builtin_count = static_cast<int32_t>(std::size(dyngraph_builtin_grid));
    d->x_grid = dyngraph_grid_copy(x_grid, x_count, dyngraph_builtin_grid, builtin_count);
    d->x_grid_count = static_cast<int32_t>(d->x_grid.size());
    d->y_grid = dyngraph_grid_copy(y_grid, y_count, dyngraph_builtin_grid, builtin_count);
    d->y_grid_count = static_cast<int32_t>(d->y_grid.size());
    d->active = 1;
    d->margin = {DYNGRAPH_MARGIN, DYNGRAPH_MARGIN, DYNGRAPH_MARGIN, DYNGRAPH_MARGIN};
    d->axis_gap = DYNGRAPH_AXIS_GAP;
    d->threshold = DYNGRAPH_DEF_THRESHOLD;
    d->ratio = DYNGRAPH_DEF_RATIO;
    d->gain = 0;
    dyngraph_layout(g, g->width(), g->height());
    d->timer = new QTimer(g);
    d->timer->setInterval(DYNGRAPH_TIMER_MS);
    QObject::connect(d->timer, &QTimer::timeout, g, [g] { dyngraph_timer_cb(g); });
    d->timer->start();
    dyngraph_update_points(g);
    return g;
}

dyngraph_t *dyngraph_record(QWidget *graph)
{
    dyngraph_widget_t *g = dyngraph_cast(graph);
    return g ? g->rec.get() : nullptr;
}

void dyngraph_set_threshold(QWidget *graph, double db)
{
    if (dyngraph_t *d = dyngraph_record(graph)) {
        d->threshold = db;
        dyngraph_update_points(graph);
        graph->update();
    }
}

void dyngraph_set_ratio(QWidget *graph, double ratio)
{
    if (dyngraph_t *d = dyngraph_record(graph)) {
        d->ratio = ratio >= DYNGRAPH_RATIO_MIN ? ratio : DYNGRAPH_RATIO_MIN;
        dyngraph_update_points(graph);
        graph->update();
    }
}

void dyngraph_set_gain(QWidget *graph, double db)
{
    if (dyngraph_t *d = dyngraph_record(graph)) {
        d->gain = db;
        dyngraph_update_points(graph);
        graph->update();
    }
}

double dyngraph_get_threshold(QWidget *graph)
{
    const dyngraph_t *d = dyngraph_record(graph);
    return d ? d->threshold : 0.0;
}

double dyngraph_get_ratio(QWidget *graph)
{
    const dyngraph_t *d = dyngraph_record(graph);
    return d ? d->ratio : 0.0;
}

void dyngraph_set_active(QWidget *graph, bool on)
{
    if (auto *g = qobject_cast<dyngraph_base_t *>(graph)) {
        *g->active_field() = on ? 1 : 0;
        g->update();
    }
}

void dyngraph_set_indicator_color(QWidget *graph, uint16_t color)
{
    if (auto *g = qobject_cast<dyngraph_base_t *>(graph)) {
        g->ind_color = color;
        g->update();
    }
}

void dyngraph_set_compact(QWidget *graph, bool on)
{
    if (dyngraph_t *d = dyngraph_record(graph)) {
        d->compact = on ? 1 : 0;
        dyngraph_layout(graph, graph->width(), graph->height());
        dyngraph_update_points(graph);
    }
}

void dyngraph_layout(QWidget *graph, int32_t w, int32_t h)
{
    dyngraph_t *d = dyngraph_record(graph);
    // Nothing to lay out before the tables are in place.
    if (!d || d->x_grid.empty() || d->y_grid.empty())
        return;
    if (d->compact) {
        d->label_w = d->label_h = d->axis_gap = 0;
    } else {
        const QFontMetrics fm(graph->font());
        d->label_w = static_cast<int16_t>(fm.horizontalAdvance(QString::fromLatin1(DYNGRAPH_MEASURE_TEXT)));
        d->label_h = static_cast<int16_t>(fm.height());
        d->axis_gap = DYNGRAPH_AXIS_GAP;
    }
    dyngraph_place_plot(d, d->label_h, w, h);
    graph->update();
}

void dyngraph_update_points(QWidget *graph)
{
    dyngraph_t *d = dyngraph_record(graph);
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
        return QPoint(dyngraph_coord_nearest(x) + d->plot_x, d->plot_y + d->plot_h - dyngraph_coord_nearest(y));
    };
    d->points = {store(x_l, y_l), store(x_t, y_t), store(x_r, y_r)};
}

int32_t dyngraph_coord_trunc(double v)
{
    return dyngraph_coord_limit(std::trunc(v));
}

int32_t dyngraph_coord_nearest(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int32_t>(value_nearest(std::clamp<double>(v, -DYNGRAPH_COORD_MAX, DYNGRAPH_COORD_MAX)));
}

std::vector<dyngraph_grid_t> dyngraph_grid_copy(const dyngraph_grid_t *table, int32_t count,
                                                const dyngraph_grid_t *builtin, int32_t builtin_count)
{
    if (!table || count < 2) {
        table = builtin;
        count = builtin_count;
    }
    return std::vector<dyngraph_grid_t>(table, table + count);
}

void dyngraph_grid_offsets(std::vector<dyngraph_grid_t> *grid, double min, double max, int32_t size)
{
    for (size_t k = 0; k + 1 < grid->size(); ++k)
        (*grid)[k].offset = dyngraph_coord_nearest(((*grid)[k].value - min) / (max - min) * size);
    grid->back().offset = size + grid->front().offset;
}

dyngraph_plot_t dyngraph_plot_square(const std::array<int16_t, 4> &margin, int32_t label_w, int32_t label_h,
                                     int32_t axis_gap, int32_t below, int32_t w, int32_t h)
{
    int32_t x = margin[DYNGRAPH_SIDE_LEFT] + label_w + axis_gap;
    int32_t y = margin[DYNGRAPH_SIDE_TOP] + label_h / 2;
    int32_t pw = w - (label_h / 2 + margin[DYNGRAPH_SIDE_RIGHT] + x);
    int32_t ph = h - (below + margin[DYNGRAPH_SIDE_BOTTOM] + y);
    std::array<int16_t, 4> pad = {0, 0, 0, 0};
    if (pw < ph) {
        ph = pw;
        const int32_t e = h - (below + margin[DYNGRAPH_SIDE_BOTTOM] + pw + y);
        pad[DYNGRAPH_SIDE_TOP] = static_cast<int16_t>(e / 2);
        pad[DYNGRAPH_SIDE_BOTTOM] = static_cast<int16_t>(e - e / 2);
        y += e / 2;
    } else if (pw > ph) {
        pw = ph;
        const int32_t e = w - label_h / 2 - (x + margin[DYNGRAPH_SIDE_RIGHT] + ph);
        pad[DYNGRAPH_SIDE_LEFT] = static_cast<int16_t>(e / 2);
        pad[DYNGRAPH_SIDE_RIGHT] = static_cast<int16_t>(e - e / 2);
        x += e / 2;
    }
    return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(pw), static_cast<int16_t>(ph), pad};
}

void dyngraph_draw_frame(QPainter *p, const dyngraph_frame_t *f)
{
    const std::vector<dyngraph_grid_t> &xg = *f->x_grid;
    const std::vector<dyngraph_grid_t> &yg = *f->y_grid;
    const size_t nx = xg.size();
    const size_t ny = yg.size();
    if (f->labels) {
        p->setPen(ui_color(DYNGRAPH_TEXT_COLOR));
        // The k-th line from the top carries entry n - 1 - k; the bottom label sits wholly above its line.
        for (size_t k = 0; k < ny; ++k) {
            const char *text = yg[ny - 1 - k].label;
            if (!text[0])
                continue;
            const int32_t line_y = f->plot_y + yg[k].offset;
            const int32_t top = k + 1 == ny ? line_y - f->label_h : line_y - f->label_h / 2;
            const QRect box(f->label_x, top, f->label_w, f->label_h);
            p->drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(text));
        }
        const QFontMetrics fm(p->font());
        for (const dyngraph_grid_t &e : xg) {
            if (!e.label[0])
                continue;
            const QString text = QString::fromUtf8(e.label);
            const int32_t tw = fm.horizontalAdvance(text);
            const QRect box(f->plot_x + e.offset - tw / 2, f->plot_y + f->plot_h, tw, f->label_h);
            p->drawText(box, Qt::AlignHCenter | Qt::AlignTop, text);
        }
    }
    for (size_t k = 0; k < nx; ++k) {
        const bool outer = k == 0 || k + 1 == nx;
        const int32_t x = f->plot_x + xg[k].offset;
        p->setPen(ui_color(outer ? DYNGRAPH_GRID_OUTER_COLOR : DYNGRAPH_GRID_INNER_COLOR));
        p->drawLine(x, f->plot_y, x, f->plot_y + f->plot_h);
    }
    for (size_t k = 0; k < ny; ++k) {
        const bool last = k + 1 == ny;
        const bool outer = k == 0 || last;
        const int32_t y = f->plot_y + yg[k].offset;
        p->setPen(ui_color(outer ? DYNGRAPH_GRID_OUTER_COLOR : DYNGRAPH_GRID_INNER_COLOR));
        if (last)
            p->drawLine(f->plot_x, y, f->plot_x + f->plot_w + 1, y);
        else
            p->drawLine(f->plot_x + 1, y, f->plot_x + f->plot_w, y);
    }
}

void dyngraph_draw_segment(QPainter *p, QPoint a, QPoint b, int32_t bottom, uint16_t color, bool on)
{
    if (on) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(ui_color(color), 1));
        p->drawLine(QPointF(a) + QPointF(0.5, 0.5), QPointF(b) + QPointF(0.5, 0.5));
        p->restore();
    }
    // The columns from a.x to b.x - 1, below the line down to the bottom edge.
    if (b.x() <= a.x())
        return;
    const QPolygon area({a, b, QPoint(b.x(), bottom + 1), QPoint(a.x(), bottom + 1)});
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(ui_color(color, on ? DYNGRAPH_FILL_OPA_ON : DYNGRAPH_FILL_OPA_OFF));
    p->drawPolygon(area);
    p->restore();
}

void dyngraph_draw_handle(QPainter *p, QPoint pt, int32_t h, const char *letter, bool on)
{
    const QRect box(pt.x() - h, pt.y() - h, 2 * h + 1, 2 * h + 1);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The border is the ring between the outer circle and the background one inside it.
    p->setPen(Qt::NoPen);
    p->setBrush(ui_color(on ? UI_COLOR_ORANGE : UI_COLOR_GREY_61));
    p->drawEllipse(QRectF(box));
    p->setBrush(ui_color(DYNGRAPH_HANDLE_BG));
    p->drawEllipse(QRectF(box).adjusted(1, 1, -1, -1));
    p->setPen(ui_color(DYNGRAPH_TEXT_COLOR));
    ui_draw_label_vcenter(p, &box, letter, Qt::AlignHCenter);
    p->restore();
}

void dyngraph_timer_resume(QTimer *timer)
{
    if (!timer->isActive())
        timer->start();
}
