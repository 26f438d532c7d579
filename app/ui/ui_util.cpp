// Style and layout shortcuts, geometry and drawing helpers shared by every page and widget.
#include "app/ui/ui_util.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLayout>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/ui/palette.h"

namespace {

constexpr const char *UI_STYLE_PROPERTY = "ui_style_holder";
constexpr int16_t UI_COORD_MAX = 2000;

// Light theme colours (RGB565) of the card style.
constexpr uint16_t UI_THEME_DARK_CARD = 0x2946;
constexpr uint16_t UI_THEME_DARK_BORDER = 0x2986;

bool ui_is_pct(int16_t v)
{
    return v >= 0 && (v & UI_COORD_SPEC) && (v & ~UI_COORD_SPEC) <= UI_COORD_MAX;
}

int32_t ui_pct_value(int16_t v)
{
    const int32_t raw = v & ~UI_COORD_SPEC;
    return raw > 1000 ? 1000 - raw : raw;
}

// The length a size value stands for: pixels, a share of the parent's content length, or the hint.
int32_t ui_size_len(int16_t size, int32_t parent_len, int32_t hint_len)
{
    if (size == UI_SIZE_UNSET || size == UI_SIZE_CONTENT || size < 0)
        return std::max(hint_len, 0);
    if (ui_is_pct(size))
        return parent_len * ui_pct_value(size) / 100;
    return size;
}

ui_style_t ui_style_blank()
{
    ui_style_t s{};
    s.w = UI_SIZE_UNSET;
    s.h = UI_SIZE_UNSET;
    return s;
}

// Flex layout of a widget's children, placed the way the screen's flex rules place them.
class ui_flex_layout_t : public QLayout {
public:
    explicit ui_flex_layout_t(QWidget *parent) : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSizeConstraint(QLayout::SetNoConstraint);
    }
    ~ui_flex_layout_t() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    uint8_t flow = UI_FLEX_FLOW_ROW;
    uint8_t main_place = UI_FLEX_ALIGN_START;
    uint8_t cross_place = UI_FLEX_ALIGN_START;
    uint8_t track_place = UI_FLEX_ALIGN_START;

