// The EQ response graph: layout, deferred recomputation, drawing and handle drags.
#include "app/widgets/eq_graph.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/ui/widget_base.h"

const std::array<eqgraph_grid_t, EQGRAPH_FREQ_GRID_COUNT> eqgraph_freq_grid_default = {{
    {14, {"Hz"}, 0},    {20, {"20"}, 0},     {30, {}, 0},        {40, {}, 0},     {50, {"50"}, 0},
    {60, {}, 0},        {70, {}, 0},         {80, {}, 0},        {90, {}, 0},     {100, {"100"}, 0},
    {200, {"200"}, 0},  {300, {}, 0},        {400, {}, 0},       {500, {"500"}, 0}, {600, {}, 0},
    {700, {}, 0},       {800, {}, 0},        {900, {}, 0},       {1000, {"1K"}, 0}, {2000, {"2K"}, 0},
    {3000, {}, 0},      {4000, {}, 0},       {5000, {"5K"}, 0},  {6000, {}, 0},   {7000, {}, 0},
    {8000, {}, 0},      {9000, {}, 0},       {10000, {"10K"}, 0}, {20000, {"20K"}, 0}, {24000, {}, 0},
}};

const std::array<eqgraph_grid_t, EQGRAPH_DB_GRID_COUNT> eqgraph_db_grid_default = {{
    {-12, {"dB"}, 0}, {-9, {}, 0}, {-6, {"-6"}, 0}, {-3, {}, 0}, {0, {"0"}, 0},
    {3, {}, 0},       {6, {"+6"}, 0}, {9, {}, 0},   {12, {"+12"}, 0},
}};

