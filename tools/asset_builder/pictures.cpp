// The program's pictures, drawn with QPainter in one flat style: light round-capped strokes on
// a transparent ground (the UI background is a dark teal), one cyan accent, red and green only
// where a picture means record, error or go. Icons are drawn on a 24-unit grid scaled to their
// pixel size, so that stroke weights match across sizes.
#include "pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QConicalGradient>

#include <cmath>
#include <numbers>

namespace {

// Keeps a table of named pictures, each with a pixel size and a draw function, and renders an
// entry into an image. A caller takes an entry from pictures_find or pictures_all and hands it to
// pictures_render, which calls the draw function on a transparent canvas. Icon functions scale the
// painter with grid, then choose a pen or brush through ink_pen or fill_only before each group of
// shapes, since that painter state carries over from one shape to the next. The text family is the
// one piece of shared state that changes, and it has to be set before pictures with lettering are
// rendered.
const QColor INK(0xEC, 0xF1, 0xF6);
const QColor INK_DIM(0x6E, 0x7B, 0x88);
const QColor ACCENT(0x2A, 0xB7, 0xF5);
const QColor ACCENT_DARK(0x12, 0x6E, 0xA8);
const QColor RED(0xF4, 0x4B, 0x3E);
const QColor METAL_LIGHT(0xD6, 0xDC, 0xE3);
const QColor METAL_DARK(0x4A, 0x52, 0x5C);

// Stays empty until pictures_set_text_family is called; text_font then falls back on the
// application's default font.
QString text_family;

constexpr double STROKE = 2.0;  // grid units

// Scales the painter so that the picture is `units` wide (height in the same proportion).
void grid(QPainter &p, int w, double units = 24.0)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The factor applies to pen widths and later translations too, and it multiplies with what is
    // already set, so a picture calls this once. Only the width counts: a 48 x 32 picture gets a
    // factor of 2 and a ground of 24 by 16 units, so its drawing has to end above y 16.
    p.scale(w / units, w / units);
}

// Also removes the brush, so that closed shapes drawn after a fill stay hollow. The round caps
// reach half the pen width beyond the end points, which has to be allowed for near the edge of the
// picture.
void ink_pen(QPainter &p, double width = STROKE, const QColor &c = INK)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// Without a pen a shape covers exactly its own geometry. The missing pen stays in force, so
// strokes that follow need a new ink_pen call or they leave no mark.
void fill_only(QPainter &p, const QBrush &b)
{
    p.setPen(Qt::NoPen);
    p.setBrush(b);
}

// Makes the area of a shape transparent again, so that a shape in front hides what is behind.
void clear_shape(QPainter &p, const QPainterPath &shape)
{
    p.save();
    // In this mode the colour is ignored and only the covered area counts, so black is arbitrary.
    // The restore brings back the normal mode along with the caller's pen and brush; without it
    // later strokes would erase instead of paint.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(shape, Qt::black);
    p.restore();
}

void polyline(QPainter &p, std::initializer_list<QPointF> pts)
{
    // One path for the whole line gives rounded joins at the corners, where separate segments
    // would only overlap their caps. drawPath also fills with the current brush, so callers switch
    // the brush off through ink_pen first.
    QPainterPath path;
    bool first = true;
    for (const QPointF &pt : pts) {
        if (first) path.moveTo(pt);
        else path.lineTo(pt);
        first = false;
    }
    p.drawPath(path);
}

QFont text_font(double px, bool bold)
{
    QFont f = text_family.isEmpty() ? QFont() : QFont(text_family);
    // Font pixel sizes are whole numbers, so the size is rounded to the nearest. The pictures with
    // lettering do not scale the painter, which makes these real pixels.
    f.setPixelSize(int(std::lround(px)));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// ---- arrows and navigation ----

void draw_back_turn(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p);
    polyline(p, {{9, 5}, {4, 10}, {9, 15}});
    QPainterPath path(QPointF(4, 10));
    path.lineTo(14, 10);
    // Qt measures arc angles counter-clockwise from three o'clock, so 90 with a sweep of -180 runs
    // clockwise from the top of the box at (14, 10) to its bottom at (14, 21). The start equals
    // the end of the line before it, which avoids a connecting stroke.
    path.arcTo(QRectF(8.5, 10, 11, 11), 90, -180);
    path.lineTo(8, 21);
    p.drawPath(path);
}

void draw_back_ring(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.6);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    ink_pen(p);
    polyline(p, {{16.5, 12}, {7.5, 12}});
    polyline(p, {{11.5, 8}, {7.5, 12}, {11.5, 16}});
}

void draw_chevron_up(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 2.6);
    polyline(p, {{6, 15}, {12, 9}, {18, 15}});
}

void draw_chevron_down(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 2.6);
    polyline(p, {{6, 9}, {12, 15}, {18, 9}});
}

// Two equal chevrons 6 units apart. draw_double_right holds the same points mirrored about x 12,
// so a change to one needs the matching change in the other.
void draw_double_left(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 2.4);
    polyline(p, {{12, 6}, {6, 12}, {12, 18}});
    polyline(p, {{18, 6}, {12, 12}, {18, 18}});
}

void draw_double_right(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 2.4);
    polyline(p, {{6, 6}, {12, 12}, {6, 18}});
    polyline(p, {{12, 6}, {18, 12}, {12, 18}});
}

// Laid out for a 48 x 32 picture, which is 24 by 16 units, hence the axis at y 8. With half the
// pen width of 1.1 added, the head spans y 0.9 to 15.1 and just fits.
void draw_arrow_right_in(QPainter &p, int w, const QColor &c)
{
    grid(p, w);
    ink_pen(p, 2.2, c);
    polyline(p, {{2, 8}, {21, 8}});
    polyline(p, {{15, 2}, {21, 8}, {15, 14}});
}

void draw_arrow_right(QPainter &p, int w, int) { draw_arrow_right_in(p, w, INK); }
void draw_arrow_right_disabled(QPainter &p, int w, int) { draw_arrow_right_in(p, w, INK_DIM); }

void draw_close(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 2.6);
    polyline(p, {{6, 6}, {18, 18}});
    polyline(p, {{18, 6}, {6, 18}});
}

void draw_fullscreen(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 2.2);
    polyline(p, {{4, 9}, {4, 4}, {9, 4}});
    polyline(p, {{15, 4}, {20, 4}, {20, 9}});
    polyline(p, {{20, 15}, {20, 20}, {15, 20}});
    polyline(p, {{9, 20}, {4, 20}, {4, 15}});
}