    void addItem(QLayoutItem *item) override { items.push_back(item); }
    int count() const override { return static_cast<int>(items.size()); }
    QLayoutItem *itemAt(int index) const override
    {
        return index >= 0 && index < count() ? items[static_cast<size_t>(index)] : nullptr;
    }
    QLayoutItem *takeAt(int index) override
    {
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem *item = items[static_cast<size_t>(index)];
        items.erase(items.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    QSize minimumSize() const override { return {0, 0}; }
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    bool holds(const QWidget *w) const
    {
        return std::any_of(items.begin(), items.end(), [w](QLayoutItem *i) { return i->widget() == w; });
    }

private:
    struct place_t {
        QLayoutItem *item;
        int32_t main;
        int32_t cross;
        uint8_t grow;
    };

    std::vector<QLayoutItem *> items;

    bool column() const { return (flow & UI_FLEX_FLOW_COLUMN) != 0; }
    int32_t gap() const
    {
        const ui_style_t *s = ui_style_find(parentWidget());
        return s && s->gap > 0 ? s->gap : 0;
    }
    std::vector<place_t> measure(int32_t avail_main, int32_t avail_cross) const;
};

// Start position and extra gap of n items of total length content in max (the screen's rules).
void ui_flex_place(uint8_t place, int32_t max, int32_t content, int32_t n, int32_t *start, int32_t *extra)
{
    *start = 0;
    *extra = 0;
    if (n <= 1 && place >= UI_FLEX_ALIGN_SPACE_EVENLY)
        place = UI_FLEX_ALIGN_CENTER;
    const int32_t free_len = max - content;
    switch (place) {
    case UI_FLEX_ALIGN_CENTER:
        *start = free_len / 2;
        break;
    case UI_FLEX_ALIGN_END:
        *start = free_len;
        break;
    case UI_FLEX_ALIGN_SPACE_BETWEEN:
        *extra = free_len / (n - 1);
        break;
    case UI_FLEX_ALIGN_SPACE_AROUND:
        *extra = free_len / n;
        *start = *extra / 2;
        break;
    case UI_FLEX_ALIGN_SPACE_EVENLY:
        *extra = free_len / (n + 1);
        *start = *extra;
        break;
    default:
        break;
    }
}

std::vector<ui_flex_layout_t::place_t> ui_flex_layout_t::measure(int32_t avail_main, int32_t avail_cross) const
{
    std::vector<place_t> out;
    const QWidget *parent = parentWidget();
    const QRect content = parent ? parent->contentsRect() : QRect();
    const int32_t parent_w = avail_main >= 0 ? (column() ? avail_cross : avail_main) : content.width();
    const int32_t parent_h = avail_main >= 0 ? (column() ? avail_main : avail_cross) : content.height();
    for (QLayoutItem *item : items) {
        QWidget *w = item->widget();
        if (!w || w->isHidden())
            continue;
        const ui_style_t *s = ui_style_find(w);
        if (s && s->floating)
            continue;
        const QSize hint = w->sizeHint().isValid() ? w->sizeHint() : w->size();
        int32_t width = ui_size_len(s ? s->w : UI_SIZE_UNSET, parent_w, hint.width());
        int32_t height = ui_size_len(s ? s->h : UI_SIZE_UNSET, parent_h, hint.height());
        if (s && s->min_h > height)
            height = s->min_h;
        const uint8_t grow = s ? s->grow : 0;
        out.push_back({item, column() ? height : width, column() ? width : height, grow});
    }
    if (flow & UI_FLEX_FLOW_REVERSE)
        std::reverse(out.begin(), out.end());
    return out;
}

QSize ui_flex_layout_t::sizeHint() const
{
    const std::vector<place_t> placed = measure(-1, -1);
    int32_t main = 0;
    int32_t cross = 0;
    for (const place_t &p : placed) {
        main += p.main;
        cross = std::max(cross, p.cross);
    }
    if (!placed.empty())
        main += gap() * static_cast<int32_t>(placed.size() - 1);
    return column() ? QSize(cross, main) : QSize(main, cross);
}

void ui_flex_layout_t::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const int32_t avail_main = column() ? rect.height() : rect.width();
    const int32_t avail_cross = column() ? rect.width() : rect.height();
    std::vector<place_t> placed = measure(avail_main, avail_cross);
    const int32_t g = gap();
    const bool wrap = (flow & UI_FLEX_FLOW_WRAP) != 0;

    // Split into tracks.
    std::vector<std::pair<size_t, size_t>> tracks;
    size_t first = 0;
    int32_t used = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        const int32_t len = placed[i].grow ? 0 : placed[i].main;
        if (wrap && i > first && used + g + len > avail_main) {
            tracks.push_back({first, i});
            first = i;
            used = len;
        } else {
            used += (i > first ? g : 0) + len;
        }
    }
    if (first < placed.size())
        tracks.push_back({first, placed.size()});

    std::vector<int32_t> track_cross(tracks.size(), 0);
    int32_t total_cross = 0;
    for (size_t t = 0; t < tracks.size(); ++t) {
        for (size_t i = tracks[t].first; i < tracks[t].second; ++i)
            track_cross[t] = std::max(track_cross[t], placed[i].cross);
        total_cross += track_cross[t];
    }
    if (!wrap && tracks.size() == 1)
        track_cross[0] = total_cross = avail_cross;
    if (!tracks.empty())
        total_cross += g * static_cast<int32_t>(tracks.size() - 1);