namespace {

constexpr uint16_t EQGRAPH_BG_COLOR = UI_COLOR_BLACK;
constexpr int16_t EQGRAPH_RADIUS = 3;
constexpr uint16_t EQGRAPH_GRID_OUTER_COLOR = 0x738E;
constexpr uint16_t EQGRAPH_GRID_INNER_COLOR = UI_COLOR_GREY_29;
constexpr int32_t EQGRAPH_DASH = 4;
constexpr int32_t EQGRAPH_GAP = 5;
constexpr uint16_t EQGRAPH_ZERO_LINE_COLOR = UI_COLOR_GREY_19;
constexpr uint16_t EQGRAPH_DRAGGED_CURVE_COLOR = UI_COLOR_GREY_29;
constexpr uint8_t EQGRAPH_DRAGGED_CURVE_OPA = 127;
constexpr uint16_t EQGRAPH_TEXT_COLOR = UI_COLOR_WHITE;
constexpr uint16_t EQGRAPH_HPF_COLOR = UI_COLOR_RED;
constexpr uint16_t EQGRAPH_LPF_COLOR = 0x001F;
constexpr uint16_t EQGRAPH_BAND_COLOR = 0xFB37;
constexpr uint16_t EQGRAPH_DRAGGED_COLOR = UI_COLOR_GREEN;
constexpr uint8_t EQGRAPH_FILTER_HANDLE_OPA = 255;
constexpr uint8_t EQGRAPH_BAND_HANDLE_OPA = 153;
constexpr int32_t EQGRAPH_INFO_W = 64;
constexpr int32_t EQGRAPH_INFO_SHIFT = 66;
constexpr int32_t EQGRAPH_INFO_PAD = 4;
constexpr uint16_t EQGRAPH_INFO_COLOR = 0xFB37;
constexpr uint8_t EQGRAPH_INFO_OPA = 76;
constexpr int32_t EQGRAPH_INFO_RADIUS = 3;
// Drag limits of the three kinds of section.
constexpr double EQGRAPH_BAND_FREQ_MIN = 19.700000762939453;
constexpr double EQGRAPH_BAND_FREQ_MAX = 20000;
constexpr double EQGRAPH_HPF_FREQ_MAX = 20000;
constexpr double EQGRAPH_LPF_FREQ_MIN = 19.700000762939453;
// Default bands: 50 Hz * 1.03^(i * EQGRAPH_BAND_SPREAD / n); i = n would give about 20 kHz.
constexpr double EQGRAPH_BAND_BASE_FREQ = 50;
constexpr double EQGRAPH_BAND_STEP = 1.0299999713897705;
constexpr double EQGRAPH_BAND_SPREAD = 202.69664949333225;
// Coordinates are kept far inside the int32 range whatever the values.
constexpr double EQGRAPH_COORD_LIMIT = 1 << 24;

// nearest() (halves away from zero) and trunc() as whole numbers; not-a-number gives 0.
int32_t eqgraph_nearest(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int32_t>(std::round(std::clamp(v, -EQGRAPH_COORD_LIMIT, EQGRAPH_COORD_LIMIT)));
}

int32_t eqgraph_trunc(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int32_t>(std::clamp(v, -EQGRAPH_COORD_LIMIT, EQGRAPH_COORD_LIMIT));
}

// nearest(value * 100), the form in which setters compare values.
int32_t eqgraph_x100(double v)
{
    return eqgraph_nearest(v * 100);
}

// Pixel row of a level in dB, counted up from the plot's bottom, limited to the int16 range.
int16_t eqgraph_db_row(const eqgraph_t *g, double db)
{
    const int32_t row = eqgraph_nearest((db - g->db_min) * g->plot_h / (g->db_max - g->db_min));
    return static_cast<int16_t>(std::clamp<int32_t>(row, INT16_MIN, INT16_MAX));
}

// Handle position of a section: column from the plot's left, row up from the plot's bottom.
QPoint eqgraph_handle_pos(const eqgraph_t *g, const eqgraph_section_t *s)
{
    const double x = g->plot_w * (std::log(s->freq) - g->ln_f_min) / (g->ln_f_max - g->ln_f_min);
    return {eqgraph_trunc(x), eqgraph_nearest((s->gain - g->db_min) * g->plot_h / (g->db_max - g->db_min))};
}

// The handle's centre relative to the graph.
QPoint eqgraph_handle_center(const eqgraph_t *g, const eqgraph_section_t *s)
{
    const QPoint pos = eqgraph_handle_pos(g, s);
    return {g->plot_x + pos.x(), g->plot_y + g->plot_h - pos.y()};
}

QRect eqgraph_plot_rect(const eqgraph_t *g)
{
    return {g->plot_x, g->plot_y, g->plot_w, g->plot_h};
}

void eqgraph_notify_changed(QWidget *graph)
{
    const eqgraph_t *g = eqgraph_get(graph);
    if (!g || g->changed_event == -1)
        return;
    QEvent ev(static_cast<QEvent::Type>(g->changed_event));
    QCoreApplication::sendEvent(graph, &ev);
}

void eqgraph_changed_cb(QWidget *graph)
{
    eqgraph_t *g = eqgraph_get(graph);
    if (g->pending)
        return;
    g->pending = 1;
    g->timer->start();
}

// The summed curve with both filters included.
void eqgraph_sum_curve(eqgraph_t *g)
{
    const auto add = [](int32_t *total, const eqgraph_section_t *s, int32_t i) {
        if (s && i < s->response_len)
            *total += s->response[static_cast<size_t>(i)];
    };
    for (int32_t i = 0; i < g->curve_len; ++i) {
        int32_t total = 0;
        add(&total, g->hpf.get(), i);
        add(&total, g->lpf.get(), i);
        for (const auto &band : g->bands)
            add(&total, band.get(), i);
        g->curve[static_cast<size_t>(i)] = eqgraph_db_row(g, total / 100.0);
    }
}

void eqgraph_refresh(QWidget *graph)
{
    eqgraph_t *g = eqgraph_get(graph);
    for (eqgraph_section_t *s : {g->hpf.get(), g->lpf.get()})
        if (s && s->dirty)
            eqgraph_section_compute(s);
    for (const auto &band : g->bands)
        if (band->dirty)
            eqgraph_section_compute(band.get());
    eqgraph_sum_curve(g);
    graph->update();
    g->pending = 0;
}

void eqgraph_timer_cb(QWidget *graph)
{
    eqgraph_refresh(graph);
    eqgraph_get(graph)->timer->stop();
}

// Positions along the axes: 0 at the lower end of the axis, 1 at its upper end.
double eqgraph_freq_pos(const eqgraph_t *g, double f)
{
    return (std::log(f) - g->ln_f_min) / (g->ln_f_max - g->ln_f_min);
}

double eqgraph_db_pos(const eqgraph_t *g, double v)
{
    return (v - g->db_min) / (g->db_max - g->db_min);
}

// Offsets of a grid's lines along an axis of len pixels: the outermost lines lie one pixel
// outside the plot.
void eqgraph_layout_grid(std::vector<eqgraph_grid_t> *grid, int32_t len, double (*pos)(const eqgraph_t *, double),
                         const eqgraph_t *g)
{
    const size_t n = grid->size();
    for (size_t k = 0; k < n; ++k) {
        eqgraph_grid_t &e = (*grid)[k];
        if (k == n - 1)
            e.offset = len + (*grid)[0].offset + 1;
        else
            e.offset = eqgraph_trunc(len * pos(g, e.value)) - (k == 0 ? 1 : 0);
    }
}

void eqgraph_relayout(QWidget *graph)
{
    eqgraph_t *g = eqgraph_get(graph);
    if (g->compact) {
        g->label_w = g->label_h = g->axis_gap = 0;
    } else {
        const QFontMetrics fm(graph->font());
        g->label_w = fm.horizontalAdvance(QStringLiteral("888"));
        g->label_h = fm.height();
        g->axis_gap = 4;
    }
    g->plot_x = g->margin[0] + g->label_w + g->axis_gap;
    g->plot_y = g->margin[1] + g->label_h / 2;
    g->plot_w = std::max(graph->width() - g->label_h / 2 - g->margin[2] - g->plot_x, 0);
    g->plot_h = std::max(graph->height() - g->plot_y - g->label_h - g->margin[3], 0);
    g->zero_row = eqgraph_nearest((0 - g->db_min) * g->plot_h / (g->db_max - g->db_min));
    eqgraph_layout_grid(&g->freq_grid, g->plot_w, eqgraph_freq_pos, g);
    eqgraph_layout_grid(&g->db_grid, g->plot_h, eqgraph_db_pos, g);

    g->curve.assign(static_cast<size_t>(g->plot_w), 0);
    g->curve_len = g->plot_w;
    g->columns.resize(static_cast<size_t>(g->plot_w));
    eq_response_columns(g->columns.data(), g->plot_w, g->ln_f_min, g->ln_f_max);
    for (eqgraph_section_t *s : {g->hpf.get(), g->lpf.get()})
        if (s)
            eqgraph_section_compute(s);
    for (const auto &band : g->bands)
        eqgraph_section_compute(band.get());
    eqgraph_sum_curve(g);
    graph->update();
}

void eqgraph_fill_line(QPainter *p, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t color)
{
    p->fillRect(QRect(x, y, w, h), ui_color(color));
}

// A grid line from (x, y) along one axis, len pixels long, solid or dashed.
void eqgraph_grid_line(QPainter *p, int32_t x, int32_t y, int32_t len, bool vertical, bool dashed, uint16_t color)
{
    for (int32_t at = 0; at < len; at += dashed ? EQGRAPH_DASH + EQGRAPH_GAP : len) {
        const int32_t seg = dashed ? std::min(EQGRAPH_DASH, len - at) : len;
        if (vertical)
            eqgraph_fill_line(p, x, y + at, 1, seg, color);
        else
            eqgraph_fill_line(p, x + at, y, seg, 1, color);
    }
}

void eqgraph_draw_grid(QPainter *p, const eqgraph_t *g, bool solid)
{
    const size_t nf = g->freq_grid.size();
    for (size_t k = 0; k < nf; ++k) {
        const bool outer = k == 0 || k == nf - 1;
        eqgraph_grid_line(p, g->plot_x + g->freq_grid[k].offset, g->plot_y, g->plot_h, true, !outer && !solid,
                          outer ? EQGRAPH_GRID_OUTER_COLOR : EQGRAPH_GRID_INNER_COLOR);
    }
    const size_t nd = g->db_grid.size();
    for (size_t k = 0; k < nd; ++k) {
        const bool outer = k == 0 || k == nd - 1;
        const int32_t ext = outer ? 1 : 0;
        eqgraph_grid_line(p, g->plot_x - ext, g->plot_y + g->db_grid[k].offset, g->plot_w + 2 * ext, false,
                          !outer && !solid, outer ? EQGRAPH_GRID_OUTER_COLOR : EQGRAPH_GRID_INNER_COLOR);
    }
}

// Draws rows (counted up from the plot's bottom) as a curve clipped to the plot: a connected
// line in color and, with fill on, each column from the curve to the 0 dB row mixed towards
// color by opa. The pixels are written into a picture of the plot, composed in one go.
void eqgraph_draw_curve(QPainter *p, const eqgraph_t *g, const int16_t *rows, int32_t count, uint16_t color,
                        uint8_t opa)
{
    if (g->plot_w <= 0 || g->plot_h <= 0)
        return;
    QImage img(g->plot_w, g->plot_h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const QColor c = ui_color(color);
    const uint32_t solid = qPremultiply(c.rgba());
    const int32_t mix = (opa + 4) / 8;
    const uint32_t mixed = qPremultiply(qRgba(c.red(), c.green(), c.blue(), std::min(mix * 8, 255)));
    const auto in_plot = [g](int32_t x, int32_t y) { return x >= 0 && x < g->plot_w && y >= 0 && y < g->plot_h; };
    const auto set = [&](int32_t x, int32_t y) {
        if (in_plot(x, y))
            reinterpret_cast<uint32_t *>(img.scanLine(y))[x] = solid;
    };
    const auto blend = [&](int32_t x, int32_t y) {
        if (!in_plot(x, y))
            return;
        uint32_t &px = reinterpret_cast<uint32_t *>(img.scanLine(y))[x];
        if (px != solid)
            px = mixed;
    };

    const bool connect = g->line || !g->fill;
    const int32_t zero_y = g->plot_h - g->zero_row;
    const int32_t n = std::min(count, g->plot_w);
    int32_t prev_y = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t y = g->plot_h - rows[i];
        if (i == 0)
            prev_y = y;
        const int32_t d = std::abs(y - prev_y);
        if (connect && d < 2) {
            set(i, y);
        } else if (connect) {
            // Steps k = 1 ... d from the previous row; only those that land in the plot are visited.
            const int32_t dir = y > prev_y ? 1 : -1;
            const int32_t k_lo = std::max(1, dir > 0 ? -prev_y : prev_y - g->plot_h + 1);
            const int32_t k_hi = std::min(d, dir > 0 ? g->plot_h - 1 - prev_y : prev_y);
            for (int32_t k = k_lo; k <= k_hi; ++k)
                set(k <= d / 2 ? i - 1 : i, prev_y + dir * k);
        }
        if (g->fill && mix > 0) {
            const int32_t top = std::max(std::min(y, zero_y), 0);
            const int32_t end = std::min(std::max(y, zero_y), g->plot_h - 1);
            for (int32_t yy = top; yy <= end; ++yy)
                blend(i, yy);
        }
        prev_y = y;
    }
    p->drawImage(g->plot_x, g->plot_y, img);
}

void eqgraph_draw_labels(QPainter *p, const eqgraph_t *g)
{
    p->setPen(ui_color(EQGRAPH_TEXT_COLOR));
    const int32_t n = static_cast<int32_t>(g->db_grid.size());
    for (int32_t k = 0; k < n; ++k) {
        const eqgraph_grid_t &entry = g->db_grid[static_cast<size_t>(n - 1 - k)];
        if (!entry.label[0])
            continue;
        const int32_t line_y = g->plot_y + g->db_grid[static_cast<size_t>(k)].offset;
        const int32_t top = k == n - 1 ? line_y - g->label_h : line_y - g->label_h / 2;
        p->drawText(QRect(g->margin[0], top, g->label_w, g->label_h), Qt::AlignRight | Qt::AlignVCenter,
                    QString::fromUtf8(entry.label.data()));
    }
    const QFontMetrics fm(p->font());
    for (const eqgraph_grid_t &entry : g->freq_grid) {
        if (!entry.label[0])
            continue;
        const QString text = QString::fromUtf8(entry.label.data());
        const int32_t w = fm.horizontalAdvance(text);
        const int32_t line_x = g->plot_x + entry.offset;
        p->drawText(QRect(line_x - w / 2, g->plot_y + g->plot_h, w, g->label_h), Qt::AlignHCenter | Qt::AlignTop,
                    text);
    }
}

// The info box beside a handle: right of it, or left of it where it would pass the plot's
// right edge; below the handle's centre row, or ending just above it near the plot's bottom.
QRect eqgraph_info_box(const eqgraph_t *g, QPoint center)
{
    const int32_t h = g->label_h / 2;
    QRect box(center.x() + h + g->label_h / 2, center.y(), EQGRAPH_INFO_W, 3 * g->label_h);
    const QRect plot = eqgraph_plot_rect(g);
    if (box.right() > plot.right())
        box.translate(-(2 * h + g->label_h + EQGRAPH_INFO_SHIFT), 0);
    if (box.bottom() > plot.bottom())
        box.moveBottom(center.y() - 1);
    return box;
}

void eqgraph_draw_info(QPainter *p, const eqgraph_t *g, const eqgraph_section_t *s, QPoint center)
{
    const QRect box = eqgraph_info_box(g, center);
    p->setPen(Qt::NoPen);
    p->setBrush(ui_color(EQGRAPH_INFO_COLOR, EQGRAPH_INFO_OPA));
    p->drawRoundedRect(box, EQGRAPH_INFO_RADIUS, EQGRAPH_INFO_RADIUS);
    p->setPen(ui_color(EQGRAPH_TEXT_COLOR));
    const QRect text_box = box.adjusted(EQGRAPH_INFO_PAD, 0, 0, 0);
    const char *text = eqgraph_section_format_info(s);
    if (s->kind == EQ_SECTION_BAND)
        p->drawText(text_box, Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(text));
    else
        ui_draw_label_vcenter(p, &text_box, text);
}

void eqgraph_draw_handle(QPainter *p, const eqgraph_t *g, const eqgraph_section_t *s, const char *text,
                         uint16_t color, uint8_t opa)
{
    const int32_t h = g->label_h / 2;
    const QPoint center = eqgraph_handle_center(g, s);
    const bool dragged = s == g->dragged;
    const QRect square(center.x() - h, center.y() - h, 2 * h + 1, 2 * h + 1);
    p->setPen(Qt::NoPen);
    p->setBrush(dragged ? ui_color(EQGRAPH_DRAGGED_COLOR, EQGRAPH_BAND_HANDLE_OPA) : ui_color(color, opa));
    p->drawEllipse(square);
    p->setPen(ui_color(EQGRAPH_TEXT_COLOR));
    p->drawText(square, Qt::AlignCenter, QString::fromUtf8(text));
    if (dragged && g->drag_active)
        eqgraph_draw_info(p, g, s, center);
}

void eqgraph_draw_handles(QPainter *p, const eqgraph_t *g)
{
    p->save();
    p->setClipRect(eqgraph_plot_rect(g), Qt::IntersectClip);
    p->setRenderHint(QPainter::Antialiasing);
    if (g->hpf)
        eqgraph_draw_handle(p, g, g->hpf.get(), "H", EQGRAPH_HPF_COLOR, EQGRAPH_FILTER_HANDLE_OPA);
    if (g->lpf)
        eqgraph_draw_handle(p, g, g->lpf.get(), "L", EQGRAPH_LPF_COLOR, EQGRAPH_FILTER_HANDLE_OPA);
    for (size_t i = 0; i < g->bands.size(); ++i) {
        char num[12];
        std::snprintf(num, sizeof(num), "%d", static_cast<int>(i + 1));
        eqgraph_draw_handle(p, g, g->bands[i].get(), num, EQGRAPH_BAND_COLOR, EQGRAPH_BAND_HANDLE_OPA);
    }
    p->restore();
}

// The first section whose handle square (half-side label_h) holds the point.
eqgraph_section_t *eqgraph_hit(const eqgraph_t *g, QPoint pt)
{
    const auto hit = [g, pt](const eqgraph_section_t *s) {
        const QPoint c = eqgraph_handle_center(g, s);
        return std::abs(pt.x() - c.x()) <= g->label_h && std::abs(pt.y() - c.y()) <= g->label_h;
    };
    if (g->hpf && hit(g->hpf.get()))
        return g->hpf.get();
    if (g->lpf && hit(g->lpf.get()))
        return g->lpf.get();
    for (const auto &band : g->bands)
        if (hit(band.get()))
            return band.get();
    return nullptr;
}

void eqgraph_drag(QWidget *graph, QPoint pt)
{
    eqgraph_t *g = eqgraph_get(graph);
    eqgraph_section_t *s = g->dragged;
    if (!s || g->plot_w <= 0 || g->plot_h <= 0)
        return;
    const int32_t column = std::clamp(pt.x() - g->plot_x + 1, 0, g->plot_w - 1);
    const int32_t row = std::clamp(g->plot_y + g->plot_h - pt.y(), 0, g->plot_h);
    const double freq = g->columns[static_cast<size_t>(column)].freq;
    double gain = 0;
    double new_freq = freq;
    if (s->kind == EQ_SECTION_BAND) {
        gain = g->db_min + (g->db_max - g->db_min) * row / g->plot_h;
        new_freq = std::clamp(freq, EQGRAPH_BAND_FREQ_MIN, EQGRAPH_BAND_FREQ_MAX);
    } else if (s->kind == EQ_SECTION_HPF) {
        new_freq = std::clamp(freq, EQ_RESPONSE_HPF_OFF, EQGRAPH_HPF_FREQ_MAX);
    } else {
        new_freq = std::clamp(freq, EQGRAPH_LPF_FREQ_MIN, EQ_RESPONSE_LPF_OFF);
    }
    eqgraph_section_set_freq(s, new_freq);
    eqgraph_section_set_gain(s, gain);
    if (s->dirty && g->cb)
        g->cb(graph, s, g->cb_user);
}

eqgraph_section_t *eqgraph_new_section(QWidget *graph, int32_t kind, double freq, double gain, double q)
{
    eqgraph_t *g = eqgraph_get(graph);
    auto s = std::make_unique<eqgraph_section_t>();
    s->id = ++g->section_seq;
    s->graph = graph;
    s->kind = kind;
    s->freq = freq;
    s->gain = gain;
    s->q = q;
    s->shape = EQ_SHAPE_PEAK;
    s->freq_x100 = eqgraph_x100(freq);
    s->gain_x100 = eqgraph_x100(gain);
    s->q_x100 = eqgraph_x100(q);
    s->dirty = 1;
    eqgraph_section_t *raw = s.get();
    if (kind == EQ_SECTION_HPF) {
        g->hpf = std::move(s);
    } else if (kind == EQ_SECTION_LPF) {
        g->lpf = std::move(s);
    } else {
        g->bands.push_back(std::move(s));
        g->band_count = static_cast<int32_t>(g->bands.size());
    }
    eqgraph_notify_changed(graph);
    return raw;
}

// A stored value and its rounded copy: changes both and schedules a redraw when the new
// value differs in the second decimal.
void eqgraph_section_set(eqgraph_section_t *section, double *value, int32_t *x100, double v)
{
    if (!section || !std::isfinite(v))
        return;
    const int32_t r = eqgraph_x100(v);
    if (r == *x100)
        return;
    *value = v;
    *x100 = r;
    section->dirty = 1;
    eqgraph_notify_changed(section->graph);
}

std::vector<eqgraph_grid_t> eqgraph_grid_copy(const eqgraph_grid_t *grid, int32_t count, const eqgraph_grid_t *def,
                                              int32_t def_count)
{
    if (!grid || count < 2)
        return {def, def + def_count};
    return {grid, grid + count};
}

} // namespace

