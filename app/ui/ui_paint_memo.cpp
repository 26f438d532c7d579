// Painting a widget from what the same painting over the same pixels gave the last time.
#include "app/ui/ui_paint_memo.h"

#include <QPaintDevice>
#include <QPainter>

#include <cstring>
#include <optional>

#include "app/ui/ui_box_paint.h"

namespace {

// A widget's own word on where its painting goes now: the painter it shares with others when
// it is rendered through one, else the device it is redirected to while it is painted into the
// window's backing store (with its offset there). Both are protected in QWidget and reached as
// a derived class may reach them.
struct ui_widget_device_t : public QWidget {
    static QPaintDevice *redirect(const QWidget *w, QPoint *offset)
    {
        return (w->*&ui_widget_device_t::redirected)(offset);
    }
    static QPainter *shared(const QWidget *w) { return (w->*&ui_widget_device_t::sharedPainter)(); }
};

// The 32-bit image the widget is redirected to and where the widget's origin lies on it, as
// the painter it opens would find them, found without opening one (which costs more than the
// copy of a small widget's pixels); null when it paints through a shared painter or into
// anything else.
QImage *ui_redirect_image(const QWidget *w, QPoint *origin)
{
    if (ui_widget_device_t::shared(w))
        return nullptr;
    QPoint offset;
    QPaintDevice *dev = ui_widget_device_t::redirect(w, &offset);
    if (!dev || dev->devType() != QInternal::Image)
        return nullptr;
    auto *img = static_cast<QImage *>(dev);
    if ((img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32_Premultiplied) ||
        img->devicePixelRatio() != 1.0)
        return nullptr;
    *origin = -offset;
    return img;
}

// Puts the pixels (of the size of area, in dev's format, area's top left at on_dev's) into dev
// within painted (in area's coordinates), where the painter open on dev writes too: the image
// is not detached.
void ui_put_pixels(const QImage &dev, const QRect &on_dev, const QRect &area, const QRegion &painted,
                   const QImage &pixels)
{
    const QPoint shift = on_dev.topLeft() - area.topLeft();
    for (const QRect &r : painted) {
        const size_t row = size_t(r.width()) * 4;
        const int from_x = r.left() - area.left();
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(const_cast<uchar *>(dev.constScanLine(y + shift.y())) + size_t(r.left() + shift.x()) * 4,
                        pixels.constScanLine(y - area.top()) + size_t(from_x) * 4, row);
    }
}

} // namespace

bool ui_paint_shot_copy(ui_paint_shot_t &shot, QWidget *widget, const QRegion &region, bool same,
                        ui_paint_target_t *target)
{
    *target = {};
    // What is painted of the widget (a widget that reaches out of its parent is painted in part,
    // one at the edge of a parent that clips its rounded corners without them): the copy stays
    // inside it, and is taken only where the same was painted last time.
    const QRect area = region.boundingRect().intersected(widget->rect());
    if (area.isEmpty())
        return false;
    const QRegion painted = region.intersected(area);
    // Painted into the backing store: found and copied straight; rendered through a shared
    // painter: found and copied with a painter of its own.
    QPoint origin;
    std::optional<QPainter> p;
    const QImage *dev = ui_redirect_image(widget, &origin);
    if (!dev && ui_widget_device_t::shared(widget)) {
        p.emplace(widget);
        dev = ui_painter_image(&*p, &origin);
    }
    const QRect on_dev = area.translated(origin);
    if (!dev || !dev->rect().contains(on_dev))
        return false;
    if (same && shot.valid && shot.on_dev == on_dev && shot.area == area && shot.painted == painted &&
        ui_same_pixels(*dev, on_dev, shot.under)) {
        if (p) {
            p->setClipRegion(painted, Qt::IntersectClip);
            p->setCompositionMode(QPainter::CompositionMode_Source);
            p->drawImage(area.topLeft(), shot.over);
        } else {
            ui_put_pixels(*dev, on_dev, area, painted, shot.over);
        }
        return true;
    }
    shot.valid = false;
    ui_copy_pixels(*dev, on_dev, &shot.under);
    *target = {dev, on_dev, area, painted};
    return false;
}

bool ui_paint_shot_take(ui_paint_shot_t &shot, const ui_paint_target_t &target)
{
    if (!target.dev)
        return false;
    ui_copy_pixels(*target.dev, target.on_dev, &shot.over);
    shot.on_dev = target.on_dev;
    shot.area = target.area;
    shot.painted = target.painted;
    shot.valid = true;
    return true;
}
