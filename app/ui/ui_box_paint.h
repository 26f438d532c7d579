// Painting a styled box: its background, gradient and border drawn once into a picture per look
// and size, its rounded corners drawn at each paint or copied over an unchanged backdrop.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstdint>
#include <vector>

#include "app/ui/ui_util.h"

// Draws the outline of shape with rounded corners of radius: the background (colour or
// vertical gradient across box) and the border over it, in the widget's coordinates. shape is
// the box itself, or a smaller box that shares one corner with it: inside that corner's square
// the two draw the very same pixels.
void ui_box_draw(QPainter *p, const QRectF &shape, const QRectF &box, qreal radius, int16_t border_w,
                 const ui_look_t &look, bool border);

// The image a painter draws into, when it draws straight into one (the window's backing store,
// an image) in a 32-bit format, and where the painter's origin lies on it.
const QImage *ui_painter_image(QPainter *p, QPoint *origin);

// How many pixels of rect a region holds.
int64_t ui_region_pixels_in(const QRegion &region, const QRect &rect);

// Copies the pixels of src's rect into dst (made that size and format when it is not).
void ui_copy_pixels(const QImage &src, const QRect &rect, QImage *dst);

// The pixels of src's rect equal img.
bool ui_same_pixels(const QImage &src, const QRect &rect, const QImage &img);

// A corner of a box drawn at each paint: its square (less what an earlier corner's square
// holds, where the corners of a small box meet), the small box with the same corner that is
// drawn there, and the last backdrop it was drawn over with what that gave. Blending goes pixel
// by pixel, so over the same backdrop the same pixels result: they are copied again instead of
// drawn again.
struct ui_box_corner_t {
    QRegion area;
    QRectF shape;
    int64_t visible = 0; // pixels of the square the widget shows (its mask may hide some)
    QImage under;        // the device's pixels under the square before the corner was drawn
    QImage over;         // the same pixels after

    template <typename DRAW> void paint(QPainter *p, const QRegion &region, DRAW draw)
    {
        const QRect square = area.boundingRect();
        const int64_t painted = ui_region_pixels_in(region, square);
        if (painted == 0)
            return;
        QPoint origin;
        const QImage *dev = area.rectCount() == 1 && painted == visible ? ui_painter_image(p, &origin) : nullptr;
        const QRect on_dev = square.translated(origin);
        if (dev && dev->rect().contains(on_dev) && ui_same_pixels(*dev, on_dev, under)) {
            // The copy covers the square alone, whatever an earlier corner clipped to.
            p->setClipping(false);
            p->setCompositionMode(QPainter::CompositionMode_Source);
            p->drawImage(square.topLeft(), over);
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            return;
        }
        p->setClipRegion(area);
        if (!dev || !dev->rect().contains(on_dev)) {
            draw();
            return;
        }
        ui_copy_pixels(*dev, on_dev, &under);
        draw();
        ui_copy_pixels(*dev, on_dev, &over);
    }
};

// The painted box of one look at one size, drawn once into a picture that every paint copies.
// Only what the picture can hold exactly is in it: over an opaque background the border blends
// with that background alone, so background and border are one picture, except for the four
// corner squares, where the rounded edge blends with what lies behind the box; those are drawn
// at each paint. A translucent background is a picture of its own, and its border (which may
// touch a pixel twice, blending twice with what lies behind) is drawn at each paint.
struct ui_box_pics_t {
    QSize size;
    QPoint origin;              // where a gradient box lies on its device; (0, 0) for others
    ui_look_t look{};
    qreal radius = -1;
    int16_t border_w = 0;
    uint8_t clipped = 0;        // the widget's rounded corners clip it
    QImage pic;                 // null without a background
    std::vector<ui_box_corner_t> corners; // drawn at each paint, left clear in pic
    bool border_direct = false; // the border is drawn at each paint
    // A box that covers all of pic but its corner squares: the rectangles that cover, which a
    // paint copies as they are (pic is then opaque); empty: pic is blended over what lies behind.
    std::vector<QRect> cover;

    bool matches(QSize s, QPoint o, const ui_look_t &l, qreal r, int16_t bw, uint8_t clip) const
    {
        return size == s && origin == o && look == l && radius == r && border_w == bw && clipped == clip;
    }

    // mask: what the widget shows of itself (all of it, or what its rounded corners leave).
    void render(bool border, const QRegion &mask);

    // Draws pic into the region being painted.
    void draw(QPainter *p, const QRegion &region) const;

    // The bytes of pixels kept: the picture and its corners' backdrops.
    int64_t bytes() const;
};
