// The EQ response graph's layout and drawing: plot and grid positions, the grid, the curves,
// the axis labels, the handles and the info box beside a dragged handle.
#include "app/widgets/eq_graph_draw.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"

namespace {

constexpr uint16_t EQGRAPH_GRID_OUTER_COLOR = 0x738E;
constexpr uint16_t EQGRAPH_GRID_INNER_COLOR = UI_COLOR_GREY_29;
// Dashes repeat every EQGRAPH_DASH + EQGRAPH_GAP = 9 pixels.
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
// Two pixels more than EQGRAPH_INFO_W, so a box moved to the left of its handle clears it; change
// the two together.
constexpr int32_t EQGRAPH_INFO_SHIFT = 66;
constexpr int32_t EQGRAPH_INFO_PAD = 4;
constexpr uint16_t EQGRAPH_INFO_COLOR = 0xFB37;
constexpr uint8_t EQGRAPH_INFO_OPA = 76;
constexpr int32_t EQGRAPH_INFO_RADIUS = 3;

QRect eqgraph_plot_rect(const eqgraph_t *g)
{
    return {g->plot_x, g->plot_y, g->plot_w, g->plot_h};
}

// Positions along the axes: 0 at the lower end of the axis, 1 at its upper end.
double eqgraph_freq_pos(const eqgraph_t *g, double f)
{
    // Equal frequency ratios take equal distances: with 14 Hz to 24 kHz, about 580 Hz, the
    // geometric mean, lands at 0.5. f must be above zero for the logarithm.
    return (std::log(f) - g->ln_f_min) / (g->ln_f_max - g->ln_f_min);
}

// Linear in dB: on an axis from -12 to 12, a value of 6 gives 18 / 24 = 0.75.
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
        // The last line is placed from the first one's offset, which this loop has already
        // written. When the first value sits at position 0 its offset is -1, so the last becomes
        // len, the first pixel past the plot.
        if (k == n - 1)
            e.offset = len + (*grid)[0].offset + 1;
        else
            e.offset = eqgraph_trunc(len * pos(g, e.value)) - (k == 0 ? 1 : 0);
    }
}

void eqgraph_fill_line(QPainter *p, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t color)
{
    p->fillRect(QRect(x, y, w, h), ui_color(color));
}

