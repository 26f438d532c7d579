// The pan knob: dimmed scale picture, coloured segment from the centre to the value, marker.
#include "app/widgets/pan_knob.h"

#include <QPainter>
#include <algorithm>
#include <memory>

#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"

// Draws the pan position in layers: a recoloured copy of the scale picture, the original picture
// clipped to the part between the centre and the value, and a rounded marker at the end of that
// part. pan_create loads the shared picture before making a knob, so measuring and painting find
// it ready; if decoding fails, a fixed size is used and only the marker is drawn. pan_set_value
// stores a clamped value and asks for a repaint, which works out the geometry afresh.
const widget_class_t pan_class = {"pan", 88, 48};

namespace {

// The picture's size when the built-in picture cannot be had.
constexpr int32_t PAN_PICTURE_W = 60;
constexpr int32_t PAN_PICTURE_H = 26;
constexpr uint8_t PAN_LIGHTNESS_UNCHANGED = 127;

// The one scale picture of all knobs, decoded on the first knob and kept for the whole run,
// with its dimmed copy.
struct pan_picture_t {
    std::unique_ptr<res_img_t> img;
    QImage dim;
    bool tried = false;
};

pan_picture_t &pan_picture()
{
    static pan_picture_t picture;
    return picture;
}

void pan_picture_load()
{
    pan_picture_t &pic = pan_picture();
    if (pic.tried)
        return;
    // Set before decoding, so a picture that fails is not tried again for each new knob; img then
    // stays null, which the drawing code checks.
    pic.tried = true;
    const res_png_t png = res_builtin_png("pan_scale");
    pic.img = res_png_decode(png.data, png.data_size);
    if (!pic.img)
        return;
    // Recoloured at full opacity: every pixel takes the dim colour, its alpha stays.
    pic.dim = pic.img->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&pic.dim);
    // SourceIn multiplies the fill's alpha by the picture's, so transparent parts of the scale
    // stay transparent.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pic.dim.rect(), ui_color(pan_color_change_lightness(PAN_MARKER_COLOR, PAN_DIM_LIGHTNESS)));
}

QSize pan_picture_size()
{
    const pan_picture_t &pic = pan_picture();
    return pic.img ? pic.img->image.size() : QSize(PAN_PICTURE_W, PAN_PICTURE_H);
}

int32_t pan_border_width(const QWidget *w)
{
    const ui_style_t *s = ui_style_find(w);
    return s && s->main.border_opa != 0 ? s->border_w : 0;
}

// One channel of an RGB565 colour mixed toward `to` by mix (0..255), as the display mixes colours.
uint16_t pan_mix_channel(uint32_t to, uint32_t from, uint32_t mix)
{
    // Adding 128 rounds, and the multiply with the shift divides by 255 within 32 bits. From 31
    // toward 0 by 152: 31 * 103 + 128 = 3321, which gives 13.
    return static_cast<uint16_t>(((to * mix + from * (255 - mix) + 128) * 0x8081U) >> 23);
}

uint16_t pan_color_mix(uint16_t to, uint16_t from, uint32_t mix)
{
    const uint16_t r = pan_mix_channel(to >> 11, from >> 11, mix);
    const uint16_t g = pan_mix_channel((to >> 5) & 0x3F, (from >> 5) & 0x3F, mix);
    const uint16_t b = pan_mix_channel(to & 0x1F, from & 0x1F, mix);
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

} // namespace

uint16_t pan_color_change_lightness(uint16_t color, uint8_t level)
{
    if (level == PAN_LIGHTNESS_UNCHANGED)
        return color;
    // Twice the distance from the middle level, at most full strength.
    if (level < PAN_LIGHTNESS_UNCHANGED)
        return pan_color_mix(UI_COLOR_BLACK, color, (PAN_LIGHTNESS_UNCHANGED - level) * 2u);
    // Level 255 would give 256, and 255 - mix in pan_mix_channel would then wrap round as
    // unsigned.
    return pan_color_mix(UI_COLOR_WHITE, color, std::min((level - PAN_LIGHTNESS_UNCHANGED) * 2u, 255u));
}

