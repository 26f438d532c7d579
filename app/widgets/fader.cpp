// The vertical level fader: layout of track, scale and knob, the dB law, dragging and drawing.
#include "app/widgets/fader.h"

#include <QFontMetrics>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"

const widget_class_t fader_class = {"fader", 130, 130};

// Neighbouring entries lie 1000 / 60, about 16.7 positions apart, so small dB steps give fine
// control: near 0 dB a step is about 0.6 dB, at the bottom it is 10 dB. 0 dB is entry 48 and lands
// on position 800. The entries must stay ascending, because fader_db_to_pos looks for the segment
// that encloses a value.
const std::array<float, FADER_LAW_COUNT> fader_law = {
    -120.0f, -110.0f, -100.0f, -90.0f, -80.0f, -70.0f, -60.0f, -50.0f, // 0..7: 10 dB a step
    -48.3f,  -46.7f,  -45.0f,  -43.3f, -41.7f, -40.0f,                 // 8..13
    -38.6f,  -37.1f,  -35.7f,  -34.3f, -32.9f, -31.4f, -30.0f,         // 14..20
    -28.3f,  -26.7f,  -25.0f,  -23.3f, -21.7f, -20.0f,                 // 21..26
    -18.3f,  -16.7f,  -15.0f,  -13.3f, -11.7f, -10.0f,                 // 27..32
    -9.3f,   -8.6f,   -7.9f,   -7.1f,  -6.4f,  -5.7f,  -5.0f,  -4.4f,  // 33..40
    -3.9f,   -3.3f,   -2.8f,   -2.2f,  -1.7f,  -1.1f,  -0.6f,  0.0f,   // 41..48
    0.7f,    1.4f,    2.1f,    2.9f,   3.6f,   4.3f,   5.0f,           // 49..55
    6.0f,    7.0f,    8.0f,    9.0f,   10.0f,                          // 56..60: 1 dB a step
};

// Each mark is also an exact entry of fader_law, so its position comes straight from the entry's
// index: -50 dB is entry 7, position 7 * 1000 / 60 = 116. The values must be whole numbers, since
// draw prints them as integers, and the first must stay the bottom one, since draw shows index 0
// as minus infinity.
const std::array<float, FADER_MARK_COUNT> fader_scale_marks = {-120.0f, -50.0f, -40.0f, -30.0f, -20.0f,
                                                               -10.0f,  -5.0f,  0.0f,   5.0f,   10.0f};