eqgraph_widget_t::eqgraph_widget_t(QWidget *parent) : QWidget(parent), rec(std::make_unique<eqgraph_t>()) {}

bool eqgraph_widget_t::event(QEvent *event)
{
    if (rec->changed_event != -1 && event->type() == rec->changed_event) {
        eqgraph_changed_cb(this);
        return true;
    }
    if (widget_press_lost(event) && rec->dragged)
        end_drag();
    return QWidget::event(event);
}

void eqgraph_widget_t::end_drag()
{
    rec->dragged = nullptr;
    rec->drag_active = 0;
    update();
}

void eqgraph_widget_t::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        eqgraph_relayout(this);
}

void eqgraph_widget_t::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    eqgraph_relayout(this);
}

void eqgraph_widget_t::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const eqgraph_t *g = rec.get();
    QPainter p(this);
    p.setFont(font());
    if (g->solid_grid) {
        eqgraph_draw_grid(&p, g, true);
    } else if (g->compact) {
        const std::vector<int16_t> zero(static_cast<size_t>(g->plot_w), static_cast<int16_t>(g->zero_row));
        eqgraph_draw_curve(&p, g, zero.data(), g->plot_w, EQGRAPH_ZERO_LINE_COLOR, UI_OPA_COVER);
    } else {
        eqgraph_draw_grid(&p, g, false);
    }
    eqgraph_draw_curve(&p, g, g->curve.data(), g->curve_len, g->curve_color, g->fill_opa);
    if (const eqgraph_section_t *s = g->dragged) {
        std::vector<int16_t> rows(static_cast<size_t>(s->response_len));
        for (int32_t i = 0; i < s->response_len; ++i)
            rows[static_cast<size_t>(i)] = eqgraph_db_row(g, s->response[static_cast<size_t>(i)] / 100.0);
        eqgraph_draw_curve(&p, g, rows.data(), s->response_len, EQGRAPH_DRAGGED_CURVE_COLOR,
                           EQGRAPH_DRAGGED_CURVE_OPA);
    }
    if (g->compact)
        return;
    eqgraph_draw_labels(&p, g);
    eqgraph_draw_handles(&p, g);
}

