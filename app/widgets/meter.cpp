// The level meter: zone pictures rendered once per size, two row strips copied per redraw.
#include "app/widgets/meter.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <array>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"

namespace {

// Zone colours from the top: red, amber, green.
constexpr std::array<uint16_t, 3> METER_UNLIT_COLORS = {UI_COLOR_BLACK, UI_COLOR_BLACK, UI_COLOR_BLACK};
// Listed from the top zone down, the order in which meter_draw_zones indexes them: 0 red, 1 amber,
// 2 green.
constexpr std::array<uint16_t, 3> METER_LIT_COLORS = {0xD0A2, 0xBD20, 0x0406};
// A transition band is at most this many rows high.
constexpr int32_t METER_BLEND_MAX = 24;

// Rows first .. last (inclusive) blended from top to bottom.
void meter_fill_gradient(QPainter *p, int32_t w, int32_t first, int32_t last, uint16_t top, uint16_t bottom)
{
    if (last < first)
        return;
    // The gradient runs from the centre of the first row to the centre of the last, so those two
    // rows get the pure end colours.
    QLinearGradient grad(0, first + 0.5, 0, last + 0.5);
    grad.setColorAt(0, ui_color(top));
    grad.setColorAt(1, ui_color(bottom));
    p->fillRect(QRect(0, first, w, last - first + 1), grad);
}

// Draws the three zones (A red at the top, B amber, C green at the bottom) and the two
// transitions into one picture.
void meter_draw_zones(QPainter *p, int32_t w, int32_t h1, int32_t h2, int32_t h3,
                      const std::array<uint16_t, 3> &colors)
{
    // Heights are numbered from the bottom but drawn from the top. A 100-row meter with the
    // default range has h1 = 58, h2 = 33 and h3 = 9, so amber starts at row 9 and green at row 42.
    // The blends are painted last, over the hard edges.
    const int32_t b_top = h3;
    const int32_t c_top = h3 + h2;
    p->fillRect(QRect(0, 0, w, h3), ui_color(colors[0]));
    p->fillRect(QRect(0, b_top, w, h2), ui_color(colors[1]));
    p->fillRect(QRect(0, c_top, w, h1), ui_color(colors[2]));

    const int32_t half_ab = std::min({h3, h2, METER_BLEND_MAX}) / 2;
    meter_fill_gradient(p, w, b_top - half_ab, b_top + half_ab + 1, colors[0], colors[1]);
    // Half of the smaller neighbour at most, so this blend stops at the middle of a zone. With 33
    // and 58 rows the cap of 24 wins: half_bc is 12 and rows 30 to 53 are blended. A one-row
    // neighbour gives 0 and the edge stays hard.
    const int32_t half_bc = std::min({h2, h1, METER_BLEND_MAX}) / 2;
    if (half_bc > 0)
        meter_fill_gradient(p, w, c_top - half_bc, c_top + half_bc - 1, colors[1], colors[2]);
}

// Returns nullptr when the image or its painter cannot be had. The painter is ended before the
// image is handed on.
std::unique_ptr<res_img_t> meter_render(int32_t w, int32_t h, int32_t h1, int32_t h2, int32_t h3,
                                        const std::array<uint16_t, 3> &colors)
{
    std::unique_ptr<res_img_t> img = offscreen_img_create(static_cast<int16_t>(w), static_cast<int16_t>(h), false);
    if (!img)
        return nullptr;
    QPainter *p = offscreen_begin(img.get());
    if (!p)
        return nullptr;
    meter_draw_zones(p, w, h1, h2, h3, colors);
    offscreen_end(p);
    return img;
}

} // namespace

meter_widget_t::meter_widget_t(QWidget *parent) : QWidget(parent)
{
}

