// Painting a styled box from its pictures.
#include "app/ui/ui_box_paint.h"

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The picture of a box is drawn where the box stands in its window, into this scratch image
// (grown as needed, kept for the next one): a gradient's rows take their colours from where
// they lie on the device, so drawing it elsewhere could change a row by a step.
QImage &ui_box_scratch(QSize need)
{
    static QImage scratch;
    if (scratch.width() < need.width() || scratch.height() < need.height())
        scratch = QImage(need.expandedTo(scratch.size()), QImage::Format_ARGB32_Premultiplied);
    return scratch;
}

// Draws the part rect of img, img standing with its top-left corner at img_at, into the region
// being painted (a paint event's region). A region of several rectangles (a widget with a mask,
// or one that opaque children leave holes in) is drawn rectangle by rectangle under a clip of
// each, so that every copy is a plain blit: a region clip would turn it into a fill spread over
// the painter's threads, whose start costs more than the copy. The clip is off afterwards.
void ui_blit_in(QPainter *p, const QRegion &region, const QRect &rect, const QImage &img, QPoint img_at)
{
    if (region.rectCount() <= 1) {
        const QRect r = rect.intersected(region.boundingRect());
        if (!r.isEmpty())
            p->drawImage(r.topLeft(), img, r.translated(-img_at));
        return;
    }
    for (const QRect &c : region) {
        const QRect r = rect.intersected(c);
        if (r.isEmpty())
            continue;
        p->setClipRect(r);
        p->drawImage(r.topLeft(), img, r.translated(-img_at));
    }
    p->setClipping(false);
}

// Every pixel of img (premultiplied ARGB) inside region is opaque.
bool ui_image_covers(const QImage &img, const QRegion &region)
{
    for (const QRect &r : region) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                if (qAlpha(row[x]) != 255)
                    return false;
        }
    }
    return true;
}

} // namespace

// Draws the outline of shape with rounded corners of radius: the background (colour or
// vertical gradient across box) and the border over it, in the widget's coordinates. shape is
// the box itself, or a smaller box that shares one corner with it: inside that corner's square
// the two draw the very same pixels.
void ui_box_draw(QPainter *p, const QRectF &shape, const QRectF &box, qreal radius, int16_t border_w,
                 const ui_look_t &look, bool border)
{
    p->setRenderHint(QPainter::Antialiasing);
    if (look.bg_opa > 0) {
        QPainterPath path;
        path.addRoundedRect(shape, radius, radius);
        if (look.grad) {
            QLinearGradient grad(box.topLeft(), box.bottomLeft());
            grad.setColorAt(0, ui_color(look.bg_color, look.bg_opa));
            grad.setColorAt(1, ui_color(look.grad_color, look.bg_opa));
            p->fillPath(path, grad);
        } else {
            p->fillPath(path, ui_color(look.bg_color, look.bg_opa));
        }
    }
    if (border) {
        const qreal half = border_w / 2.0;
        const QRectF inner = shape.adjusted(half, half, -half, -half);
        const qreal r = std::max<qreal>(radius - half, 0);
        p->setPen(QPen(ui_color(look.border_color, look.border_opa), border_w));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(inner, r, r);
    }
}

// The image a painter draws into, when it draws straight into one (the window's backing store,
// an image) in a 32-bit format, and where the painter's origin lies on it.
const QImage *ui_painter_image(QPainter *p, QPoint *origin)
{
    QPaintEngine *engine = p->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    QPaintDevice *dev = engine->paintDevice();
    if (!dev || dev->devType() != QInternal::Image)
        return nullptr;
    const auto *img = static_cast<const QImage *>(dev);
    if (img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    const QTransform t = p->deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()))
        return nullptr;
    *origin = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    return img;
}

// How many pixels of rect a region holds.
int64_t ui_region_pixels_in(const QRegion &region, const QRect &rect)
{
    int64_t n = 0;
    for (const QRect &r : region) {
        const QRect in = r.intersected(rect);
        n += int64_t(in.width()) * in.height();
    }
    return n;
}

// Copies the pixels of src's rect into dst (made that size and format when it is not).
void ui_copy_pixels(const QImage &src, const QRect &rect, QImage *dst)
{
    if (dst->size() != rect.size() || dst->format() != src.format())
        *dst = QImage(rect.size(), src.format());
    const size_t row = size_t(rect.width()) * 4;
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(dst->scanLine(y), src.constScanLine(rect.top() + y) + size_t(rect.left()) * 4, row);
}

bool ui_same_pixels(const QImage &src, const QRect &rect, const QImage &img)
{
    if (img.size() != rect.size() || img.format() != src.format())
        return false;
    const size_t row = size_t(rect.width()) * 4;
    for (int y = 0; y < rect.height(); ++y)
        if (std::memcmp(img.constScanLine(y), src.constScanLine(rect.top() + y) + size_t(rect.left()) * 4, row) != 0)
            return false;
    return true;
}

// mask: what the widget shows of itself (all of it, or what its rounded corners leave).
void ui_box_pics_t::render(bool border, const QRegion &mask)
{
    const QRectF box(QPointF(0, 0), QSizeF(size));
    const bool opaque = look.bg_opa == UI_OPA_COVER;
    border_direct = border && !opaque;
    corners.clear();
    cover.clear();
    pic = QImage();
    if (look.bg_opa == 0)
        return;
    QRegion squares;
    if (opaque && radius > 0) {
        const int w = size.width();
        const int h = size.height();
        const int c = std::min(static_cast<int>(std::ceil(radius)) + 1, std::min(w, h));
        const int sw = std::min(2 * c, w);
        const int sh = std::min(2 * c, h);
        for (const bool right : {false, true}) {
            for (const bool bottom : {false, true}) {
                const QRect square(right ? w - c : 0, bottom ? h - c : 0, c, c);
                const QRegion area = QRegion(square) - squares;
                squares += square;
                if (!area.isEmpty())
                    corners.push_back({area, QRectF(right ? w - sw : 0, bottom ? h - sh : 0, sw, sh),
                                       ui_region_pixels_in(mask, area.boundingRect()), {}, {}});
            }
        }
    }
    const QRect at(origin, size);
    QImage &scratch = ui_box_scratch(QSize(at.right() + 1, at.bottom() + 1));
    QPainter p(&scratch);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(at, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setClipRect(at);
    p.translate(origin);
    ui_box_draw(&p, box, box, radius, border_w, look, border && opaque);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    for (const QRect &r : squares)
        p.fillRect(r, Qt::transparent);
    p.end();
    pic = scratch.copy(at);
    if (opaque) {
        const QRegion rest = QRegion(QRect(QPoint(0, 0), size)) - squares;
        if (!rest.isEmpty() && ui_image_covers(pic, rest)) {
            cover.assign(rest.begin(), rest.end());
            pic = pic.convertToFormat(QImage::Format_RGB32);
        }
    }
}

// Draws pic into the region being painted.
void ui_box_pics_t::draw(QPainter *p, const QRegion &region) const
{
    if (cover.empty()) {
        ui_blit_in(p, region, pic.rect(), pic, QPoint(0, 0));
        return;
    }
    for (const QRect &c : cover)
        ui_blit_in(p, region, c, pic, QPoint(0, 0));
}

int64_t ui_box_pics_t::bytes() const
{
    int64_t n = pic.sizeInBytes();
    for (const ui_box_corner_t &c : corners)
        n += c.under.sizeInBytes() + c.over.sizeInBytes();
    return n;
}
