// Painting a widget from what the same painting over the same pixels gave the last time.
#include "app/ui/ui_paint_memo.h"

#include <QPainter>

#include "app/ui/ui_box_paint.h"

bool ui_paint_shot_copy(ui_paint_shot_t &shot, QWidget *widget, const QRegion &region, bool same,
                        ui_paint_target_t *target)
{
    *target = {};
    // What is painted of the widget must be one rectangle (a widget that reaches out of its
    // parent is painted in part).
    const QRect area = region.boundingRect().intersected(widget->rect());
    if (area.isEmpty() || ui_region_pixels_in(region, area) != int64_t(area.width()) * area.height())
        return false;
    QPainter p(widget);
    QPoint origin;
    const QImage *dev = ui_painter_image(&p, &origin);
    const QRect on_dev = area.translated(origin);
    if (!dev || !dev->rect().contains(on_dev))
        return false;
    if (same && shot.valid && shot.on_dev == on_dev && shot.area == area && ui_same_pixels(*dev, on_dev, shot.under)) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(area.topLeft(), shot.over);
        return true;
    }
    shot.valid = false;
    ui_copy_pixels(*dev, on_dev, &shot.under);
    *target = {dev, on_dev, area};
    return false;
}

bool ui_paint_shot_take(ui_paint_shot_t &shot, const ui_paint_target_t &target)
{
    if (!target.dev)
        return false;
    ui_copy_pixels(*target.dev, target.on_dev, &shot.over);
    shot.on_dev = target.on_dev;
    shot.area = target.area;
    shot.valid = true;
    return true;
}