void meter_widget_t::render_pictures()
{
    // The old pictures go first: each early return below then leaves both null, which paintEvent
    // takes as nothing to draw.
    rec.unlit_img.reset();
    rec.lit_img.reset();
    const int32_t w = width();
    const int32_t h = height();
    const int32_t span = rec.max - rec.min;
    if (w <= 0 || h <= 0)
        return;
    const int32_t h1 = (rec.zone1 - rec.min) * h / span;
    const int32_t h2 = (rec.zone2 - rec.zone1) * h / span;
    if (h1 <= 0 || h2 <= 0)
        return;
    // The top zone takes what the two truncated divisions leave, so the heights add up to h
    // exactly.
    const int32_t h3 = h - h1 - h2;
    if (h3 <= 0)
        return;
    rec.unlit_img = meter_render(w, h, h1, h2, h3, METER_UNLIT_COLORS);
    rec.lit_img = meter_render(w, h, h1, h2, h3, METER_LIT_COLORS);
}

QImage meter_widget_t::compose(const QImage &pic) const
{
    return pic.convertToFormat(QImage::Format_RGB32);
}

void meter_widget_t::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    render_pictures();
    // Null views make the next paint compose again; kept ones would show the old size.
    unlit_view = QImage();
    lit_view = QImage();
    // Opaque only with both pictures, since paintEvent then covers the whole widget; without them
    // the parent has to show through.
    setAttribute(Qt::WA_OpaquePaintEvent, rec.unlit_img && rec.lit_img);
}

void meter_widget_t::paintEvent(QPaintEvent *)
{
    if (!rec.unlit_img || !rec.lit_img)
        return;
    // Composed at the first paint after a size change: a layout may pass through several sizes.
    if (unlit_view.isNull() || lit_view.isNull()) {
        unlit_view = compose(rec.unlit_img->image);
        lit_view = compose(rec.lit_img->image);
    }
    const int32_t pic_w = lit_view.width();
    const int32_t pic_h = lit_view.height();
    // Truncated to whole rows: value 60 of 0 to 120 on 100 rows lights 50, so rows 0 to 49 come
    // from the unlit view and 50 to 99 from the lit one.
    const int32_t lit = (rec.value - rec.min) * pic_h / (rec.max - rec.min);
    const int32_t boundary = pic_h - lit;
    QPainter p(this);
    const QRect unlit_area(0, 0, pic_w, boundary);
    if (!unlit_area.isEmpty())
        p.drawImage(unlit_area.topLeft(), unlit_view, unlit_area);
    const QRect lit_area(0, boundary, pic_w, pic_h - boundary);
    if (!lit_area.isEmpty())
        p.drawImage(lit_area.topLeft(), lit_view, lit_area);
}

meter_widget_t *meter_create(QWidget *parent)
{
    auto *meter = new meter_widget_t(parent);
    ui_set_box(meter, METER_WIDTH_DEF, METER_HEIGHT_DEF, 0, UI_OPA_TRANSP, 0, 0, 0);
    meter->setAttribute(Qt::WA_TransparentForMouseEvents);
    return meter;
}

const meter_t *meter_get_record(const meter_widget_t *meter)
{
    return meter ? &meter->rec : nullptr;
}

void meter_set_range(meter_widget_t *meter, int32_t min, int32_t max)
{
    if (!meter || min >= max)
        return;
    meter_t *rec = &meter->rec;
    rec->min = min;
    rec->max = max;
    rec->value = std::clamp(rec->value, min, max);
    // The zones are levels within the range: 7/12 and 11/12 of the way up from min.
    rec->zone1 = min + (max - min) * 7 / 12;
    // For -60 to 12 the zones end at -60 + 42 = -18 and -60 + 66 = 6.
    rec->zone2 = min + (max - min) * 11 / 12;
}

void meter_set_value(meter_widget_t *meter, int32_t v)
{
    if (!meter)
        return;
    meter_t *rec = &meter->rec;
    // Clamped before the comparison, so 130 and then 140 on a 0 to 120 meter count as the same
    // value.
    v = std::clamp(v, rec->min, rec->max);
    if (v == rec->value)
        return;
    rec->value = v;
    meter->update();
}

int32_t meter_get_value(const meter_widget_t *meter)
{
    const meter_t *rec = meter_get_record(meter);
    return rec ? rec->value : 0;
}