void eqgraph_widget_t::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    event->accept();
    rec->dragged = eqgraph_hit(rec.get(), event->position().toPoint());
    rec->drag_active = rec->dragged ? 1 : 0;
    update();
}

void eqgraph_widget_t::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    event->accept();
    eqgraph_drag(this, event->position().toPoint());
}

void eqgraph_widget_t::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    event->accept();
    end_drag();
}

QWidget *eqgraph_create(QWidget *parent, const eqgraph_grid_t *freq_grid, int32_t freq_count,
                        const eqgraph_grid_t *db_grid, int32_t db_count)
{
    auto *graph = new eqgraph_widget_t(parent);
    ui_set_box(graph, EQGRAPH_WIDTH, EQGRAPH_HEIGHT, 0, UI_OPA_COVER, EQGRAPH_BG_COLOR, EQGRAPH_RADIUS, 0);
    eqgraph_t *g = graph->rec.get();
    g->freq_grid = eqgraph_grid_copy(freq_grid, freq_count, eqgraph_freq_grid_default.data(),
                                     EQGRAPH_FREQ_GRID_COUNT);
    g->db_grid = eqgraph_grid_copy(db_grid, db_count, eqgraph_db_grid_default.data(), EQGRAPH_DB_GRID_COUNT);
    if (!(g->db_grid.back().value > g->db_grid.front().value))
        g->db_grid.assign(eqgraph_db_grid_default.begin(), eqgraph_db_grid_default.end());
    g->freq_grid_count = static_cast<int32_t>(g->freq_grid.size());
    g->db_grid_count = static_cast<int32_t>(g->db_grid.size());
    g->db_min = g->db_grid.front().value;
    g->db_max = g->db_grid.back().value;
    eqgraph_relayout(graph);

    // One event type serves every graph: each graph receives its own copy of the event.
    static const int changed_type = QEvent::registerEventType();
    g->changed_event = changed_type;
    g->timer = new QTimer(graph);
    g->timer->setInterval(EQGRAPH_REDRAW_MS);
    QObject::connect(g->timer, &QTimer::timeout, graph, [graph] { eqgraph_timer_cb(graph); });
    g->timer->start();
    return graph;
}