    int32_t cross_pos = 0;
    int32_t track_extra = 0;
    ui_flex_place(track_place, avail_cross, total_cross, static_cast<int32_t>(tracks.size()), &cross_pos,
                  &track_extra);
    for (size_t t = 0; t < tracks.size(); ++t) {
        const size_t b = tracks[t].first;
        const size_t e = tracks[t].second;
        const int32_t n = static_cast<int32_t>(e - b);
        int32_t fixed = g * (n - 1);
        int32_t grow_sum = 0;
        for (size_t i = b; i < e; ++i) {
            if (placed[i].grow)
                grow_sum += placed[i].grow;
            else
                fixed += placed[i].main;
        }
        if (grow_sum > 0) {
            int32_t rest = std::max(avail_main - fixed, 0);
            for (size_t i = b; i < e; ++i) {
                if (!placed[i].grow)
                    continue;
                const int32_t share = rest * placed[i].grow / grow_sum;
                placed[i].main = share;
                rest -= share;
                grow_sum -= placed[i].grow;
                fixed += share;
            }
        }
        int32_t main_pos = 0;
        int32_t extra = 0;
        ui_flex_place(main_place, avail_main, fixed, n, &main_pos, &extra);
        for (size_t i = b; i < e; ++i) {
            int32_t cross_off = 0;
            if (cross_place == UI_FLEX_ALIGN_END)
                cross_off = track_cross[t] - placed[i].cross;
            else if (cross_place == UI_FLEX_ALIGN_CENTER)
                cross_off = (track_cross[t] - placed[i].cross) / 2;
            const QPoint origin = rect.topLeft();
            const QRect r = column()
                                ? QRect(origin.x() + cross_pos + cross_off, origin.y() + main_pos, placed[i].cross,
                                        placed[i].main)
                                : QRect(origin.x() + main_pos, origin.y() + cross_pos + cross_off, placed[i].main,
                                        placed[i].cross);
            placed[i].item->widget()->setGeometry(r);
            main_pos += placed[i].main + g + extra;
        }
        cross_pos += track_cross[t] + g + track_extra;
    }
}

// The widget is placed by its parent's flex layout.
bool ui_in_flex(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    if (!parent)
        return false;
    auto *flex = dynamic_cast<ui_flex_layout_t *>(parent->layout());
    const ui_style_t *s = ui_style_find(w);
    return flex && flex->holds(w) && !(s && s->floating);
}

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
    void render(bool border, const QRegion &mask)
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
    void draw(QPainter *p, const QRegion &region) const
    {
        if (cover.empty()) {
            ui_blit_in(p, region, pic.rect(), pic, QPoint(0, 0));
            return;
        }
        for (const QRect &c : cover)
            ui_blit_in(p, region, c, pic, QPoint(0, 0));
    }
};

// Applies a widget's style: paints its box, keeps its children's relative sizes and adds new
// children to its flex layout.
class ui_style_holder_t : public QObject {
public:
    ui_style_holder_t(QWidget *w, const ui_style_t &s) : QObject(w), style(s), owner(w)
    {
        w->installEventFilter(this);
    }