// A grid line from (x, y) along one axis, len pixels long, solid or dashed.
void eqgraph_grid_line(QPainter *p, int32_t x, int32_t y, int32_t len, bool vertical, bool dashed, uint16_t color)
{
    // A solid line takes one pass with a step of len, and a len of 0 draws nothing. A dashed line
    // of 20 pixels gets dashes at 0, 9 and 18, the last cut to 2 pixels by the min below.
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
        // The vertical outer lines span just the plot's rows, so the outer horizontal lines reach
        // one pixel further at both ends to close the frame's corners.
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
    // A widget too small for its margins and labels has an empty plot, for which there would be no
    // picture to write into.
    if (g->plot_w <= 0 || g->plot_h <= 0)
        return;
    QImage img(g->plot_w, g->plot_h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; clearing it lets the grid show through wherever the
    // curve does not draw.
    img.fill(Qt::transparent);
    const QColor c = ui_color(color);
    const uint32_t solid = qPremultiply(c.rgba());
    // Opacity is rounded to steps of 8: 102 gives mix 13 and alpha 104, 255 gives 32 and is capped
    // at 255, and anything below 4 gives 0, which turns the fill off.
    const int32_t mix = (opa + 4) / 8;
    const uint32_t mixed = qPremultiply(qRgba(c.red(), c.green(), c.blue(), std::min(mix * 8, 255)));
    const auto in_plot = [g](int32_t x, int32_t y) { return x >= 0 && x < g->plot_w && y >= 0 && y < g->plot_h; };
    const auto set = [&](int32_t x, int32_t y) {
        if (in_plot(x, y))
            reinterpret_cast<uint32_t *>(img.scanLine(y))[x] = solid;
    };
    // Fill never replaces a line pixel, whichever is drawn first, and it stores the mixed colour
    // rather than adding to it, so the fill stays even.
    const auto blend = [&](int32_t x, int32_t y) {
        if (!in_plot(x, y))
            return;
        uint32_t &px = reinterpret_cast<uint32_t *>(img.scanLine(y))[x];
        if (px != solid)
            px = mixed;
    };

    // With both line and fill off the line is drawn anyway, so the curve cannot vanish.
    const bool connect = g->line || !g->fill;
    const int32_t zero_y = g->plot_h - g->zero_row;
    const int32_t n = std::min(count, g->plot_w);
    int32_t prev_y = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t y = g->plot_h - rows[i];
        // The first column has no predecessor; starting from its own row makes the distance 0 and
        // draws a single pixel.
        if (i == 0)
            prev_y = y;
        const int32_t d = std::abs(y - prev_y);
        // Neighbouring rows at most one apart already touch, so one pixel per column is enough.
        if (connect && d < 2) {
            set(i, y);
        } else if (connect) {
            // Steps k = 1 ... d from the previous row; only those that land in the plot are visited.
            const int32_t dir = y > prev_y ? 1 : -1;
            // Bounds on k that keep prev_y + dir * k within 0 ... plot_h - 1, so a curve far
            // outside the plot costs no extra steps. With plot_h 100, going from row 90 down to
            // 130 visits k = 1 ... 9 of 40.
            const int32_t k_lo = std::max(1, dir > 0 ? -prev_y : prev_y - g->plot_h + 1);
            const int32_t k_hi = std::min(d, dir > 0 ? g->plot_h - 1 - prev_y : prev_y);
            // The vertical step is shared between two columns: from row 10 to 15, d is 5, so rows
            // 11 and 12 go into column i - 1 and rows 13 to 15 into column i.
            for (int32_t k = k_lo; k <= k_hi; ++k)
                set(k <= d / 2 ? i - 1 : i, prev_y + dir * k);
        }
        if (g->fill && mix > 0) {
            // The span includes both the curve's row and the 0 dB row. If both lie beyond the same
            // edge, top ends up greater than end and nothing is filled.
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
        // Offsets are drawn downwards from the plot's top while the values ascend, so labels are
        // taken in reverse: the top line gets the label of the highest value.
        const eqgraph_grid_t &entry = g->db_grid[static_cast<size_t>(n - 1 - k)];
        if (!entry.label[0])
            continue;
        const int32_t line_y = g->plot_y + g->db_grid[static_cast<size_t>(k)].offset;
        // Labels are centred on their line, except the bottom one, which sits above it to keep
        // clear of the frequency labels starting right under the plot.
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

void eqgraph_draw_info(QPainter *p, const eqgraph_t *g, const eqgraph_section_t *s, QPoint center)
{
    const QRect box = eqgraph_info_box(g, center);
    p->setPen(Qt::NoPen);
    p->setBrush(ui_color(EQGRAPH_INFO_COLOR, EQGRAPH_INFO_OPA));
    p->drawRoundedRect(box, EQGRAPH_INFO_RADIUS, EQGRAPH_INFO_RADIUS);
    p->setPen(ui_color(EQGRAPH_TEXT_COLOR));
    const QRect text_box = box.adjusted(EQGRAPH_INFO_PAD, 0, 0, 0);
    // The text lives in a shared buffer, so it must be drawn before anything formats another
    // section's info.
    const char *text = eqgraph_section_format_info(s);
    // A band has three lines of text, matching the box height of three label heights; a filter has
    // a single line, centred vertically.
    if (s->kind == EQ_SECTION_BAND)
        p->drawText(text_box, Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(text));
    else
        ui_draw_label_vcenter(p, &text_box, text);
}

void eqgraph_draw_handle(QPainter *p, const eqgraph_t *g, const eqgraph_section_t *s, const char *text,
                         uint16_t color, uint8_t opa)
{
    // The handle scales with the font: the circle is 2 * h + 1 pixels wide, so it has a true
    // centre pixel.
    const int32_t h = g->label_h / 2;
    const QPoint center = eqgraph_handle_center(g, s);
    const bool dragged = s == g->dragged;
    const QRect square(center.x() - h, center.y() - h, 2 * h + 1, 2 * h + 1);
    p->setPen(Qt::NoPen);
    p->setBrush(dragged ? ui_color(EQGRAPH_DRAGGED_COLOR, EQGRAPH_BAND_HANDLE_OPA) : ui_color(color, opa));
    p->drawEllipse(square);
    p->setPen(ui_color(EQGRAPH_TEXT_COLOR));
    p->drawText(square, Qt::AlignCenter, QString::fromUtf8(text));
    // A press alone recolours the handle; the info box waits until drag_active is set.
    if (dragged && g->drag_active)
        eqgraph_draw_info(p, g, s, center);
}

void eqgraph_draw_handles(QPainter *p, const eqgraph_t *g)
{
    // The clip and antialiasing are confined to the handles by this save and the restore at the
    // end. Handles and the info box are cut at the plot's edge, and handles drawn later cover
    // earlier ones.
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

} // namespace

// Recomputes everything that depends on the widget's size, font, margins or mode. The order
// matters: label sizes fix the plot rectangle, the plot width fixes the column table, the sections
// are computed from that table, and the sum needs their finished responses.
void eqgraph_relayout(eqgraph_widget_t *graph)
{
    eqgraph_t *g = eqgraph_rec(graph);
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
    // Half a label height is kept free on the right. A compact 304 x 140 graph with margins of 2
    // gets a plot of 300 x 136 at (2, 2). Clamping at 0 matters because the width becomes a vector
    // size below.
    g->plot_w = std::max(graph->width() - g->label_h / 2 - g->margin[2] - g->plot_x, 0);
    g->plot_h = std::max(graph->height() - g->plot_y - g->label_h - g->margin[3], 0);
    // For -12 to 12 dB and a plot height of 136 this is 12 * 136 / 24 = 68. The division needs
    // db_max above db_min.
    g->zero_row = eqgraph_nearest((0 - g->db_min) * g->plot_h / (g->db_max - g->db_min));
    eqgraph_layout_grid(&g->freq_grid, g->plot_w, eqgraph_freq_pos, g);
    eqgraph_layout_grid(&g->db_grid, g->plot_h, eqgraph_db_pos, g);

    g->curve.assign(static_cast<size_t>(g->plot_w), 0);
    g->curve_len = g->plot_w;
    g->columns.resize(static_cast<size_t>(g->plot_w));
    eq_response_columns(g->columns.data(), g->plot_w, g->ln_f_min, g->ln_f_max);
    // Each section is recomputed whether dirty or not, since its old response belongs to the
    // previous columns. Either filter may be absent.
    for (eqgraph_section_t *s : {g->hpf.get(), g->lpf.get()})
        if (s)
            eqgraph_section_compute(s);
    for (const auto &band : g->bands)
        eqgraph_section_compute(band.get());
    eqgraph_sum_curve(g);
    graph->update();
}

// The info box beside a handle: right of it, or left of it where it would pass the plot's
// right edge; below the handle's centre row, or ending just above it near the plot's bottom.
QRect eqgraph_info_box(const eqgraph_t *g, QPoint center)
{
    const int32_t h = g->label_h / 2;
    QRect box(center.x() + h + g->label_h / 2, center.y(), EQGRAPH_INFO_W, 3 * g->label_h);
    const QRect plot = eqgraph_plot_rect(g);
    // With a label height of 16 and a centre at x = 200, the box covers 216 ... 279 and moves to
    // 118 ... 181 when it would pass the right edge.
    if (box.right() > plot.right())
        box.translate(-(2 * h + g->label_h + EQGRAPH_INFO_SHIFT), 0);
    if (box.bottom() > plot.bottom())
        box.moveBottom(center.y() - 1);
    return box;
}

// Paints back to front: grid or zero line, summed curve, the pressed section's own curve, then
// labels and handles. It only reads the record, so it shows the responses as last computed, even
// while a recompute is pending.
void eqgraph_widget_t::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const eqgraph_t *g = rec.get();
    QPainter p(this);
    p.setFont(font());
    // The solid grid setting wins over compact mode, so a thumbnail can still have a grid;
    // otherwise compact mode shows just the 0 dB line.
    if (g->solid_grid) {
        eqgraph_draw_grid(&p, g, true);
    } else if (g->compact) {
        // The 0 dB line is drawn as a flat curve. Its fill spans only the 0 dB row itself, so the
        // line appears even when the graph's line option is off.
        const std::vector<int16_t> zero(static_cast<size_t>(g->plot_w), static_cast<int16_t>(g->zero_row));
        eqgraph_draw_curve(&p, g, zero.data(), g->plot_w, EQGRAPH_ZERO_LINE_COLOR, UI_OPA_COVER);
    } else {
        eqgraph_draw_grid(&p, g, false);
    }
    eqgraph_draw_curve(&p, g, g->curve.data(), g->curve_len, g->curve_color, g->fill_opa);
    if (const eqgraph_section_t *s = g->dragged) {
        std::vector<int16_t> rows(static_cast<size_t>(s->response_len));
        // Responses are stored in hundredths of a dB, so 350 stands for 3.5 dB, and are turned
        // into plot rows here, whereas the summed curve is already kept as rows.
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