QRect eqgraph_info_rect(QWidget *graph)
{
    const eqgraph_t *g = eqgraph_get(graph);
    if (!g || !g->dragged || !g->drag_active || g->compact)
        return {};
    return eqgraph_info_box(g, eqgraph_handle_center(g, g->dragged));
}

eqgraph_t *eqgraph_get(QWidget *graph)
{
    auto *w = qobject_cast<eqgraph_widget_t *>(graph);
    return w ? w->rec.get() : nullptr;
}

int32_t eqgraph_add_hpf(QWidget *graph, double freq, int32_t design)
{
    const eqgraph_t *g = eqgraph_get(graph);
    if (!g || g->hpf)
        return -1;
    eqgraph_section_t *s = eqgraph_new_section(graph, EQ_SECTION_HPF, freq, 0, 0);
    s->design = design;
    return s->id;
}

int32_t eqgraph_add_lpf(QWidget *graph, double freq, int32_t design)
{
    const eqgraph_t *g = eqgraph_get(graph);
    if (!g || g->lpf)
        return -1;
    eqgraph_section_t *s = eqgraph_new_section(graph, EQ_SECTION_LPF, freq, 0, 0);
    s->design = design;
    return s->id;
}

int32_t eqgraph_add_band(QWidget *graph, double freq, double gain, double q)
{
    if (!eqgraph_get(graph))
        return -1;
    return eqgraph_new_section(graph, EQ_SECTION_BAND, freq, gain, q)->id;
}