    ui_style_t style;

    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (obj != owner)
            return false;
        switch (event->type()) {
        case QEvent::Paint:
            paint(static_cast<QPaintEvent *>(event)->region());
            break;
        case QEvent::Resize:
            apply_mask();
            resize_children();
            break;
        case QEvent::ChildAdded:
            adopt(static_cast<QChildEvent *>(event)->child());
            break;
        case QEvent::Polish:
        case QEvent::ParentChange:
        case QEvent::StyleChange:
            // A QFrame resets its contents margins to its frame width on these events when its
            // contents rectangle is empty at that moment: let it handle the event, then put
            // the padding back.
            if (style.pad_set && qobject_cast<QFrame *>(owner)) {
                static_cast<QObject *>(owner)->event(event);
                apply_pad();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

    void apply_pad()
    {
        if (!style.pad_set)
            return;
        const QMargins pad(style.pad_left, style.pad_top, style.pad_right, style.pad_bottom);
        if (owner->contentsMargins() != pad)
            owner->setContentsMargins(pad);
    }

    void apply_mask()
    {
        if (!style.clip_corner || style.radius <= 0) {
            if (!owner->mask().isEmpty())
                owner->clearMask();
            return;
        }
        owner->setMask(ui_corner_region(owner->size(), style.radius));
    }

    // Children sized in percent of this widget follow its size (not those of its flex layout).
    void resize_children()
    {
        for (QObject *child : owner->children()) {
            auto *w = qobject_cast<QWidget *>(child);
            if (!w || w->isWindow() || ui_in_flex(w))
                continue;
            const ui_style_t *s = ui_style_find(w);
            if (s && (ui_is_pct(s->w) || ui_is_pct(s->h)))
                ui_style_refresh(w);
        }
    }

private:
    QWidget *owner;

    // The pictures of the main look ([0]) and of the active look ([1]).
    std::array<ui_box_pics_t, 2> pics;

    bool active() const
    {
        if (auto *b = qobject_cast<const QAbstractButton *>(owner))
            return b->isDown() || b->isChecked();
        return style.checked != 0;
    }

    void paint(const QRegion &region)
    {
        const bool is_active = active();
        ui_look_t look = style.main;
        if (is_active) {
            const ui_look_t &a = style.active;
            if (style.active_set & UI_LOOK_BG_COLOR)
                look.bg_color = a.bg_color;
            if (style.active_set & UI_LOOK_BG_OPA)
                look.bg_opa = a.bg_opa;
            if (style.active_set & UI_LOOK_GRAD) {
                look.grad = a.grad;
                look.grad_color = a.grad_color;
            }
            if (style.active_set & UI_LOOK_BORDER_COLOR)
                look.border_color = a.border_color;
            if (style.active_set & UI_LOOK_BORDER_OPA)
                look.border_opa = a.border_opa;
        }
        const bool border = style.border_w > 0 && look.border_opa > 0;
        if (look.bg_opa == 0 && !border)
            return;
        QPainter p(owner);
        const QSize size = owner->size();
        const qreal radius = std::min<qreal>(style.radius, std::min(size.width(), size.height()) / 2.0);
        // A plain rectangle of one colour is filled as it is.
        if (!border && !look.grad && radius <= 0) {
            p.fillRect(owner->rect(), ui_color(look.bg_color, look.bg_opa));
            return;
        }
        ui_box_pics_t &pic = pics[is_active ? 1 : 0];
        QPoint origin;
        if (look.grad) {
            // Where the box lies on the device: a window drawn into a picture of its own (under a
            // drop shadow, or rendered at an offset) does not hold the box where the window does.
            const QTransform t = p.deviceTransform();
            const bool shifted = t.type() <= QTransform::TxTranslate && t.dx() == std::trunc(t.dx()) &&
                                 t.dy() == std::trunc(t.dy());
            const QPoint at = shifted ? QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()))
                                      : owner->mapTo(owner->window(), QPoint(0, 0));
            origin = QPoint(std::max(at.x(), 0), std::max(at.y(), 0));
        }
        if (!pic.matches(size, origin, look, radius, style.border_w, style.clip_corner)) {
            pic = {size, origin, look, radius, style.border_w, style.clip_corner, {}, {}, false, {}};
            pic.render(border, style.clip_corner && style.radius > 0 ? ui_corner_region(size, style.radius)
                                                                      : QRegion(owner->rect()));
        }
        if (!pic.pic.isNull())
            pic.draw(&p, region);
        const QRectF box(QPointF(0, 0), QSizeF(size));
        if (pic.border_direct) {
            ui_look_t line = look;
            line.bg_opa = 0;
            ui_box_draw(&p, box, box, radius, style.border_w, line, true);
        }
        for (ui_box_corner_t &corner : pic.corners)
            corner.paint(&p, region, [&] { ui_box_draw(&p, corner.shape, box, radius, style.border_w, look, border); });
    }

    void adopt(QObject *child)
    {
        auto *flex = dynamic_cast<ui_flex_layout_t *>(owner->layout());
        auto *w = qobject_cast<QWidget *>(child);
        if (flex && w && !w->isWindow() && !flex->holds(w))
            flex->addWidget(w);
    }
};

ui_style_holder_t *ui_holder_find(const QWidget *w)
{
    if (!w)
        return nullptr;
    return static_cast<ui_style_holder_t *>(qvariant_cast<QObject *>(w->property(UI_STYLE_PROPERTY)));
}