void draw_edit(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p);
    QPainterPath body;
    body.moveTo(4, 20);
    body.lineTo(5, 15);
    body.lineTo(16, 4);
    body.lineTo(20, 8);
    body.lineTo(9, 19);
    body.closeSubpath();
    p.drawPath(body);
    polyline(p, {{13.5, 6.5}, {17.5, 10.5}});
    polyline(p, {{5, 15}, {9, 19}});
}

void draw_switch(QPainter &p, int w, int h)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Works in pixels because both dimensions matter. At 48 x 28 the radius is 11, so the track is
    // 22 px high with fully round ends, and the thumb is centred at x 36 with radius 8.5, leaving
    // 2.5 px of track around it at the right end.
    const double r = (h - 6) / 2.0;
    fill_only(p, ACCENT);
    p.drawRoundedRect(QRectF(1, 3, w - 2, h - 6), r, r);
    fill_only(p, INK);
    p.drawEllipse(QPointF(w - 1 - r, h / 2.0), r - 2.5, r - 2.5);
}

// ---- link state ----

void draw_link(QPainter &p, int w, bool joined)
{
    grid(p, w);
    // Moving the origin to the centre before turning makes the icon rotate about its own middle;
    // the link is then laid out along a horizontal axis around (0, 0).
    p.translate(12, 12);
    p.rotate(-45);
    ink_pen(p, 2.2);
    // A negative gap makes the two halves overlap. Joined, the left one ends at x 1.0 and the
    // right one starts at -0.5; apart, they end at -1.1 and start at 1.1, which leaves the 2.2
    // units between them.
    const double gap = joined ? -1.0 : 2.2;
    p.drawRoundedRect(QRectF(-10.5 - (joined ? 0 : 0.5), -3.2, 10.5 - gap / 2 + 0.5, 6.4), 3.2, 3.2);
    p.drawRoundedRect(QRectF(gap / 2, -3.2, 10.5 - gap / 2 + 0.5, 6.4), 3.2, 3.2);
    if (joined) {
        polyline(p, {{-4, 0}, {4, 0}});
    } else {
        ink_pen(p, 1.6);
        polyline(p, {{0, -5.5}, {0, -8}});
        polyline(p, {{0, 5.5}, {0, 8}});
        polyline(p, {{-2.5, -5}, {-3.8, -7.2}});
        polyline(p, {{2.5, 5}, {3.8, 7.2}});
    }
}

void draw_online(QPainter &p, int w, int) { draw_link(p, w, true); }
void draw_offline(QPainter &p, int w, int) { draw_link(p, w, false); }

void draw_pc_conn(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.8);
    p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
    polyline(p, {{12, 16}, {12, 20}});
    polyline(p, {{8.5, 20}, {15.5, 20}});
    ink_pen(p, 1.5, ACCENT);
    polyline(p, {{7.5, 8.5}, {16, 8.5}});
    polyline(p, {{14, 6.8}, {16, 8.5}, {14, 10.2}});
    polyline(p, {{16.5, 11.8}, {8, 11.8}});
    polyline(p, {{10, 10.1}, {8, 11.8}, {10, 13.5}});
}

// ---- fader knobs ----

void draw_knob(QPainter &p, int w, int h)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of half a pixel centres the 1 px outline on the pixel row, so that it stays sharp
    // and is not cut off at the image edge.
    const QRectF body(0.5, 0.5, w - 1, h - 1);
    const double radius = w * 0.16;
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0.0, QColor(0x7A, 0x84, 0x92));
    // The two middle stops lie close together, so the shade changes quickly around the centre line
    // and slowly towards the ends.
    g.setColorAt(0.46, QColor(0x3C, 0x43, 0x4E));
    g.setColorAt(0.54, QColor(0x33, 0x39, 0x43));
    g.setColorAt(1.0, QColor(0x56, 0x5F, 0x6B));
    p.setPen(QPen(QColor(0x10, 0x14, 0x1A), 1));
    p.setBrush(g);
    p.drawRoundedRect(body, radius, radius);

    // Grip grooves above and below the centre line.
    const double step = std::max(3.0, h / 12.0);
    // Counts the grooves that fit between the centre and the rounded end. At 40 x 64 this is (32 -
    // 6.4 - 2) / 5.33 = 4.4, so 4 on each side; the 30 x 48 and 22 x 36 knobs also come to 4.
    const int grooves = int((h / 2.0 - radius - 2) / step);
    for (int k = 1; k <= grooves; ++k) {
        for (int side : {-1, 1}) {
            // The extra pixel keeps the first groove away from the position mark. Each groove is a
            // dark line with a light one a pixel below it, on both sides of the centre, so that
            // the light seems to fall from one direction.
            const double y = h / 2.0 + side * (k * step + 1.0);
            p.setPen(QPen(QColor(0x1A, 0x1E, 0x24), 1));
            p.drawLine(QPointF(3, y), QPointF(w - 3, y));
            p.setPen(QPen(QColor(0x8A, 0x94, 0xA2, 150), 1));
            p.drawLine(QPointF(3, y + 1), QPointF(w - 3, y + 1));
        }
    }
    // Position mark.
    const double mark = h >= 48 ? 2.5 : 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    // Half the thickness goes to each side of the middle: on a 64 px knob the mark covers y 30.75
    // to 33.25.
    p.drawRect(QRectF(1.5, h / 2.0 - mark / 2, w - 3, mark));
}

// ---- phase ----

void draw_phase(QPainter &p, int w, bool inverted)
{
    // With 20 units across a 40 px picture the factor is 2, so its 28 px height is 14 units and
    // the zero line lies at y 7.
    grid(p, w, 20);
    ink_pen(p, 1.0, INK_DIM);
    p.setPen(QPen(INK, 0.9, Qt::DashLine, Qt::FlatCap));
    p.drawLine(QPointF(1, 7), QPointF(19, 7));
    QPainterPath wave;
    for (int i = 0; i <= 64; ++i) {
        const double x = 2 + 16.0 * i / 64;
        // One full sine period over 64 steps. As y grows downwards, subtracting lifts the curve:
        // at step 16 the point is (6, 2), or (6, 12) when inverted. The amplitude of 5 leaves room
        // for the pen within the 14 units.
        const double y = 7 - (inverted ? -1 : 1) * 5.0 * std::sin(2 * std::numbers::pi * i / 64);
        if (i == 0) wave.moveTo(x, y);
        else wave.lineTo(x, y);
    }
    ink_pen(p, 1.9);
    p.drawPath(wave);
}