void eqgraph_add_default_bands(QWidget *graph, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        const double freq = EQGRAPH_BAND_BASE_FREQ * std::pow(EQGRAPH_BAND_STEP, i * EQGRAPH_BAND_SPREAD / n);
        const double gain = ((std::rand() % 241) - 120) / 10.0;
        eqgraph_add_band(graph, freq, gain, 1.0);
    }
}

eqgraph_section_t *eqgraph_get_hpf(QWidget *graph)
{
    eqgraph_t *g = eqgraph_get(graph);
    return g ? g->hpf.get() : nullptr;
}

eqgraph_section_t *eqgraph_get_lpf(QWidget *graph)
{
    eqgraph_t *g = eqgraph_get(graph);
    return g ? g->lpf.get() : nullptr;
}

eqgraph_section_t *eqgraph_get_band(QWidget *graph, int32_t index)
{
    eqgraph_t *g = eqgraph_get(graph);
    if (!g || index < 0 || index >= g->band_count)
        return nullptr;
    return g->bands[static_cast<size_t>(index)].get();
}

int32_t eqgraph_get_band_count(QWidget *graph)
{
    const eqgraph_t *g = eqgraph_get(graph);
    return g ? g->band_count : 0;
}

void eqgraph_section_set_freq(eqgraph_section_t *section, double hz)
{
    if (section)
        eqgraph_section_set(section, &section->freq, &section->freq_x100, hz);
}