ui_style_holder_t *ui_holder(QWidget *w)
{
    ui_style_holder_t *h = ui_holder_find(w);
    if (!h) {
        h = new ui_style_holder_t(w, ui_style_blank());
        w->setProperty(UI_STYLE_PROPERTY, QVariant::fromValue<QObject *>(h));
    }
    return h;
}

// Stores the padding in the widget's style record and applies it as its contents margins.
void ui_pad_store(QWidget *obj, int16_t left, int16_t right, int16_t top, int16_t bottom)
{
    ui_style_holder_t *h = ui_holder(obj);
    h->style.pad_left = left;
    h->style.pad_right = right;
    h->style.pad_top = top;
    h->style.pad_bottom = bottom;
    h->style.pad_set = 1;
    h->apply_pad();
}

void ui_active_set(QWidget *obj, uint8_t field)
{
    ui_style(obj)->active_set |= field;
    obj->update();
}

} // namespace

ui_box_t::ui_box_t(QWidget *parent) : QWidget(parent)
{
    ui_theme_apply(this);
}

QSize ui_box_t::sizeHint() const
{
    if (layout())
        return QWidget::sizeHint();
    // Content size: the children's extent and the padding.
    const QMargins m = contentsMargins();
    QRect extent;
    for (QObject *child : children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isHidden() && !w->isWindow())
            extent = extent.united(w->geometry());
    }
    if (extent.isNull())
        return {m.left() + m.right(), m.top() + m.bottom()};
    return {extent.right() + 1 + m.right(), extent.bottom() + 1 + m.bottom()};
}

QWidget *ui_box_create(QWidget *parent)
{
    return new ui_box_t(parent);
}

ui_style_t *ui_style(QWidget *w)
{
    return &ui_holder(w)->style;
}

const ui_style_t *ui_style_find(const QWidget *w)
{
    const ui_style_holder_t *h = ui_holder_find(w);
    return h ? &h->style : nullptr;
}

void ui_style_refresh(QWidget *w)
{
    ui_style_holder_t *h = ui_holder(w);
    const ui_style_t &s = h->style;
    if (ui_in_flex(w)) {
        w->updateGeometry();
        w->parentWidget()->layout()->invalidate();
    } else {
        const QWidget *parent = w->parentWidget();
        const QRect content = parent ? parent->contentsRect() : QRect();
        const QSize hint = w->sizeHint().isValid() ? w->sizeHint() : w->size();
        const int32_t width = s.w == UI_SIZE_UNSET || s.w < 0 ? w->width() : ui_size_len(s.w, content.width(), hint.width());
        int32_t height =
            s.h == UI_SIZE_UNSET || s.h < 0 ? w->height() : ui_size_len(s.h, content.height(), hint.height());
        height = std::max<int32_t>(height, s.min_h);
        w->resize(width, height);
        h->resize_children();
    }
    h->apply_mask();
    if (w->layout())
        w->layout()->invalidate();
    w->update();
}

int32_t ui_dpx(int32_t n)
{
    return std::max<int32_t>((n * UI_THEME_DPI + 80) / 160, 1);
}

ui_style_t ui_theme_card(bool dark)
{
    ui_style_t s = ui_style_blank();
    s.main.bg_color = dark ? UI_THEME_DARK_CARD : UI_COLOR_WHITE;
    s.main.bg_opa = UI_OPA_COVER;
    s.main.border_color = dark ? UI_THEME_DARK_BORDER : UI_COLOR_GREY_89;
    s.main.border_opa = UI_OPA_COVER;
    s.border_w = static_cast<int16_t>(ui_dpx(2));
    s.radius = static_cast<int16_t>(ui_dpx(12));
    s.gap = static_cast<int16_t>(ui_dpx(14));
    return s;
}