void draw_phase_positive(QPainter &p, int w, int) { draw_phase(p, w, false); }
void draw_phase_negative(QPainter &p, int w, int) { draw_phase(p, w, true); }

// ---- turntable ----

void draw_disc_body(QPainter &p, int w, int h)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(w / 2.0, h / 2.0);
    const double r = w / 2.0 - 2;
    fill_only(p, QColor(0x11, 0x13, 0x16));
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    // Grooves begin 6 px outside the label and stop short of the rim. At 260 px the rim radius is
    // 128, so the rings run from 50 to 122.5.
    for (double gr = 50; gr < r - 3; gr += 2.5) {
        // The three gap radii are multiples of the 2.5 px step, and the tolerance of 1 is smaller
        // than that step, so each matches exactly one ring. The other rings alternate between two
        // shades by their index: 50 has index 20 and takes the lighter one, 52.5 has 21 and takes
        // the darker.
        const bool track_gap = std::fabs(gr - 72.5) < 1 || std::fabs(gr - 95) < 1 || std::fabs(gr - 115) < 1;
        p.setPen(QPen(track_gap ? QColor(0x07, 0x08, 0x0A) : (int(gr / 2.5) % 2 ? QColor(0x1D, 0x21, 0x26)
                                                                                : QColor(0x26, 0x2B, 0x31)),
                      track_gap ? 2.0 : 1.0));
        p.drawEllipse(c, gr, gr);
    }
    p.setPen(QPen(QColor(0x3A, 0x41, 0x49), 1.5));
    p.drawEllipse(c, r, r);

    // Label: accent paper with the name, a marker that shows the turning.
    QRadialGradient paper(c, 44);
    paper.setColorAt(0.0, ACCENT);
    paper.setColorAt(1.0, ACCENT_DARK);
    fill_only(p, paper);
    p.drawEllipse(c, 44, 44);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 40, 40);
    p.setPen(INK);
    p.setFont(text_font(10, true));
    p.drawText(QRectF(c.x() - 40, c.y() - 26, 80, 14), Qt::AlignCenter, QStringLiteral("VELLANTO"));
    p.setFont(text_font(8, false));
    p.drawText(QRectF(c.x() - 40, c.y() + 12, 80, 12), Qt::AlignCenter, QStringLiteral("33⅓ RPM"));
    fill_only(p, INK);
    // Lies between 32 and 40 px above the centre, inside the thin ring and clear of the name,
    // whose box begins 26 px above the centre.
    p.drawRoundedRect(QRectF(c.x() - 1.5, c.y() - 40, 3, 8), 1.5, 1.5);
    fill_only(p, QColor(0x0B, 0x0C, 0x0E));
    p.drawEllipse(c, 4, 4);
}

void draw_disc_mask(QPainter &p, int w, int h)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(w / 2.0, h / 2.0);
    const double r = w / 2.0 - 3;
    QConicalGradient sheen(c, 0);
    for (int k = 0; k < 2; ++k) {
        const double base = k * 0.5;
        // Gradient positions run once round the circle from 0 to 1. The two passes place faint
        // peaks at 0.12 and 0.62, about 43 and 223 degrees, so the highlights face each other and
        // fade to nothing in between.
        sheen.setColorAt(base + 0.02, QColor(255, 255, 255, 0));
        sheen.setColorAt(base + 0.12, QColor(255, 255, 255, 34));
        sheen.setColorAt(base + 0.22, QColor(255, 255, 255, 0));
        sheen.setColorAt(base + 0.48, QColor(255, 255, 255, 0));
    }
    QPainterPath ring;
    ring.addEllipse(c, r, r);
    // Under the path's default odd-even rule the inner circle becomes a hole. Its radius of 45 is
    // one more than that of the label in draw_disc_body, so the sheen does not tint the label.
    ring.addEllipse(c, 45, 45);
    p.fillPath(ring, sheen);
    // The gradient centre is shifted up and to the left to give the cap a highlight. The cap's
    // radius of 5.5 is enough to cover the 4 px spindle hole of draw_disc_body.
    QRadialGradient cap(c - QPointF(1.5, 1.5), 7);
    cap.setColorAt(0.0, METAL_LIGHT);
    cap.setColorAt(1.0, QColor(0x6E, 0x77, 0x82));
    p.setPen(QPen(QColor(0x20, 0x24, 0x29), 1));
    p.setBrush(cap);
    p.drawEllipse(c, 5.5, 5.5);
}