void eqgraph_section_set_gain(eqgraph_section_t *section, double db)
{
    if (section)
        eqgraph_section_set(section, &section->gain, &section->gain_x100, db);
}

void eqgraph_section_set_q(eqgraph_section_t *section, double q)
{
    if (section)
        eqgraph_section_set(section, &section->q, &section->q_x100, q);
}

void eqgraph_section_set_type(eqgraph_section_t *section, int32_t design)
{
    if (!section || section->design == design)
        return;
    section->design = design;
    section->dirty = 1;
    eqgraph_notify_changed(section->graph);
}

double eqgraph_section_get_freq(const eqgraph_section_t *section)
{
    return section ? section->freq : 0;
}

double eqgraph_section_get_gain(const eqgraph_section_t *section)
{
    return section ? section->gain : 0;
}

void eqgraph_set_callback(QWidget *graph, eqgraph_cb_t cb, void *user)
{
    if (eqgraph_t *g = eqgraph_get(graph)) {
        g->cb = cb;
        g->cb_user = user;
    }
}

void eqgraph_set_compact(QWidget *graph, bool on)
{
    if (eqgraph_t *g = eqgraph_get(graph)) {
        g->compact = on ? 1 : 0;
        eqgraph_relayout(graph);
    }
}

void eqgraph_set_solid_grid(QWidget *graph, bool on)
{
    if (eqgraph_t *g = eqgraph_get(graph)) {
        g->solid_grid = on ? 1 : 0;
        eqgraph_relayout(graph);
    }
}