pan_t::pan_t(QWidget *parent) : widget_base_t(parent, &pan_class)
{
}

QSize pan_t::sizeHint() const
{
    const QSize pic = pan_picture_size();
    const QMargins m = contentsMargins();
    const int32_t bw = 2 * pan_border_width(this);
    return {pic.width() + marker_width + m.left() + m.right() + bw, pic.height() + m.top() + m.bottom() + bw};
}

QRect pan_picture_area(const pan_t *pan)
{
    const int32_t bw = pan_border_width(pan);
    const QMargins m = pan->contentsMargins();
    const QRect content = pan->rect().adjusted(bw + m.left(), bw + m.top(), -(bw + m.right()), -(bw + m.bottom()));
    const QSize pic = pan_picture_size();
    const int32_t x1 = content.left() + (content.width() - pic.width()) / 2;
    const int32_t y1 = content.top() + (content.height() - pic.height()) / 2;
    return {x1, y1, pic.width(), pic.height()};
}

void pan_t::paintEvent(QPaintEvent *event)
{
    widget_base_t::paintEvent(event);
    const pan_picture_t &pic = pan_picture();
    const QRect area = pan_picture_area(this);
    const int32_t x1 = area.left();
    const int32_t x2 = area.right();
    const int32_t y1 = area.top();
    const int32_t y2 = area.bottom();
    QPainter p(this);
    if (pic.img)
        p.drawImage(area.topLeft(), pic.dim);

    // The coloured segment from the centre column toward the value.
    const int32_t mid = (min + max) / 2;
    const int32_t half = area.width() / 2;
    // QRect::right is the last column inside, hence the + 1: a picture on columns 14 to 73 gives c
    // = 44 and half = 30.
    const int32_t c = (x1 + x2 + 1) / 2;
    int32_t len = 0;
    if (value > mid && max != mid) {
        // In the range -100 to 100, value 50 gives len = 50 * 30 / 100 = 15, so the clip covers
        // columns 44 to 58.
        len = (value - mid) * half / (max - mid);
        if (pic.img && len > 0) {
            const QRect clip(QPoint(c, y1), QPoint(c + len - 1, y2));
            ui_draw_img_clipped(&p, &clip, &pic.img->image, static_cast<int16_t>(c - x1), 0);
        }
    } else if (value < mid && min != mid) {
        len = (value - mid) * half / (mid - min);
        if (pic.img && len < 0) {
            const QRect clip(QPoint(c + len - 1, y1), QPoint(c - 1, y2));
            ui_draw_img_clipped(&p, &clip, &pic.img->image, static_cast<int16_t>(c + len - x1), 0);
        }
    }

    if (marker_width <= 0)
        return;
    // Right of the centre the marker ends on the segment's last column: with the picture on
    // columns 14 to 73, len 15 gives start 55 and a marker on 55 to 58. At len 0 the two extra
    // pixels put it on 42 to 45, around the centre.
    const int32_t k = len > 0 ? len : len + 2;
    const int32_t start = k + (x1 - marker_width + x2 + 1) / 2 - 2;
    const QRectF marker(start, y1, marker_width, area.height());
    const qreal radius = std::min(marker.width(), marker.height()) / 2;
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(ui_color(PAN_MARKER_COLOR));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(marker, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ui_color(PAN_MARKER_BORDER_COLOR, PAN_MARKER_BORDER_OPA), 1));
    // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the ring inside
    // the marker's edge.
    const QRectF ring = marker.adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(ring, radius - 0.5, radius - 0.5);
}

pan_t *pan_create(QWidget *parent)
{
    pan_picture_load();
    auto *pan = new pan_t(parent);
    ui_style(pan)->clip_corner = 1;
    ui_style_refresh(pan);
    return pan;
}

void pan_set_value(pan_t *pan, int32_t v)
{
    if (!pan)
        return;
    // The clamp also keeps len within half the picture's width when painting.
    pan->value = std::clamp(v, pan->min, pan->max);
    pan->update();
}

pan_state_t pan_get_state(const pan_t *pan)
{
    if (!pan)
        return {};
    return {pan->min, pan->max, pan->value, pan->marker_width};
}