void draw_tonearm(QPainter &p, int, int)
{
    // The size arguments are ignored: the coordinates below are pixels of the 102 x 190 entry in
    // PICTURES, so a different size there would crop the arm or leave space, not scale it.
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF pivot(89, 12);
    // The tube leans left enough that, turned to its rest at -20°, it stays within the
    // turntable widget (the record and 24 px on each side), ending 23 px right of the bearing.
    QPainterPath tube(pivot);
    tube.lineTo(65, 112);
    tube.quadTo(62, 146, 42, 162);
    p.setBrush(Qt::NoBrush);
    // The same path is stroked from wide to narrow. The 5 px grey over the 7.5 px dark leaves a
    // 1.25 px edge on each side, and the thin highlight is moved left to suggest a round tube.
    p.setPen(QPen(QColor(0x14, 0x17, 0x1B), 7.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tube);
    p.setPen(QPen(QColor(0xB4, 0xBC, 0xC6), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tube);
    p.setPen(QPen(QColor(0xF4, 0xF7, 0xFA), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tube.translated(-1.2, 0));

    // Head shell with the cartridge; the stylus sits at about (20, 172). The arm turns about its
    // bearing at (89, 12): placed 42 px right of the record's centre and 2 px below its top, the
    // stylus lands on the grooves of the 260 px record unturned and rests off the record at -20°.
    p.save();
    p.translate(31, 167);
    // Turns the shell's own x axis along (-22, 10), about 156 degrees, so its positive end points
    // down to the left. From (31, 167), half its length of 12.5 reaches about (20, 172). The
    // accent stripe at negative x therefore lies on the side of the tube.
    p.rotate(std::atan2(10.0, -22.0) * 180 / std::numbers::pi);
    p.setPen(QPen(QColor(0x10, 0x13, 0x17), 1));
    p.setBrush(QColor(0x3A, 0x40, 0x48));
    p.drawRoundedRect(QRectF(-12.5, -5.5, 25, 11), 2.5, 2.5);
    p.setBrush(ACCENT);
    p.drawRect(QRectF(-11, -2, 11, 4));
    p.restore();

    // Pivot bearing.
    QRadialGradient base(pivot - QPointF(3, 3), 12);
    base.setColorAt(0.0, QColor(0x6C, 0x75, 0x80));
    base.setColorAt(1.0, QColor(0x22, 0x27, 0x2D));
    p.setPen(QPen(QColor(0xA7, 0xB0, 0xBB), 1.5));
    p.setBrush(base);
    // Drawn after the tube so that it covers the tube's round end at the pivot. With its outline
    // the bearing reaches x 100.25 and y 0.75, just inside the picture.
    p.drawEllipse(pivot, 10.5, 10.5);
    p.setPen(Qt::NoPen);
    p.setBrush(METAL_LIGHT);
    p.drawEllipse(pivot, 4.5, 4.5);
}

// ---- media ----

void draw_usb_music(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.8);
    p.drawRoundedRect(QRectF(9, 2, 6, 4), 0.8, 0.8);
    fill_only(p, INK);
    // The same drawing serves 40 and 24 px. In the small one a unit is a pixel, so these contacts
    // are barely more than one pixel wide.
    p.drawRect(QRectF(10.3, 3.2, 1.2, 1.2));
    p.drawRect(QRectF(12.5, 3.2, 1.2, 1.2));
    ink_pen(p, 1.8);
    p.drawRoundedRect(QRectF(6, 6, 12, 16), 2.5, 2.5);
    ink_pen(p, 1.6);
    polyline(p, {{14, 16.8}, {14, 10}, {16.2, 11.2}});
    fill_only(p, INK);
    p.drawEllipse(QPointF(12.3, 16.9), 1.9, 1.6);
}

void draw_leave_folder(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.8);
    QPainterPath folder(QPointF(3, 7));
    folder.lineTo(3, 19);
    folder.lineTo(21, 19);
    folder.lineTo(21, 9);
    folder.lineTo(11.5, 9);
    folder.lineTo(9.5, 6);
    folder.lineTo(3, 6);
    folder.closeSubpath();
    p.drawPath(folder);
    ink_pen(p, 1.8, ACCENT);
    polyline(p, {{12, 17}, {12, 11.5}});
    polyline(p, {{9.5, 14}, {12, 11.5}, {14.5, 14}});
}

void draw_skip(QPainter &p, int w, bool next)
{
    grid(p, w);
    if (!next) {
        // Maps x to 24 - x, so the tip moves from 15 to 9 and the bar to the left end. The
        // translation has to come before the scale; the other way round, the shift itself would be
        // mirrored and the icon would fall outside the picture.
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    // A pen in the same ink around the filled shapes serves to round their corners; it adds 0.6
    // units on each side.
    p.setPen(QPen(INK, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(INK);
    QPolygonF tri({QPointF(6, 6), QPointF(15, 12), QPointF(6, 18)});
    p.drawPolygon(tri);
    p.drawRoundedRect(QRectF(16, 6, 2.4, 12), 0.8, 0.8);
}

void draw_next_song(QPainter &p, int w, int) { draw_skip(p, w, true); }
void draw_prev_song(QPainter &p, int w, int) { draw_skip(p, w, false); }

void draw_page(QPainter &p, int w, bool down)
{
    grid(p, w);
    if (!down) {
        // The upside-down counterpart of the mirroring in draw_skip: y becomes 24 - y, so the bar
        // goes from 19.5 to 4.5 and the arrow tip from 15 to 9.
        p.translate(0, 24);
        p.scale(1, -1);
    }
    ink_pen(p, 2.2);
    polyline(p, {{6, 19.5}, {18, 19.5}});
    polyline(p, {{12, 4.5}, {12, 15}});
    polyline(p, {{7.5, 10.5}, {12, 15}, {16.5, 10.5}});
}

void draw_pagedown(QPainter &p, int w, int) { draw_page(p, w, true); }
void draw_pageup(QPainter &p, int w, int) { draw_page(p, w, false); }

void draw_play(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.4);
    p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
    p.setPen(QPen(INK, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(INK);
    // The corners average x 12.3, close to the ring's centre, although the triangle spans 10 to
    // 16.8. Centring that span instead would make it look shifted to the left.
    p.drawPolygon(QPolygonF({QPointF(10, 7.5), QPointF(16.8, 12), QPointF(10, 16.5)}));
}

void draw_pause(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.4);
    p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
    fill_only(p, INK);
    // The bars span 8.6 to 11.2 and 12.8 to 15.4, equally far from the centre at 12.
    p.drawRoundedRect(QRectF(8.6, 7.5, 2.6, 9), 0.8, 0.8);
    p.drawRoundedRect(QRectF(12.8, 7.5, 2.6, 9), 0.8, 0.8);
}

// Arrowhead at `tip` pointing along `dir` (unit vector).
void arrowhead(QPainter &p, QPointF tip, QPointF dir, double len, double half)
{
    // A quarter turn of the direction, used to spread the two base corners. For tip (20.5, 6),
    // direction (1, 0), length 4.2 and half width 2.8, the base centre is (16.3, 6) and the
    // corners lie at y 8.8 and 3.2. A direction that is not of unit length would change both
    // measures.
    const QPointF n(-dir.y(), dir.x());
    const QPointF back = tip - dir * len;
    p.setPen(QPen(INK, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(INK);
    p.drawPolygon(QPolygonF({tip, back + n * half, back - n * half}));
}

void draw_refresh(QPainter &p, int w, int)
{
    grid(p, w);
    const QPointF c(12, 12);
    const double r = 7.5;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    ink_pen(p, 2.0);
    QPainterPath arc;
    arc.arcMoveTo(box, 60);
    // Runs counter-clockwise from 60 to 330 degrees, which leaves a quarter of the circle open on
    // the right for the arrowhead.
    arc.arcTo(box, 60, 270);
    p.drawPath(arc);
    const double a = (60 + 270) * std::numbers::pi / 180;
    const QPointF end(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
    // The tangent at the arc's end in the drawing direction. The signs allow for y growing
    // downwards: at 330 degrees the end is about (18.5, 15.75) and the direction (0.5, -0.87), up
    // and to the right.
    const QPointF dir(-std::sin(a), -std::cos(a));
    // The tip lies 2.6 units past the arc's end and the head is 4.6 long, so its base reaches back
    // 2 units over the arc and hides the round cap.
    arrowhead(p, end + dir * 2.6, dir, 4.6, 3.0);
}

void draw_repeat(QPainter &p, int w, bool one)
{
    grid(p, w);
    ink_pen(p, 2.0);
    QPainterPath top(QPointF(4.5, 12));
    top.lineTo(4.5, 9.5);
    top.arcTo(QRectF(4.5, 6, 7, 7), 180, -90);
    top.lineTo(17, 6);
    p.drawPath(top);
    arrowhead(p, QPointF(20.5, 6), QPointF(1, 0), 4.2, 2.8);
    // Needed again because arrowhead leaves a filled brush behind, which would fill the open path
    // below.
    ink_pen(p, 2.0);
    // The lower half is the upper one turned by 180 degrees about (12, 12): each point (x, y)
    // becomes (24 - x, 24 - y), so the arrow tip (20.5, 6) turns into (3.5, 18). Keep the two
    // halves in step.
    QPainterPath bottom(QPointF(19.5, 12));
    bottom.lineTo(19.5, 14.5);
    bottom.arcTo(QRectF(12.5, 11, 7, 7), 0, -90);
    bottom.lineTo(7, 18);
    p.drawPath(bottom);
    arrowhead(p, QPointF(3.5, 18), QPointF(-1, 0), 4.2, 2.8);
    if (one) {
        ink_pen(p, 1.6, ACCENT);
        polyline(p, {{10.8, 10.6}, {12.4, 9.4}, {12.4, 14.6}});
    }
}

void draw_repeat_all(QPainter &p, int w, int) { draw_repeat(p, w, false); }
void draw_repeat_one(QPainter &p, int w, int) { draw_repeat(p, w, true); }

void draw_bluetooth(QPainter &p, int w, int)
{
    grid(p, w);
    QLinearGradient g(0, 2, 0, 22);
    g.setColorAt(0, ACCENT);
    g.setColorAt(1, ACCENT_DARK);
    fill_only(p, g);
    p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
    ink_pen(p, 1.6);
    // The whole sign is one stroke that crosses itself, with its spine at x 12 and the points
    // mirrored about y 12. ink_pen has removed the gradient brush, so the loops are not filled.
    polyline(p, {{7.5, 8.5}, {16, 15.5}, {12, 19}, {12, 5}, {16, 8.5}, {7.5, 15.5}});
}

void draw_optical(QPainter &p, int w, int)
{
    grid(p, w);
    QLinearGradient body(0, 4, 0, 20);
    body.setColorAt(0, QColor(0x3A, 0x42, 0x4C));
    body.setColorAt(1, QColor(0x1E, 0x23, 0x29));
    p.setPen(QPen(INK, 0.9));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3, 4, 18, 16), 3, 3);
    QPainterPath port(QPointF(7, 8.5));
    port.lineTo(17, 8.5);
    port.lineTo(17, 14.5);
    port.lineTo(14.2, 17.5);
    port.lineTo(9.8, 17.5);
    port.lineTo(7, 14.5);
    port.closeSubpath();
    p.setPen(QPen(INK_DIM, 0.7));
    p.setBrush(QColor(0x0C, 0x0E, 0x11));
    p.drawPath(port);
    // Fades to full transparency at radius 3.6, the same as the circle painted with it, so the
    // glow shows no edge.
    QRadialGradient glow(QPointF(12, 13), 3.6);
    glow.setColorAt(0, QColor(0xFF, 0x5A, 0x4E, 230));
    glow.setColorAt(1, QColor(0xFF, 0x3A, 0x2E, 0));
    fill_only(p, glow);
    p.drawEllipse(QPointF(12, 13), 3.6, 3.6);
    fill_only(p, QColor(0xFF, 0xC8, 0xC0));
    p.drawEllipse(QPointF(12, 13), 1.0, 1.0);
}

void draw_coaxial(QPainter &p, int w, int)
{
    grid(p, w);
    const QPointF c(12, 12);
    QLinearGradient metal(0, 2, 0, 22);
    metal.setColorAt(0, METAL_LIGHT);
    metal.setColorAt(1, METAL_DARK);
    p.setPen(QPen(INK, 0.6));
    p.setBrush(metal);
    // The connector is built from discs painted from the outside inwards, each hiding the middle
    // of the one before and leaving a ring; the order cannot change. The pin reuses the metal
    // gradient, which spans the whole connector, so it shows only the middle tones.
    p.drawEllipse(c, 10, 10);
    fill_only(p, QColor(0x15, 0x18, 0x1C));
    p.drawEllipse(c, 7.6, 7.6);
    fill_only(p, QColor(0xE8, 0x89, 0x2B));
    p.drawEllipse(c, 6.0, 6.0);
    fill_only(p, QColor(0x10, 0x12, 0x14));
    p.drawEllipse(c, 3.0, 3.0);
    fill_only(p, metal);
    p.drawEllipse(c, 1.7, 1.7);
}

void draw_record_dot(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.6);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    fill_only(p, RED);
    p.drawEllipse(QPointF(12, 12), 5.5, 5.5);
}

// ---- setting ----

void draw_copy(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.8);
    p.drawRoundedRect(QRectF(8.5, 3, 11.5, 14), 2, 2);
    QPainterPath front;
    front.addRoundedRect(QRectF(3.5, 7, 11.5, 14), 2, 2);
    QPainterPath halo;
    // The front sheet grown by 1.3 units on each side. Its pen reaches out 0.9, which leaves a
    // transparent gap of 0.4 between the sheets, and the part of the back sheet behind it is wiped
    // out too.
    halo.addRoundedRect(QRectF(2.2, 5.7, 14.1, 16.6), 3, 3);
    clear_shape(p, halo);
    p.drawPath(front);
}

void draw_paste(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.8);
    p.drawRoundedRect(QRectF(4.5, 4.5, 15, 17), 2, 2);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(8.5, 2.5, 7, 4), 1.2, 1.2);
    clear_shape(p, clip.translated(0, 0));
    fill_only(p, INK);
    p.drawPath(clip);
    // fill_only above has removed the pen, and without a new one the text lines would not appear.
    ink_pen(p, 1.6);
    polyline(p, {{8.5, 11}, {15.5, 11}});
    polyline(p, {{8.5, 14.5}, {15.5, 14.5}});
    polyline(p, {{8.5, 18}, {13, 18}});
}

void draw_group(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.8);
    p.drawEllipse(QPointF(16, 8.5), 2.6, 2.6);
    QPainterPath back(QPointF(12.5, 18));
    back.arcTo(QRectF(11.5, 13, 9, 10), 160, -140);
    p.drawPath(back);
    QPainterPath halo;
    halo.addEllipse(QPointF(9, 8), 4.6, 4.6);
    // Together with the circle around the head, this wipes the part of the back figure that the
    // front one overlaps, including the left end of its shoulders up to x 16.5. It has to happen
    // after the back figure and before the front one.
    halo.addRect(QRectF(1.5, 12.5, 15, 9));
    clear_shape(p, halo);
    p.drawEllipse(QPointF(9, 8), 3.2, 3.2);
    QPainterPath front(QPointF(3, 20));
    front.arcTo(QRectF(3, 13.5, 12, 13), 180, -180);
    p.drawPath(front);
}