void ui_theme_apply(QWidget *w)
{
    ui_style_t *s = ui_style(w);
    const int16_t width = s->w;
    const int16_t height = s->h;
    *s = ui_theme_card(false);
    s->w = width;
    s->h = height;
    const auto pad = static_cast<int16_t>(ui_dpx(24));
    ui_pad_store(w, pad, pad, pad, pad);
    w->update();
}

void ui_set_box(QWidget *obj, int16_t w, int16_t h, int16_t pad, uint8_t bg_opa, uint16_t bg_color, int16_t radius,
                int16_t border_w)
{
    ui_style_t *s = ui_style(obj);
    if (pad >= 0)
        ui_pad_store(obj, pad, pad, pad, pad);
    s->main.bg_opa = bg_opa;
    s->main.bg_color = bg_color;
    if (radius >= 0)
        s->radius = radius;
    s->border_w = border_w;
    if (w >= 0)
        s->w = w;
    else
        s->grow = static_cast<uint8_t>(-w);
    if (h >= 0)
        s->h = h;
    else
        s->grow = static_cast<uint8_t>(-h);
    ui_style_refresh(obj);
}

void ui_set_flex(QWidget *obj, uint8_t flow, uint8_t main_place, uint8_t cross_place, uint8_t track_place,
                 int16_t gap)
{
    ui_style_t *s = ui_style(obj);
    auto *flex = dynamic_cast<ui_flex_layout_t *>(obj->layout());
    if (!flex) {
        delete obj->layout();
        flex = new ui_flex_layout_t(obj);
        for (QObject *child : obj->children()) {
            auto *w = qobject_cast<QWidget *>(child);
            if (w && !w->isWindow())
                flex->addWidget(w);
        }
    }
    flex->flow = flow;
    flex->main_place = main_place;
    flex->cross_place = cross_place;
    flex->track_place = track_place;
    if (gap >= 0)
        s->gap = gap;
    flex->invalidate();
}

void ui_set_size(QWidget *obj, int16_t w, int16_t h)
{
    ui_style_t *s = ui_style(obj);
    s->w = w;
    s->h = h;
    ui_style_refresh(obj);
}

void ui_set_width(QWidget *obj, int16_t w)
{
    ui_style(obj)->w = w;
    ui_style_refresh(obj);
}

void ui_set_height(QWidget *obj, int16_t h)
{
    ui_style(obj)->h = h;
    ui_style_refresh(obj);
}

void ui_set_pad(QWidget *obj, int16_t pad)
{
    ui_set_pad_sides(obj, pad, pad, pad, pad);
}

void ui_set_pad_sides(QWidget *obj, int16_t left, int16_t right, int16_t top, int16_t bottom)
{
    ui_pad_store(obj, left, right, top, bottom);
    ui_style_refresh(obj);
}

void ui_set_grow(QWidget *obj, uint8_t grow)
{
    ui_style(obj)->grow = grow;
    ui_style_refresh(obj);
}

void ui_set_bg(QWidget *obj, uint16_t color, uint8_t opa)
{
    ui_style_t *s = ui_style(obj);
    s->main.bg_color = color;
    s->main.bg_opa = opa;
    obj->update();
}

void ui_set_grad(QWidget *obj, uint16_t color)
{
    ui_style_t *s = ui_style(obj);
    s->main.grad = 1;
    s->main.grad_color = color;
    obj->update();
}

void ui_set_border(QWidget *obj, int16_t width, uint16_t color, uint8_t opa)
{
    ui_style_t *s = ui_style(obj);
    s->border_w = width;
    s->main.border_color = color;
    s->main.border_opa = opa;
    obj->update();
}

void ui_set_radius(QWidget *obj, int16_t radius)
{
    ui_style(obj)->radius = radius;
    ui_style_refresh(obj);
}

void ui_set_active_bg(QWidget *obj, uint16_t color)
{
    ui_style(obj)->active.bg_color = color;
    ui_active_set(obj, UI_LOOK_BG_COLOR);
}

void ui_set_active_grad(QWidget *obj, uint16_t color)
{
    ui_style_t *s = ui_style(obj);
    s->active.grad = 1;
    s->active.grad_color = color;
    ui_active_set(obj, UI_LOOK_GRAD);
}

