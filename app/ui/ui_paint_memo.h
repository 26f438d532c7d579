// Painting a widget from what the same painting gave the last time. Drawing blends pixel by
// pixel with what lies under the widget, so the same drawing over the same pixels gives the
// same pixels: a widget that would draw just what it drew last time, over the very pixels it
// drew it over, copies the pixels it kept then instead of drawing again (no text laid out and
// shaped, no rounded shape filled or stroked), within what is painted of it now, which must be
// what was painted then. A widget keeps its pixels only where it is painted straight into a
// 32-bit image (the window's backing store, an image the window is rendered into); anywhere
// else it is drawn as ever.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <utility>

// What a widget's drawing gave, and what it was drawn over.
struct ui_paint_shot_t {
    QImage under;       // the device's pixels under the widget before it was drawn
    QImage over;        // the same pixels after
    QRect area;         // the bounds of what was painted (all of the widget unless it reaches out of its parent)
    QRegion painted;    // what was painted (without the corners a parent clips off)
    QRect on_dev;       // where area lay on the device
    bool valid = false;
};

// Where a widget is being painted: the image its painter draws into, what is painted of the
// widget, its bounds and where they lie on the image; no image when the widget is not painted
// straight into a 32-bit image.
struct ui_paint_target_t {
    const QImage *dev = nullptr;
    QRect on_dev;
    QRect area;
    QRegion painted;
};

// Starts painting widget over region (its paint event's). When same (the widget would draw what
// it drew for the shot) and the pixels under the widget are the shot's, copies the shot's
// result and returns true: the paint is done. Otherwise returns false with where the widget is
// painted (the pixels under it kept in shot), and the caller draws and then calls
// ui_paint_shot_take.
bool ui_paint_shot_copy(ui_paint_shot_t &shot, QWidget *widget, const QRegion &region, bool same,
                        ui_paint_target_t *target);

// Keeps what the widget drew at target as the shot's result; false (and no shot) when target
// has no image.
bool ui_paint_shot_take(ui_paint_shot_t &shot, const ui_paint_target_t &target);

// A widget's shot with what its drawing depended on: KEY holds all of it (the text, font,
// colours, size, value ... whatever the drawing reads), compared with ==.
template <typename KEY> class ui_paint_memo_t {
public:
    // Paints widget over region: copies the last result when key equals the last one drawn and
    // the pixels under the widget are the same, else calls draw(), which paints the widget with
    // a painter of its own.
    template <typename DRAW> void paint(QWidget *widget, const QRegion &region, const KEY &key, DRAW &&draw)
    {
        ui_paint_target_t target;
        if (ui_paint_shot_copy(shot, widget, region, shot.valid && last == key, &target))
            return;
        std::forward<DRAW>(draw)();
        if (ui_paint_shot_take(shot, target))
            last = key;
    }

    // Forgets the last result (the next paint draws).
    void clear() { shot = {}; }

private:
    ui_paint_shot_t shot;
    KEY last{};
};