void draw_lang(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.7);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawEllipse(QPointF(12, 12), 4, 9);
    polyline(p, {{3, 12}, {21, 12}});
    // At 4.5 units from the equator the globe's outline is 7.8 units from the middle, so ends at
    // 7.4 let the round caps meet the outline without sticking out.
    polyline(p, {{4.6, 7.5}, {19.4, 7.5}});
    polyline(p, {{4.6, 16.5}, {19.4, 16.5}});
}

void draw_mode(QPainter &p, int w, int)
{
    grid(p, w);
    const double xs[3] = {6, 12, 18};
    const double ks[3] = {15, 8, 13};
    for (int i = 0; i < 3; ++i) {
        ink_pen(p, 1.7);
        polyline(p, {{xs[i], 4}, {xs[i], 20}});
        QPainterPath halo;
        halo.addEllipse(QPointF(xs[i], ks[i]), 3.4, 3.4);
        // Cuts the track around the knob: radius 3.4 against 2.3 leaves a clear ring of 1.1 units.
        // The tracks are 6 units apart, so the cut does not touch a neighbour.
        clear_shape(p, halo);
        fill_only(p, i == 1 ? ACCENT : INK);
        p.drawEllipse(QPointF(xs[i], ks[i]), 2.3, 2.3);
    }
}