namespace {

// The positions of fader_scale_marks under the built-in law.
std::array<int32_t, FADER_MARK_COUNT> fader_mark_pos = {};

constexpr const char *FADER_KNOB_DEFAULT = "res/common/img_slider_normal.png";
constexpr uint16_t FADER_TRACK_COLOR = UI_COLOR_BLACK;
constexpr uint16_t FADER_FILL_COLOR = UI_COLOR_MINT;
constexpr uint16_t FADER_TICK_COLOR = 0xB5B6;
constexpr uint16_t FADER_BG_COLOR = UI_COLOR_WHITE;
constexpr uint16_t FADER_BORDER_COLOR = UI_COLOR_GREY_89; // grey, lightened twice
constexpr uint16_t FADER_TEXT_COLOR = UI_COLOR_GREY_13;   // grey, darkened four times
constexpr int16_t FADER_RADIUS = 8;
constexpr int16_t FADER_BORDER_WIDTH = 2;
constexpr int16_t FADER_PAD = 16;
constexpr int16_t FADER_TRACK_WIDTH = 4;
constexpr int16_t FADER_TICK_LEN = 10;
constexpr int16_t FADER_TICK_GAP_MIN = 4;
constexpr int16_t FADER_LABEL_GAP = 4;
constexpr int32_t FADER_KNOB_RADIUS = 12;
constexpr int32_t FADER_SHADOW_WIDTH = 24;
// One layer of the soft shadow: opacity of each of the FADER_SHADOW_WIDTH / 2 rings.
constexpr int32_t FADER_SHADOW_LAYER_OPA = 15;
// Width of this text sizes the label column.
constexpr const char *FADER_LABEL_SAMPLE = "-00";
// The bottom mark's text: a minus sign and an infinity sign as wide as two digits, drawn
// rather than taken from the UI font, whose infinity glyph is much smaller than its digits.
constexpr const char *FADER_LABEL_MINUS = "-";
constexpr const char *FADER_LABEL_INF_WIDTH = "00";
constexpr const char *FADER_LABEL_DIGITS = "0123456789";
// The infinity sign's height against the digits', and its stroke against the font's size.
constexpr qreal FADER_INF_HEIGHT = 0.6;
constexpr qreal FADER_INF_STROKE = 0.1;
constexpr int32_t FADER_INF_STEPS = 48;

// Rounds half away from zero into the int32 range; not-a-number gives 0.
int32_t fader_round(float v)
{
    // Tested first because clamping would let not-a-number through, and converting it to an
    // integer is undefined.
    if (std::isnan(v))
        return 0;
    // The work is done in double because INT32_MAX has no exact float. Clamping before the cast
    // keeps huge values and infinities within what the conversion can represent.
    const double r = std::round(static_cast<double>(v));
    return static_cast<int32_t>(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
}

// A rounded shape with a soft halo of FADER_SHADOW_WIDTH pixels around it, both in color.
void fader_draw_glow(QPainter *p, const QRect &r, int32_t radius, uint16_t color)
{
    p->setPen(Qt::NoPen);
    p->setBrush(ui_color(color, FADER_SHADOW_LAYER_OPA));
    // Each ring is a filled, nearly transparent shape, painted from the outermost inwards. The
    // layers add up: a pixel right beside r is covered by all 12, one at the outer edge by a
    // single layer, which makes the fade. The rings cover r itself too, so callers paint the solid
    // shape afterwards.
    for (int32_t k = FADER_SHADOW_WIDTH / 2; k > 0; --k) {
        const QRect ring = r.adjusted(-k, -k, k, k);
        // The radius grows with the ring so that the corners stay concentric, limited to half the
        // shorter side.
        const qreal rr = std::min<qreal>(radius + k, std::min(ring.width(), ring.height()) / 2.0);
        p->drawRoundedRect(QRectF(ring), rr, rr);
    }
}

// A rectangle with rounded corners, the radius limited to half its shorter side.
// The bottom mark "-∞", right-aligned in box with its top line at box's top, like the other
// marks: the minus sign as text, the infinity sign a drawn figure of eight as wide as two
// digits, as high as FADER_INF_HEIGHT of a digit, centred on the digits' middle.
void fader_draw_minus_inf(QPainter *p, const QFontMetrics &fm, const QRect &box)
{
    // A font sized in points reports a pixel size of -1; the lower limit then gives a stroke of 1
    // pixel.
    const qreal stroke = std::max<qreal>(1.0, p->font().pixelSize() * FADER_INF_STROKE);
    // Measured over all ten digits, so the height does not hang on the shape of one. The rectangle
    // is relative to the baseline, with a negative top, which is why mid_y adds it to the
    // baseline.
    const QRect digits = fm.tightBoundingRect(QString::fromLatin1(FADER_LABEL_DIGITS));
    const qreal baseline = box.top() + fm.ascent();
    const qreal mid_y = baseline + digits.top() + digits.height() / 2.0;
    const qreal inf_w = fm.horizontalAdvance(QString::fromLatin1(FADER_LABEL_INF_WIDTH));
    // QRect::right() is the last pixel inside the box, so the edge is one further.
    const qreal right = box.right() + 1;
    const qreal minus_w = fm.horizontalAdvance(QString::fromLatin1(FADER_LABEL_MINUS));
    p->drawText(QPointF(right - inf_w - minus_w, baseline), QString::fromLatin1(FADER_LABEL_MINUS));
    // A lemniscate: x = cos t / (1 + sin²t), y = sin t cos t / (1 + sin²t), whose half height
    // is 1 / (2√2) of its half width.
    const qreal half_w = (inf_w - stroke) / 2;
    // The stroke is taken off first because the pen paints half its width outside the path. With
    // digits 10 high and a stroke of 1.2, half_h is (6 - 1.2) / 2 = 2.4, and the drawn sign is 6
    // high.
    const qreal half_h = (digits.height() * FADER_INF_HEIGHT - stroke) / 2;
    const qreal mid_x = right - inf_w / 2;
    QPainterPath inf;
    // The last step repeats the starting point (t = 2π), which closes the figure.
    for (int32_t i = 0; i <= FADER_INF_STEPS; ++i) {
        const qreal t = 2 * std::numbers::pi * i / FADER_INF_STEPS;
        const qreal d = 1 + std::sin(t) * std::sin(t);
        const QPointF pt(mid_x + half_w * std::cos(t) / d,
                         mid_y + half_h * 2 * std::numbers::sqrt2 * std::sin(t) * std::cos(t) / d);
        if (i == 0)
            inf.moveTo(pt);
        else
            inf.lineTo(pt);
    }
    p->save();
    // The pen keeps the colour the caller set for the labels; only its width and its ends change.
    p->setPen(QPen(p->pen().color(), stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    p->drawPath(inf);
    p->restore();
}

// The limit on the radius lets callers pass an oversized one to get fully round ends: a track 4
// pixels wide gets at most 2.
void fader_draw_rounded(QPainter *p, const QRect &r, int32_t radius, uint16_t color)
{
    const qreal rr = std::min<qreal>(radius, std::min(r.width(), r.height()) / 2.0);
    p->setPen(Qt::NoPen);
    p->setBrush(ui_color(color));
    p->drawRoundedRect(QRectF(r), rr, rr);
}

} // namespace

// Finds the entry nearest to db, then interpolates from it towards the neighbour on db's side.
// Under the built-in law 5.25 dB is nearest to entry 55 (5 dB), and (55 + 0.25) / 60 * 1000 gives
// 920 after truncation. Values beyond the ends stop at 0 or FADER_POS_MAX; a missing law, one with
// fewer than two entries, or not-a-number gives 0.
int32_t fader_db_to_pos(const float *law, int32_t n, float db)
{
    if (!law || n < 2 || std::isnan(db))
        return 0;
    int32_t e = 0;
    if (db <= law[0]) {
        e = 0;
    } else if (db >= law[n - 1]) {
        e = n - 1;
    } else {
        for (int32_t i = 1; i < n; ++i) {
            if (law[i - 1] <= db && db <= law[i]) {
                // The nearer end of the segment wins; halfway between, the upper one does.
                e = (law[i] - db > db - law[i - 1]) ? i - 1 : i;
                break;
            }
        }
    }
    // An exact entry is computed in integers, so float rounding cannot push it one position down.
    if (db == law[e])
        return e * FADER_POS_MAX / (n - 1);
    float pos = 0.0f;
    if (db < law[e]) {
        if (e == 0)
            return 0;
        pos = (static_cast<float>(e - 1) + (db - law[e - 1]) / (law[e] - law[e - 1])) / static_cast<float>(n - 1) *
              static_cast<float>(FADER_POS_MAX);
    } else {
        if (e == n - 1)
            return FADER_POS_MAX;
        pos = (static_cast<float>(e) + (db - law[e]) / (law[e + 1] - law[e])) / static_cast<float>(n - 1) *
              static_cast<float>(FADER_POS_MAX);
    }
    return std::clamp(static_cast<int32_t>(pos), 0, FADER_POS_MAX);
}

fader_t::fader_t(QWidget *parent) : widget_base_t(parent, &fader_class)
{
    law = fader_law.data();
    law_count = FADER_LAW_COUNT;
    // The array is shared by all faders and depends on the built-in law alone, so filling it again
    // changes nothing.
    for (size_t i = 0; i < fader_scale_marks.size(); ++i)
        fader_mark_pos[i] = fader_db_to_pos(fader_law.data(), FADER_LAW_COUNT, fader_scale_marks[i]);
    look.track_color = FADER_TRACK_COLOR;
    look.fill_color = FADER_FILL_COLOR;
    look.tick_color = FADER_TICK_COLOR;
    dragging = false;
    mode = FADER_MODE_TABLE;
    value = 0.0f;
    value_int = 0;
    min = 0;
    max = 100;
}

// The stored value is the source of the knob's place; no position is kept beside it. In linear
// mode 25 in a range of 0 to 100 gives 250.
int32_t fader_t::value_pos() const
{
    if (mode == FADER_MODE_LINEAR) {
        // 64 bits, because the distance between two int32 limits can exceed int32.
        const int64_t span = int64_t(max) - min;
        return span > 0 ? static_cast<int32_t>((int64_t(value_int) - min) * FADER_POS_MAX / span) : 0;
    }
    return fader_db_to_pos(law, law_count, value);
}

// Rows grow downwards while positions grow upwards, hence the subtraction. With travel from row 26
// to row 104, position 500 is 104 - 79 * 500 / 1000 = row 65.
int32_t fader_t::pos_row(int32_t pos) const
{
    return travel_bottom - (travel_bottom - travel_top + 1) * pos / FADER_POS_MAX;
}

QRect fader_t::knob_area(int32_t pos) const
{
    // Recovers the centre column that layout placed the track around, for even and odd track
    // widths alike.
    const int32_t x1 = (track.left() + track.right() + 1) / 2 - knob_w / 2;
    const int32_t y1 = pos_row(pos) - knob_h / 2;
    return {x1, y1, knob_w, knob_h};
}

// Drawing, dragging and fader_get_geometry read only the stored results, so anything that changes
// the size, the look, the mode or the law has to run this again. With a height of 130, vertical
// margins of 16 and a knob 20 high, the track covers rows 16 to 113 and the knob's centre travels
// from row 26 to row 104.
void fader_t::layout()
{
    const int32_t w = width();
    const int32_t h = height();
    const QMargins pad = contentsMargins();

    int32_t label_w = 0;
    if (labels_shown())
        label_w = QFontMetrics(font()).horizontalAdvance(QString::fromUtf8(FADER_LABEL_SAMPLE));
    // Centres the track in the space right of the label column: with labels 20 wide, a gap of 4
    // and a width of 130 the centre is 77 instead of 65.
    int32_t cx = look.centred ? w / 2 : (label_w + w + look.label_gap) / 2;
    cx += look.x_offset;

    if (look.tick_gap_set >= 0)
        tick_gap = look.tick_gap_set;
    else
        tick_gap = static_cast<int16_t>(std::max<int32_t>((knob_w - look.tick_len - look.track_width) / 2, FADER_TICK_GAP_MIN));

    const int32_t x1 = cx - look.track_width / 2;
    track = QRect(QPoint(x1, pad.top()), QPoint(x1 + look.track_width - 1, h - pad.bottom() - 1));
    // Half a knob is kept free at both ends so that the knob does not run past the track.
    travel_top = static_cast<int16_t>(track.top() + knob_h / 2);
    travel_bottom = static_cast<int16_t>(h - pad.bottom() - knob_h / 2);
}

void fader_t::resizeEvent(QResizeEvent *event)
{
    widget_base_t::resizeEvent(event);
    layout();
}

void fader_t::hideEvent(QHideEvent *event)
{
    memo.clear();
    widget_base_t::hideEvent(event);
}

// Only a left press on the knob starts a drag; one elsewhere on the track moves nothing. The value
// stays as it is until the first move, which brings the knob's centre to the pointer, wherever the
// knob was gripped.
void fader_t::mousePressEvent(QMouseEvent *event)
{
    widget_base_t::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    // Forgets where the previous drag ended; otherwise a first move to that same point would be
    // dropped by drag_step.
    last_point = QPoint(-1, -1);
    const QRect knob_rect = knob_area(value_pos());
    if (ui_area_has_point(&knob_rect, p.x(), p.y())) {
        dragging = true;
        update();
    }
}

void fader_t::mouseMoveEvent(QMouseEvent *event)
{
    widget_base_t::mouseMoveEvent(event);
    if (dragging)
        drag_step(event->position().toPoint());
}

void fader_t::mouseReleaseEvent(QMouseEvent *event)
{
    widget_base_t::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    dragging = false;
    update();
}

// A knob the finger can no longer reach is let go; the value stays where the drag left it.
void fader_t::press_lost()
{
    widget_base_t::press_lost();
    if (!dragging)
        return;
    dragging = false;
    update();
}

// Turns the pointer's row into a position, the position into a value by the current mode, and
// reports only a real change. It inverts value_pos, so the knob follows the pointer.
void fader_t::drag_step(QPoint point)
{
    if (point == last_point)
        return;
    last_point = point;
    const int32_t travel = travel_bottom - travel_top;
    // A fader too short for any travel cannot be moved.
    if (travel <= 0)
        return;
    // The pointer may be outside the travel, making d negative or larger than FADER_POS_MAX; each
    // mode limits it below.
    const int32_t d = static_cast<int32_t>(int64_t(travel_bottom - point.y()) * FADER_POS_MAX / travel);

    if (mode == FADER_MODE_LINEAR) {
        const int64_t v = std::clamp<int64_t>(min + (int64_t(max) - min) * d / FADER_POS_MAX, min, max);
        if (v == value_int)
            return;
        value_int = static_cast<int32_t>(v);
        value = static_cast<float>(value_int);
    } else {
        const int32_t n = law_count;
        const int32_t dc = std::clamp(d, 0, FADER_POS_MAX);
        // g is the entry at the lower end of the segment and r the positions covered beyond it.
        // For dc = 910, g is 54 and r is 910 - 900 = 10, so the value is 4.3 + 0.7 * 10 / 16.67 =
        // 4.72 dB.
        const auto g = static_cast<int32_t>(std::trunc(double(n - 1) * dc / FADER_POS_MAX));
        float v = law[n - 1];
        // At the very top g is the last entry, which has no successor to interpolate towards; v
        // already holds its value.
        if (g < n - 1) {
            const int32_t r = dc - g * FADER_POS_MAX / (n - 1);
            // The fraction of the segment covered, over the segment's exact length, so that the
            // value keeps rising with the finger across every segment boundary.
            const double seg = double(FADER_POS_MAX) / (n - 1);
            v = static_cast<float>(law[g] + (double(law[g + 1]) - law[g]) * r / seg);
        }
        if (v == value)
            return;
        value = v;
        value_int = fader_round(v);
    }
    // Sent after both value fields are set, so a receiver that asks the fader gets the new value.
    send_value_changed();
    update();
}

// The law is compared by address: a caller's table gets no labels even with identical numbers. The
// labels name dB values at the built-in law's positions and would be wrong under another law.
bool fader_t::labels_shown() const
{
    return mode == FADER_MODE_TABLE && look.show_labels && law == fader_law.data();
}

void fader_t::paintEvent(QPaintEvent *event)
{
    widget_base_t::paintEvent(event);
    // Whatever draw starts to read must be added to this key, or a change of it would leave the
    // old picture on screen. The pixmap is represented by its cache key, which differs for a newly
    // loaded picture.
    const paint_key_t key = {size(),        track,  tick_gap,    travel_top, travel_bottom, look,
                             labels_shown(), font(), value_pos(), dragging,   knob.cacheKey()};
    memo.paint(this, event->region(), key, [&] { draw(event->rect()); });
}

void fader_t::draw(const QRect &exposed)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    fader_draw_rounded(&p, track, UI_RADIUS_CIRCLE, look.track_color);

    const bool labels = labels_shown();
    const QFontMetrics fm(font());
    p.setFont(font());
    for (size_t i = 0; i < fader_mark_pos.size(); ++i) {
        // The ticks keep the built-in law's positions in linear mode and under a caller's table
        // too.
        const int32_t y = pos_row(fader_mark_pos[i]);
        const int32_t left_x1 = track.left() - tick_gap - look.tick_len;
        const int32_t left_x2 = track.left() - tick_gap;
        p.fillRect(QRect(QPoint(left_x1, y), QPoint(left_x2, y)), ui_color(look.tick_color));
        if (labels) {
            const int32_t line_h = fm.height();
            // Centres the line of text on the tick's row. The corners are inclusive, hence the -
            // 1.
            const QRect box(QPoint(0, y - line_h / 2), QPoint(left_x1 - look.label_gap, y - line_h / 2 + line_h - 1));
            p.setPen(ui_color(look.tick_color));
            if (i == 0) {
                fader_draw_minus_inf(&p, fm, box);
            } else {
                char text[16];
                std::snprintf(text, sizeof text, "%d", static_cast<int>(fader_scale_marks[i]));
                p.drawText(box, Qt::AlignRight | Qt::AlignTop, QString::fromUtf8(text));
            }
        }
        const int32_t right_x1 = track.right() + tick_gap + 1;
        p.fillRect(QRect(QPoint(right_x1, y), QPoint(right_x1 + look.tick_len, y)), ui_color(look.tick_color));
    }

    const QRect knob_rect = knob_area(value_pos());
    if (look.fill) {
        const int32_t knob_row = pos_row(value_pos());
        // The fill starts at the knob's centre row, so its upper end is hidden under the knob
        // picture drawn last.
        const QRect fill_rect(QPoint(track.left(), knob_row), QPoint(track.right(), track.bottom()));
        if (look.glow)
            fader_draw_glow(&p, fill_rect, UI_RADIUS_CIRCLE, look.fill_color);
        fader_draw_rounded(&p, fill_rect, UI_RADIUS_CIRCLE, look.fill_color);
        if (dragging && look.glow) {
            const QRect halo = knob_rect.adjusted(-1, -1, 1, 1);
            fader_draw_glow(&p, halo, look.knob_radius, look.fill_color);
            fader_draw_rounded(&p, halo, look.knob_radius, look.fill_color);
        }
    }

    if (knob_w <= 0 || knob_h <= 0 || knob.isNull())
        return;
    const QRect visible = knob_rect.intersected(exposed);
    if (visible.isEmpty())
        return;
    p.setClipRect(visible);
    p.drawPixmap(knob_rect.topLeft(), knob);
}

fader_t *fader_create(QWidget *parent)
{
    // The constructor sets only the colours of the look; the remaining fields are filled here.
    // They are written directly, without fader_set_look, so no layout follows from them at this
    // point.
    auto *f = new fader_t(parent);
    f->knob_src.clear();
    f->look.track_width = FADER_TRACK_WIDTH;
    f->look.tick_len = FADER_TICK_LEN;
    f->look.label_gap = FADER_LABEL_GAP;
    f->look.knob_radius = FADER_KNOB_RADIUS;
    f->look.tick_gap_set = -1;
    f->look.x_offset = 0;
    f->look.show_labels = true;
    f->look.centred = false;
    f->look.fill = true;
    f->look.glow = false;

    ui_set_radius(f, FADER_RADIUS);
    ui_set_bg(f, FADER_BG_COLOR, UI_OPA_COVER);
    ui_set_border(f, FADER_BORDER_WIDTH, FADER_BORDER_COLOR, UI_OPA_COVER);
    ui_set_text_color(f, FADER_TEXT_COLOR);
    ui_set_pad(f, FADER_PAD);
    fader_set_knob_image(f, res_path(FADER_KNOB_DEFAULT));
    return f;
}

// A null path removes the picture. The path is recorded even when the picture cannot be read, so
// fader_get_knob_src tells what was asked for, not what was loaded.
void fader_set_knob_image(fader_t *f, const char *path)
{
    if (!f)
        return;
    f->knob = path ? res_pixmap(path) : QPixmap();
    f->knob_w = static_cast<int16_t>(f->knob.isNull() ? 0 : f->knob.width());
    f->knob_h = static_cast<int16_t>(f->knob.isNull() ? 0 : f->knob.height());
    f->knob_src = QByteArray(path ? path : "");
    f->update();
}

void fader_set_table(fader_t *f, const float *table, int32_t n)
{
    if (!f)
        return;
    if (!table) {
        f->law = fader_law.data();
        f->law_count = FADER_LAW_COUNT;
    } else {
        // A law needs two entries at least: a shorter table is refused.
        if (n < 2)
            return;
        f->law = table;
        f->law_count = n;
    }
    // The knob now stands for another value: a drag of the old one ends here.
    widget_retarget(f);
    f->mode = FADER_MODE_TABLE;
    // Labels may appear or vanish with the law, which moves the track's centre.
    f->layout();
    f->update();
}

// Refusing min >= max keeps the span positive for value_pos and the limits ordered for std::clamp.
// Coming from dB-table mode the rounded dB value is carried over: -12.4 dB is -12, which a range
// of 0 to 100 turns into 0.
void fader_set_range(fader_t *f, int32_t min, int32_t max)
{
    if (!f || min >= max)
        return;
    widget_retarget(f);
    f->min = min;
    f->max = max;
    if (f->value_int < min || f->value_int > max)
        f->value_int = std::clamp(f->value_int, min, max);
    f->value = static_cast<float>(f->value_int);
    f->mode = FADER_MODE_LINEAR;
    // Lets go of a caller's table, which need not stay alive for this fader any longer.
    f->law = fader_law.data();
    f->law_count = FADER_LAW_COUNT;
    f->layout();
    f->update();
}

// Linear mode rounds first and limits afterwards: 130.6 in a range of 0 to 100 becomes 131, then
// 100. In dB-table mode the value is stored as given, even beyond the law; only the knob stops at
// the end. A drag in progress goes on.
void fader_set_value(fader_t *f, float v)
{
    if (!f)
        return;
    f->value = v;
    f->value_int = fader_round(v);
    if (f->mode == FADER_MODE_LINEAR) {
        f->value_int = std::clamp(f->value_int, f->min, f->max);
        f->value = static_cast<float>(f->value_int);
    }
    f->update();
}

float fader_get_value(const fader_t *f)
{
    if (!f)
        return 0.0f;
    return f->mode == FADER_MODE_LINEAR ? static_cast<float>(f->value_int) : f->value;
}

int32_t fader_get_value_int(const fader_t *f)
{
    if (!f)
        return 0;
    return f->mode == FADER_MODE_LINEAR ? f->value_int : fader_round(f->value);
}

int32_t fader_get_mode(const fader_t *f)
{
    return f ? f->mode : FADER_MODE_TABLE;
}

// Replaces every field, so a caller that wants to change a few starts from fader_get_look, as
// fader_set_ticks does.
void fader_set_look(fader_t *f, const fader_look_t &look)
{
    if (!f)
        return;
    f->look = look;
    f->layout();
    f->update();
}

fader_look_t fader_get_look(const fader_t *f)
{
    return f ? f->look : fader_look_t{};
}

// With a null fader the look read is all zeros, and fader_set_look then ignores it.
void fader_set_ticks(fader_t *f, int16_t len, int16_t gap, int16_t label_gap)
{
    fader_look_t look = fader_get_look(f);
    look.tick_len = len;
    look.tick_gap_set = gap;
    look.label_gap = label_gap;
    fader_set_look(f, look);
}

// The count is written for a null fader too, as 0. The pointer may be a caller's own table and is
// valid only as long as that table.
const float *fader_get_law(const fader_t *f, int32_t *count)
{
    if (count)
        *count = f ? f->law_count : 0;
    return f ? f->law : nullptr;
}

int32_t fader_get_min(const fader_t *f)
{
    return f ? f->min : 0;
}

int32_t fader_get_max(const fader_t *f)
{
    return f ? f->max : 0;
}

const QByteArray &fader_get_knob_src(const fader_t *f)
{
    // A reference needs an object that outlives the call, so a null fader gets this static empty
    // one.
    static const QByteArray none;
    return f ? f->knob_src : none;
}

// A snapshot: the knob's rectangle is worked out from the value at the time of the call and does
// not follow later changes.
fader_geometry_t fader_get_geometry(const fader_t *f)
{
    if (!f)
        return {};
    return {f->track, f->tick_gap, f->travel_top, f->travel_bottom, f->knob_area(f->value_pos())};
}

int32_t fader_get_pos(const fader_t *f)
{
    return f ? f->value_pos() : 0;
}

int32_t fader_pos_row(const fader_t *f, int32_t pos)
{
    return f ? f->pos_row(pos) : 0;
}

bool fader_is_dragging(const fader_t *f)
{
    return f && f->dragging;
}

const std::array<int32_t, FADER_MARK_COUNT> &fader_get_mark_pos()
{
    return fader_mark_pos;
}