void eqgraph_set_curve_color(QWidget *graph, uint16_t color)
{
    if (eqgraph_t *g = eqgraph_get(graph)) {
        g->curve_color = color;
        graph->update();
    }
}

void eqgraph_set_line(QWidget *graph, bool on)
{
    if (eqgraph_t *g = eqgraph_get(graph)) {
        g->line = on ? 1 : 0;
        graph->update();
    }
}

void eqgraph_set_fill_opa(QWidget *graph, uint8_t opa)
{
    if (eqgraph_t *g = eqgraph_get(graph)) {
        g->fill_opa = opa;
        graph->update();
    }
}

int32_t eqgraph_get_columns(QWidget *graph)
{
    const eqgraph_t *g = eqgraph_get(graph);
    return g ? g->plot_w : 0;
}

int32_t eqgraph_get_plot_height(QWidget *graph)
{
    const eqgraph_t *g = eqgraph_get(graph);
    return g ? g->plot_h : 0;
}

double eqgraph_get_db_min(QWidget *graph)
{
    const eqgraph_t *g = eqgraph_get(graph);
    return g ? g->db_min : 0;
}

double eqgraph_get_db_max(QWidget *graph)
{
    const eqgraph_t *g = eqgraph_get(graph);
    return g ? g->db_max : 0;
}

double eqgraph_column_freq(QWidget *graph, int32_t column, double *sin_w, double *cos_w, bool cached)
{
    const eqgraph_t *g = eqgraph_get(graph);
    if (!g || g->plot_w <= 0) {
        *sin_w = 0;
        *cos_w = 1;
        return 0;
    }
    column = std::clamp(column, 0, g->plot_w - 1);
    eq_column_t col;
    if (cached)
        col = g->columns[static_cast<size_t>(column)];
    else
        col = eq_response_column(
            std::exp(g->ln_f_min + (static_cast<double>(column) / g->plot_w) * (g->ln_f_max - g->ln_f_min)));
    *sin_w = col.sin_w;
    *cos_w = col.cos_w;
    return col.freq;
}

void eqgraph_section_compute(eqgraph_section_t *section)
{
    if (!section)
        return;
    const eqgraph_t *g = eqgraph_get(section->graph);
    const int32_t count = g ? g->plot_w : 0;
    if (section->response_len != count) {
        section->response.assign(static_cast<size_t>(count), 0);
        section->response_len = count;
    }
    const eq_filter_t filter = {section->kind, section->freq,  section->gain,
                                section->q,    section->shape, section->design};
    if (count > 0)
        eq_response_compute(&filter, g->columns.data(), count, section->response.data());
    section->dirty = 0;
}

int32_t eqgraph_section_get_response(const eqgraph_section_t *section, int16_t *out)
{
    if (!section)
        return 0;
    std::copy(section->response.begin(), section->response.begin() + section->response_len, out);
    return section->response_len;
}

const char *eqgraph_section_format_info(const eqgraph_section_t *section)
{
    static char buf[64];
    if (!section)
        return "";
    const double f = section->freq;
    int n;
    if (f < 20)
        n = std::snprintf(buf, sizeof(buf), "OFF");
    else if (f < 100)
        n = std::snprintf(buf, sizeof(buf), "F:%.1f", f);
    else if (f < 1000)
        n = std::snprintf(buf, sizeof(buf), "F:%d", static_cast<int>(eqgraph_nearest(f)));
    else if (f < 10000)
        n = std::snprintf(buf, sizeof(buf), "F:%.2gk", f / 1000);
    else
        n = std::snprintf(buf, sizeof(buf), "F:%.1fk", f / 1000);
    if (section->kind == EQ_SECTION_BAND && n >= 0 && static_cast<size_t>(n) < sizeof(buf))
        std::snprintf(buf + n, sizeof(buf) - static_cast<size_t>(n), "\nG:%.1f\nQ:%.2g", section->gain, section->q);
    return buf;
}