void draw_ok(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.7);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    ink_pen(p, 2.2);
    polyline(p, {{7.5, 12.5}, {10.8, 15.8}, {16.8, 9}});
}

void draw_gear(QPainter &p, int w, int)
{
    grid(p, w);
    QPolygonF gear;
    auto at = [](double deg, double r) {
        const double a = deg * std::numbers::pi / 180;
        return QPointF(12 + r * std::cos(a), 12 + r * std::sin(a));
    };
    for (int i = 0; i < 8; ++i) {
        const double a = i * 45.0;
        // Each tooth takes four points: its foot at 17 degrees and its top at 9 degrees to either
        // side of its axis. With teeth every 45 degrees, 11 degrees of valley remain between two
        // feet. drawPolygon joins the last point to the first.
        gear << at(a - 17, 7.4) << at(a - 9, 9.8) << at(a + 9, 9.8) << at(a + 17, 7.4);
    }
    ink_pen(p, 1.7);
    p.drawPolygon(gear);
    p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
}

void draw_headphones(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.9);
    QPainterPath band(QPointF(4, 15));
    band.lineTo(4, 12);
    band.arcTo(QRectF(4, 4, 16, 16), 180, -180);
    band.lineTo(20, 15);
    p.drawPath(band);
    // The filled cups start at y 13 and cover the ends of the band, which run down to y 15.
    fill_only(p, INK);
    p.drawRoundedRect(QRectF(2.6, 13, 5, 7.5), 1.6, 1.6);
    p.drawRoundedRect(QRectF(16.4, 13, 5, 7.5), 1.6, 1.6);
}

void draw_network(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.7);
    p.drawRoundedRect(QRectF(9, 3, 6, 5), 1, 1);
    p.drawRoundedRect(QRectF(3, 16, 6, 5), 1, 1);
    p.drawRoundedRect(QRectF(15, 16, 6, 5), 1, 1);
    polyline(p, {{12, 8}, {12, 12}});
    polyline(p, {{6, 16}, {6, 12}, {18, 12}, {18, 16}});
}

// Expects the painter to be on the 24-unit grid already. It ends with a fill and no pen, so a
// caller that strokes afterwards has to set one.
void wifi_arcs(QPainter &p)
{
    ink_pen(p, 2.2);
    const QPointF c(12, 19);
    for (double r : {4.6, 9.0, 13.4}) {
        QPainterPath arc;
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        // Places the start on the arc itself; without it the path would begin with a line from the
        // origin. A sweep of 90 degrees from 45 centres each arc above the dot.
        arc.arcMoveTo(box, 45);
        arc.arcTo(box, 45, 90);
        p.drawPath(arc);
    }
    fill_only(p, INK);
    p.drawEllipse(c, 1.8, 1.8);
}

void draw_wifi_conn(QPainter &p, int w, int)
{
    grid(p, w);
    wifi_arcs(p);
}

void draw_wifi_disconn(QPainter &p, int w, int)
{
    grid(p, w);
    wifi_arcs(p);
    QPainterPath slash(QPointF(4, 4));
    slash.lineTo(20, 20);
    QPainterPathStroker wide;
    // Turns the slash into an area wider than its stroke: 5.4 against 2.2 clears 1.6 units on each
    // side, so the slash stands apart from the arcs.
    wide.setWidth(5.4);
    wide.setCapStyle(Qt::RoundCap);
    clear_shape(p, wide.createStroke(slash));
    ink_pen(p, 2.2);
    p.drawPath(slash);
}

void draw_lock_scene_key(QPainter &p, int w, int)
{
    grid(p, w);
    ink_pen(p, 1.7);
    p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 3, 3);
    polyline(p, {{6.5, 7.5}, {12.5, 7.5}});
    QPainterPath halo;
    // Clears the lower right corner of the key before the padlock goes there. The shackle follows,
    // and then the filled body from y 15.2, which covers the shackle's ends at 15.5.
    halo.addRoundedRect(QRectF(11, 9.5, 12.5, 14), 2.5, 2.5);
    clear_shape(p, halo);
    ink_pen(p, 1.7);
    QPainterPath shackle(QPointF(14.6, 15.5));
    shackle.lineTo(14.6, 13.4);
    shackle.arcTo(QRectF(14.6, 11, 4.8, 4.8), 180, -180);
    shackle.lineTo(19.4, 15.5);
    p.drawPath(shackle);
    fill_only(p, ACCENT);
    p.drawRoundedRect(QRectF(12.8, 15.2, 8.4, 6.6), 1.2, 1.2);
    fill_only(p, QColor(0x0C, 0x24, 0x2A));
    p.drawEllipse(QPointF(17, 18.2), 1.1, 1.1);
}