void ui_set_active_border(QWidget *obj, uint16_t color, uint8_t opa)
{
    ui_style_t *s = ui_style(obj);
    s->active.border_color = color;
    s->active.border_opa = opa;
    ui_active_set(obj, UI_LOOK_BORDER_COLOR | UI_LOOK_BORDER_OPA);
}

void ui_set_floating(QWidget *obj, bool floating)
{
    ui_style(obj)->floating = floating ? 1 : 0;
    if (QWidget *parent = obj->parentWidget(); parent && parent->layout())
        parent->layout()->invalidate();
    ui_style_refresh(obj);
}

void ui_set_text_color(QWidget *obj, uint16_t color)
{
    QPalette pal = obj->palette();
    pal.setColor(QPalette::WindowText, ui_color(color));
    pal.setColor(QPalette::Text, ui_color(color));
    pal.setColor(QPalette::ButtonText, ui_color(color));
    obj->setPalette(pal);
}

void ui_set_font_px(QWidget *obj, int32_t px)
{
    QFont font = obj->font();
    font.setPixelSize(px);
    obj->setFont(font);
}

void ui_set_checked(QWidget *obj, bool checked)
{
    if (auto *b = qobject_cast<QAbstractButton *>(obj)) {
        if (!b->isCheckable())
            b->setCheckable(true);
        b->setChecked(checked);
    } else {
        ui_style(obj)->checked = checked ? 1 : 0;
    }
    obj->update();
}

bool ui_is_checked(const QWidget *obj)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(obj))
        return b->isChecked();
    const ui_style_t *s = ui_style_find(obj);
    return s && s->checked;
}

bool ui_is_active(const QWidget *obj)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(obj))
        return b->isDown() || b->isChecked();
    return ui_is_checked(obj);
}

QColor ui_color(uint16_t rgb565, uint8_t opa)
{
    const int r5 = rgb565 >> 11;
    const int g6 = (rgb565 >> 5) & 0x3F;
    const int b5 = rgb565 & 0x1F;
    return QColor((r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2), opa);
}

void ui_area_to_abs(const QWidget *obj, QRect *area)
{
    area->translate(obj->mapTo(obj->window(), QPoint(0, 0)));
}

void ui_point_to_abs(const QWidget *obj, QPoint *p)
{
    *p += obj->mapTo(obj->window(), QPoint(0, 0));
}

QPoint *ui_point_to_rel(const QWidget *obj, QPoint *p)
{
    *p -= obj->mapTo(obj->window(), QPoint(0, 0));
    return p;
}

bool ui_area_has_point(const QRect *area, int32_t x, int32_t y)
{
    return x >= area->left() && x <= area->right() && y >= area->top() && y <= area->bottom();
}

void ui_draw_img_clipped(QPainter *p, const QRect *area, const QImage *src, int16_t ofs_x, int16_t ofs_y)
{
    QRect clip = *area;
    if (p->hasClipping()) {
        clip = clip.intersected(p->clipBoundingRect().toAlignedRect());
        if (clip.isEmpty())
            return;
    }
    p->save();
    p->setClipRect(clip, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p->drawImage(QPoint(area->left() - ofs_x, area->top() - ofs_y), *src);
    p->restore();
}

QRegion ui_corner_region(QSize size, int16_t radius)
{
    QPainterPath path;
    const int32_t r = std::min<int32_t>(radius, std::min(size.width(), size.height()) / 2);
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), r, r);
    return QRegion(path.toFillPolygon().toPolygon());
}

void ui_draw_label_vcenter(QPainter *p, const QRect *area, const char *text, Qt::Alignment halign)
{
    const int32_t line_h = QFontMetrics(p->font()).height();
    const int32_t y1 = area->top() + (area->height() - line_h) / 2;
    const QRect box(area->left(), y1, area->width(), line_h + 1);
    p->drawText(box, static_cast<int>(halign | Qt::AlignTop), QString::fromUtf8(text));
}