// ---- program pictures ----

// The brand mark: three fader tracks with their knobs, in a box of `size` at `origin`.
void brand_mark(QPainter &p, QPointF origin, double size, bool on_tile)
{
    // Keeps the move and scale local, since draw_logo and draw_splash go on in pixels with their
    // lettering afterwards.
    p.save();
    p.translate(origin);
    p.scale(size / 24.0, size / 24.0);
    const double xs[3] = {6, 12, 18};
    const double ks[3] = {15, 7.5, 11.5};
    for (int i = 0; i < 3; ++i) {
        // The tracks are more opaque on the window icon's tile than on the logo or the splash.
        p.setPen(QPen(QColor(255, 255, 255, on_tile ? 120 : 90), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(xs[i], 3), QPointF(xs[i], 21));
        p.setPen(Qt::NoPen);
        p.setBrush(i == 1 ? ACCENT : INK);
        p.drawRoundedRect(QRectF(xs[i] - 2.6, ks[i] - 1.5, 5.2, 3), 0.9, 0.9);
    }
    p.restore();
}

void draw_logo(QPainter &p, int, int h)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    brand_mark(p, QPointF(0, 0), h, false);
    QFont f = text_font(19, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(f);
    p.setPen(INK);
    // The mark fills a square as high as the picture, 36 px, so the text begins at 38 and its box
    // ends at 140, the width of the entry. The 6 px taken off the height lift it clear of the
    // accent line.
    p.drawText(QRectF(38, 0, 102, h - 6), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VELLANTO"));
    p.setPen(QPen(ACCENT, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(39, h - 6.5), QPointF(74, h - 6.5));
}

void draw_window_icon(QPainter &p, int w, int)
{
    p.setRenderHint(QPainter::Antialiasing);
    const double s = w / 256.0;
    p.scale(s, s);
    QLinearGradient tile(0, 16, 0, 240);
    tile.setColorAt(0, QColor(0x1E, 0x5F, 0x6C));
    tile.setColorAt(1, QColor(0x0A, 0x26, 0x2E));
    p.setPen(QPen(QColor(0x3D, 0x8A, 0x98), 3));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(16, 16, 224, 224), 48, 48);
    // Placed in the 256-unit space set by the scale above: 40 + 176 leaves 40 on the far side too,
    // so the mark is centred on the tile.
    brand_mark(p, QPointF(40, 40), 176, true);
}

void draw_splash(QPainter &p, int w, int h)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient bg(0, 0, w, h);
    bg.setColorAt(0, QColor(0x12, 0x45, 0x50));
    bg.setColorAt(1, QColor(0x06, 0x1A, 0x20));
    p.fillRect(QRect(0, 0, w, h), bg);
    // A record edge rising from the right, as a quiet decoration.
    p.setBrush(Qt::NoBrush);
    for (int r = 70; r <= 150; r += 8) {
        p.setPen(QPen(QColor(255, 255, 255, 10 + (r % 16 ? 6 : 0)), 1.2));
        // The centre lies 30 px right of the picture and 40 px below it, at (510, 200) for 480 x
        // 160, and the radii run from 110 to 190, so just arcs show in the lower right.
        p.drawEllipse(QPointF(w + 30, h + 40), r + 40, r + 40);
    }
    brand_mark(p, QPointF(28, 32), 96, false);
    QFont big = text_font(46, true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(big);
    p.setPen(INK);
    p.drawText(QRectF(146, 30, w - 150, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vellanto"));
    p.setPen(QPen(ACCENT, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(150, 96), QPointF(236, 96));
    p.setFont(text_font(17, false));
    p.setPen(QColor(0xA9, 0xC3, 0xCB));
    p.drawText(QRectF(150, 104, w - 150, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Digital mixer control  ·  数字调音台控制"));
}

void draw_chsel_arrow(QPainter &p, int w, bool left)
{
    grid(p, w, 16);
    if (left) {
        // Mirrors x to 16 - x and so has to match the 16 units given to grid; the tip moves from
        // 11.5 to 4.5.
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(INK, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(INK);
    p.drawPolygon(QPolygonF({QPointF(5, 3.5), QPointF(11.5, 8), QPointF(5, 12.5)}));
}

void draw_chsel_left(QPainter &p, int w, int) { draw_chsel_arrow(p, w, true); }
void draw_chsel_right(QPainter &p, int w, int) { draw_chsel_arrow(p, w, false); }

// The pan scale: bars that grow from the centre to both ends, light pink to magenta.
void draw_pan(QPainter &p, int w, int h)
{
    p.setRenderHint(QPainter::Antialiasing);
    const int bars = 15;
    const double pitch = double(w) / bars;
    for (int i = 0; i < bars; ++i) {
        const double cx = pitch * (i + 0.5);
        // Runs from 0 at the middle bar to 1 at the outermost ones. For 60 px the pitch is 4 and
        // the centres go from 2 to 58, so the end bars give 28 / 28. The odd number of bars puts
        // one exactly in the centre.
        const double t = std::fabs(cx - w / 2.0) / (w / 2.0 - pitch / 2);
        // At 26 px high the bars grow from 6 px to 24 px, which keeps a margin of 1 px above and
        // below the tallest.
        const double bh = 6 + (h - 8) * t;
        const QColor c = QColor::fromRgbF(float(1.0 - 0.03 * t), float(0.72 - 0.58 * t), float(0.94 + 0.03 * t));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(cx - 1.2, (h - bh) / 2, 2.4, bh), 1.2, 1.2);
    }
}

// The name is the lookup key and, in the command-line tool, also the output path below the target
// directory. The order is that of the contact sheet. A function may serve several sizes, but those
// built on grid take their scale from the width alone, so keep the proportions when changing a
// size.
const picture_t PICTURES[] = {
    {"disk/RES/png_icon_back.png", 48, 48, draw_back_turn},
    {"disk/RES/png_pc_conn.png", 48, 48, draw_pc_conn},
    {"disk/RES/ASSETS/ARROW/img_arrow_down.png", 32, 32, draw_chevron_down},
    {"disk/RES/ASSETS/ARROW/img_arrow_up.png", 32, 32, draw_chevron_up},
    {"disk/RES/COMMON/IMG_BACK.PNG", 48, 48, draw_back_ring},
    {"disk/RES/COMMON/img_fullscreen.png", 32, 32, draw_fullscreen},
    {"disk/RES/COMMON/img_offline.png", 40, 40, draw_offline},
    {"disk/RES/COMMON/img_online.png", 40, 40, draw_online},
    {"disk/RES/COMMON/img_slider_normal.png", 40, 64, draw_knob},
    {"disk/RES/COMMON/img_slider_small.png", 30, 48, draw_knob},
    {"disk/RES/COMMON/IMG_EDIT.PNG", 32, 32, draw_edit},
    {"disk/RES/COMMON/img_switch.png", 48, 28, draw_switch},
    {"disk/RES/COMMON/img_slider_smallest.png", 22, 36, draw_knob},
    {"disk/RES/COMMON/img_phase_negative.png", 40, 28, draw_phase_negative},
    {"disk/RES/COMMON/img_phase_positive.png", 40, 28, draw_phase_positive},
    {"disk/RES/COMMON/img_prev_page.png", 32, 32, draw_double_left},
    {"disk/RES/COMMON/img_close.png", 32, 32, draw_close},
    {"disk/RES/COMMON/img_next_page.png", 32, 32, draw_double_right},
    {"disk/RES/COMMON/img_arrow_right.png", 48, 32, draw_arrow_right},
    {"disk/RES/COMMON/img_arrow_right_disable.png", 48, 32, draw_arrow_right_disabled},
    {"disk/RES/MEDIA/img_disc_body.png", 260, 260, draw_disc_body},
    {"disk/RES/MEDIA/img_disc_mask.png", 260, 260, draw_disc_mask},
    {"disk/RES/MEDIA/img_disc_tonearm.png", 102, 190, draw_tonearm},
    {"disk/RES/MEDIA/img_usb_music.png", 40, 40, draw_usb_music},
    {"disk/RES/MEDIA/img_usb_music_small.png", 24, 24, draw_usb_music},
    {"disk/RES/MEDIA/png_icon_leave_folder.png", 40, 40, draw_leave_folder},
    {"disk/RES/MEDIA/png_icon_next_song.png", 48, 48, draw_next_song},
    {"disk/RES/MEDIA/png_icon_pagedown.png", 40, 40, draw_pagedown},
    {"disk/RES/MEDIA/png_icon_pageup.png", 40, 40, draw_pageup},
    {"disk/RES/MEDIA/png_icon_pause.png", 64, 64, draw_pause},
    {"disk/RES/MEDIA/png_icon_play.png", 64, 64, draw_play},
    {"disk/RES/MEDIA/png_icon_prev_song.png", 48, 48, draw_prev_song},
    {"disk/RES/MEDIA/png_icon_refresh.png", 40, 40, draw_refresh},
    {"disk/RES/MEDIA/png_icon_repeat_all.png", 40, 40, draw_repeat_all},
    {"disk/RES/MEDIA/png_icon_repeat_one.png", 40, 40, draw_repeat_one},
    {"disk/RES/MEDIA/img_bluetooth.png", 160, 160, draw_bluetooth},
    {"disk/RES/MEDIA/img_record_small.png", 24, 24, draw_record_dot},
    {"disk/RES/MEDIA/img_coaxial.png", 160, 160, draw_coaxial},
    {"disk/RES/MEDIA/img_optical.png", 160, 160, draw_optical},
    {"disk/RES/SETTING/png_icon_copy.png", 32, 32, draw_copy},
    {"disk/RES/SETTING/png_icon_group.png", 40, 40, draw_group},
    {"disk/RES/SETTING/png_icon_lang.png", 40, 40, draw_lang},
    {"disk/RES/SETTING/png_icon_mode.png", 40, 40, draw_mode},
    {"disk/RES/SETTING/png_icon_ok.png", 40, 40, draw_ok},
    {"disk/RES/SETTING/png_icon_record.png", 40, 40, draw_record_dot},
    {"disk/RES/SETTING/png_icon_setting.png", 40, 40, draw_gear},
    {"disk/RES/SETTING/png_icon_monitor.png", 40, 40, draw_headphones},
    {"disk/RES/SETTING/png_icon_network.png", 40, 40, draw_network},
    {"disk/RES/SETTING/png_icon_wifi_conn.png", 40, 40, draw_wifi_conn},
    {"disk/RES/SETTING/png_icon_wifi_disconn.png", 40, 40, draw_wifi_disconn},
    {"disk/RES/SETTING/png_icon_lock_scene_key.png", 40, 40, draw_lock_scene_key},
    {"disk/RES/SETTING/png_icon_paste.png", 32, 32, draw_paste},
    {"app/logo.png", 140, 36, draw_logo},
    {"app/window_icon.png", 256, 256, draw_window_icon},
    {"app/splash.png", 480, 160, draw_splash},
    {"app/chsel_left.png", 16, 16, draw_chsel_left},
    {"app/chsel_right.png", 16, 16, draw_chsel_right},
    {"app/pan_scale.png", 60, 26, draw_pan},
};

}  // namespace

const picture_t *pictures_all(int *count)
{
    *count = int(std::size(PICTURES));
    // The table is static, so the pointer stays valid for the life of the program and must not be
    // freed. The count argument is written without a check and cannot be null.
    return PICTURES;
}

const picture_t *pictures_find(const QString &name)
{
    // Compares the full name including case, so the spelling has to match the table, such as
    // IMG_BACK.PNG in capitals. If a name occurred twice, the first entry would win. The result
    // points into the table, and an unknown name gives null.
    for (const picture_t &pic : PICTURES)
        if (name == QLatin1String(pic.name)) return &pic;
    return nullptr;
}

QImage pictures_render(const picture_t &pic)
{
    QImage img(pic.w, pic.h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn. The
    // premultiplied format is the one QPainter blends in efficiently.
    img.fill(Qt::transparent);
    QPainter p(&img);
    pic.draw(p, pic.w, pic.h);
    // Painting has to be finished before the image is converted. The result carries plain, not
    // premultiplied, alpha.
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

void pictures_set_text_family(const QString &family)
{
    // Takes effect the next time text_font runs; images rendered earlier do not change. An empty
    // name returns to the default font.
    text_family = family;
}
