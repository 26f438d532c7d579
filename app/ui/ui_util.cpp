// Style and layout shortcuts, geometry and drawing helpers shared by every page and widget: the
// style record each widget carries and the setters that write it (the flex layout and the box
// painting they use live in ui_flex and ui_box_paint).
#include "app/ui/ui_util.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QPaintEvent>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <array>
#include <cstdio>

#include "app/ui/palette.h"
#include "app/ui/ui_box_paint.h"
#include "app/ui/ui_flex.h"

namespace {

// Light theme colours (RGB565) of the card style.
constexpr uint16_t UI_THEME_DARK_CARD = 0x2946;
constexpr uint16_t UI_THEME_DARK_BORDER = 0x2986;

// Everything starts at zero except the sizes, which carry their own unset mark so that
// ui_style_refresh leaves the widget's current size alone.
ui_style_t ui_style_blank()
{
    ui_style_t s{};
    s.w = UI_SIZE_UNSET;
    s.h = UI_SIZE_UNSET;
    return s;
}

class ui_style_holder_t;

// Each styled widget's holder, found by the widget: layouts and paints look a widget's style up
// tens of thousands of times while a page is built and first drawn. A holder is a child of its
// widget and leaves the table when the widget deletes it.
QHash<const QWidget *, ui_style_holder_t *> ui_holders;

// Applies a widget's style: paints its box, keeps its children's relative sizes and adds new
// children to its flex layout.
class ui_style_holder_t : public QObject {
public:
    // The widget owns the holder as its QObject parent. Create holders through ui_holder: a second
    // one for the same widget would take over the table entry while both went on filtering and
    // painting.
    ui_style_holder_t(QWidget *w, const ui_style_t &s) : QObject(w), style(s), owner(w)
    {
        w->installEventFilter(this);
        ui_holders.insert(w, this);
    }
    // The widget is already being torn down here, so its pointer serves only as the table key and
    // is not dereferenced.
    ~ui_style_holder_t() override { ui_holders.remove(owner); }

    // Handed out by ui_style and written directly, so a change shows only once the writer asks for
    // an update or calls ui_style_refresh.
    ui_style_t style;

    int64_t picture_bytes() const { return pics[0].bytes() + pics[1].bytes(); }

    // Runs before the widget handles the event and normally lets it through, so the box painted
    // here lies beneath whatever the widget then draws itself.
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
        case QEvent::Hide:
            // Out of sight (its page left, a view switched): the pictures go, and are drawn
            // again when it shows. Kept, every box of every page once shown, in each look once
            // pressed, would stay in memory for the whole run.
            pics = {};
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
                // event() is protected in QFrame but public in QObject, and the virtual call still
                // reaches the widget's own handler. Being a direct call it passes no event
                // filters, so it does not come back here; returning true then keeps the widget
                // from handling the event twice.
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
        // A widget whose padding was never set keeps the margins it has.
        if (!style.pad_set)
            return;
        // QMargins takes left, top, right, bottom, while the padding functions here take left,
        // right, top, bottom.
        const QMargins pad(style.pad_left, style.pad_top, style.pad_right, style.pad_bottom);
        if (owner->contentsMargins() != pad)
            owner->setContentsMargins(pad);
    }

    // The mask is cut for one exact size and radius, so it is made again on each resize and by
    // ui_style_refresh. Once clipping is off or the radius is zero, a mask left from before is
    // removed.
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
            // Looked up without creating, so children that carry no style do not gain a record
            // just by being visited.
            const ui_style_t *s = ui_style_find(w);
            if (s && (ui_is_pct(s->w) || ui_is_pct(s->h)))
                ui_style_refresh(w);
        }
    }

private:
    QWidget *owner;

    // The pictures of the main look ([0]) and of the active look ([1]).
    std::array<ui_box_pics_t, 2> pics;

    // A button answers from its own pressed and checked state; its style record's checked field is
    // not read. Other widgets have only that field.
    bool active() const
    {
        if (auto *b = qobject_cast<const QAbstractButton *>(owner))
            return b->isDown() || b->isChecked();
        return style.checked != 0;
    }

    // Builds the look from the main one and the active overrides, then takes the cheapest way to
    // show it: nothing, a plain fill, or a kept picture with its border and corners.
    void paint(const QRegion &region)
    {
        const bool is_active = active();
        ui_look_t look = style.main;
        // The active look replaces only the fields whose bits are set. With just UI_LOOK_BG_COLOR
        // set, an active box changes its fill colour and keeps the main opacity, gradient and
        // border.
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
        // Leaves before a painter is opened, so an invisible box costs next to nothing.
        if (look.bg_opa == 0 && !border)
            return;
        QPainter p(owner);
        const QSize size = owner->size();
        // The radius is held to half the shorter side: a 40 by 20 box with a radius of 15 is drawn
        // with 10.
        const qreal radius = std::min<qreal>(style.radius, std::min(size.width(), size.height()) / 2.0);
        // A plain rectangle of one colour is filled as it is.
        if (!border && !look.grad && radius <= 0) {
            p.fillRect(owner->rect(), ui_color(look.bg_color, look.bg_opa));
            return;
        }
        // Each look has its own slot, so pressing and releasing does not throw away the other
        // look's picture.
        ui_box_pics_t &pic = pics[is_active ? 1 : 0];
        // Stays at (0, 0) for a box without a gradient, so its picture survives a move. A
        // gradient's picture is tied to its position and is rendered again when that changes.
        QPoint origin;
        if (look.grad) {
            // Where the box lies on the device: a window drawn into a picture of its own (under a
            // drop shadow, or rendered at an offset) does not hold the box where the window does.
            const QTransform t = p.deviceTransform();
            // The device position is used only when the transform is a pure shift by whole pixels.
            // A shift of 12.0 counts; 12.5, a scale or a rotation falls back to the place in the
            // window.
            const bool shifted = t.type() <= QTransform::TxTranslate && t.dx() == std::trunc(t.dx()) &&
                                 t.dy() == std::trunc(t.dy());
            const QPoint at = shifted ? QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()))
                                      : owner->mapTo(owner->window(), QPoint(0, 0));
            // Positions left of or above the edge count as 0: a box at (-5, 30) gets the origin
            // (0, 30).
            origin = QPoint(std::max(at.x(), 0), std::max(at.y(), 0));
        }
        if (!pic.matches(size, origin, look, radius, style.border_w, style.clip_corner)) {
            // The whole entry is replaced, so no picture, corner or border flag of the old look is
            // left when render fills it again.
            pic = {size, origin, look, radius, style.border_w, style.clip_corner, {}, {}, false, {}};
            pic.render(border, style.clip_corner && style.radius > 0 ? ui_corner_region(size, style.radius)
                                                                      : QRegion(owner->rect()));
        }
        if (!pic.pic.isNull())
            pic.draw(&p, region);
        const QRectF box(QPointF(0, 0), QSizeF(size));
        if (pic.border_direct) {
            ui_look_t line = look;
            // With the fill's opacity at 0 only the line is drawn, not a second fill over the
            // picture already put down.
            line.bg_opa = 0;
            ui_box_draw(&p, box, box, radius, style.border_w, line, true);
        }
        // The corners go last, each with a callback that draws the complete look for that corner's
        // shape instead of the full box.
        for (ui_box_corner_t &corner : pic.corners)
            corner.paint(&p, region, [&] { ui_box_draw(&p, corner.shape, box, radius, style.border_w, look, border); });
    }

    void adopt(QObject *child)
    {
        // The flex layout class has no Q_OBJECT macro, so it is recognised with dynamic_cast, not
        // qobject_cast.
        auto *flex = dynamic_cast<ui_flex_layout_t *>(owner->layout());
        auto *w = qobject_cast<QWidget *>(child);
        // A child already held must not be added twice, or it would be measured and placed twice.
        // Without a flex layout nothing happens; ui_set_flex collects the children present when it
        // makes one.
        if (flex && w && !w->isWindow() && !flex->holds(w))
            flex->addWidget(w);
    }
};

ui_style_holder_t *ui_holder_find(const QWidget *w)
{
    return ui_holders.value(w, nullptr);
}

// The one place that creates holders, on first use; plain lookups go through ui_holder_find and
// may get null.
ui_style_holder_t *ui_holder(QWidget *w)
{
    ui_style_holder_t *h = ui_holder_find(w);
    if (!h)
        h = new ui_style_holder_t(w, ui_style_blank());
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

// Marks fields of the active look as overriding the main one. Bits add up over calls; among the
// setters here only ui_theme_apply drops them again.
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

// With a layout the hint is the layout's. Without one it reaches to the far edges of the children
// that are not hidden, plus the right and bottom padding.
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
    // No child with any extent: only the padding remains.
    if (extent.isNull())
        return {m.left() + m.right(), m.top() + m.bottom()};
    // QRect's right() is the last pixel inside, hence the 1: a child at x 10, 50 wide, ends at 59,
    // and with a right padding of 8 the width is 68. The left padding is not added, since
    // positions already count from the box's edge.
    return {extent.right() + 1 + m.right(), extent.bottom() + 1 + m.bottom()};
}

QWidget *ui_box_create(QWidget *parent)
{
    return new ui_box_t(parent);
}

// Creates the record if the widget has none. The pointer leads into the holder, not into the
// table, so it stays good while other widgets are styled and until this one is destroyed.
ui_style_t *ui_style(QWidget *w)
{
    return &ui_holder(w)->style;
}

// Null for a widget that was never styled; looking does not create a record.
const ui_style_t *ui_style_find(const QWidget *w)
{
    const ui_style_holder_t *h = ui_holder_find(w);
    return h ? &h->style : nullptr;
}

int64_t ui_box_picture_bytes(const QWidget *w)
{
    const ui_style_holder_t *h = ui_holder_find(w);
    return h ? h->picture_bytes() : 0;
}

// Puts a changed style into effect. A widget placed by a flex layout is left for that layout to
// size; any other is resized here from its own record.
void ui_style_refresh(QWidget *w)
{
    ui_style_holder_t *h = ui_holder(w);
    const ui_style_t &s = h->style;
    if (ui_in_flex(w)) {
        w->updateGeometry();
        // updateGeometry does nothing for an explicitly hidden widget, so the parent's layout is
        // also told directly.
        w->parentWidget()->layout()->invalidate();
    } else {
        const QWidget *parent = w->parentWidget();
        // Without a parent the content rectangle is empty, so a share of it has no length to work
        // from.
        const QRect content = parent ? parent->contentsRect() : QRect();
        const QSize hint = ui_size_hint(w);
        // An unset or negative size keeps the widget's present one.
        const int32_t width = s.w == UI_SIZE_UNSET || s.w < 0 ? w->width() : ui_size_len(s.w, content.width(), hint.width());
        int32_t height =
            s.h == UI_SIZE_UNSET || s.h < 0 ? w->height() : ui_size_len(s.h, content.height(), hint.height());
        // The minimum also holds for an unset height: a widget now 20 high with a min_h of 32
        // becomes 32.
        height = std::max<int32_t>(height, s.min_h);
        w->resize(width, height);
        // No Resize event comes when the size is unchanged, and a hidden widget gets its event
        // only on showing. The children are therefore updated here too, as after a change of
        // padding alone.
        h->resize_children();
    }
    h->apply_mask();
    if (w->layout())
        w->layout()->invalidate();
    w->update();
}

// Scales a length given for 160 dpi, rounding to the nearest pixel. If UI_THEME_DPI were 130, 12
// would give (1560 + 80) / 160 = 10. The result is at least 1, even for 0.
int32_t ui_dpx(int32_t n)
{
    return std::max<int32_t>((n * UI_THEME_DPI + 80) / 160, 1);
}

// Only builds the record. Padding is not part of it, because that must also reach the widget's
// contents margins.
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

// Replaces the whole record except the width and height: grow, min_h, floating and the active look
// go back to zero. Call it before the setters whose results should last.
void ui_theme_apply(QWidget *w)
{
    ui_style_t *s = ui_style(w);
    const int16_t width = s->w;
    const int16_t height = s->h;
    *s = ui_theme_card(false);
    s->w = width;
    s->h = height;
    const auto pad = static_cast<int16_t>(ui_dpx(24));
    // Has to follow the assignment above, which cleared pad_set along with the rest.
    ui_pad_store(w, pad, pad, pad, pad);
    w->update();
}

// A negative width or height is a grow factor, not a size: -1 sets grow to 1 and leaves the stored
// size as it was. With both negative, the height's factor wins. A negative padding or radius keeps
// the present one.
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
    // Also makes sure the widget has a holder, which adds children created later to the layout.
    ui_style_t *s = ui_style(obj);
    auto *flex = dynamic_cast<ui_flex_layout_t *>(obj->layout());
    if (!flex) {
        // A widget accepts a new layout only when it has none, so one of another kind goes first.
        // Its widgets remain children and are collected below.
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
    // A negative gap keeps the stored one, such as the gap of the card style.
    if (gap >= 0)
        s->gap = gap;
    flex->invalidate();
}

// Stores both values as they are; unlike in ui_set_box, a negative one does not become a grow
// factor.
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
    // Padding changes the contents rectangle, so children sized in per cent and the layout must be
    // worked out again.
    ui_style_refresh(obj);
}

// Matters only under a flex layout; the direct sizing in ui_style_refresh does not read it.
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
    // A repaint is enough: the kept picture no longer matches the look and is rendered anew.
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
    // The border width does not enter the contents margins, so no new layout is needed.
    s->border_w = width;
    s->main.border_color = color;
    s->main.border_opa = opa;
    obj->update();
}

void ui_set_radius(QWidget *obj, int16_t radius)
{
    ui_style(obj)->radius = radius;
    // A full refresh, not just a repaint, because the mask of a widget with clipped corners
    // depends on the radius.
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
    // Both bits are needed, since the colour and the opacity override the main look separately.
    ui_active_set(obj, UI_LOOK_BORDER_COLOR | UI_LOOK_BORDER_OPA);
}

void ui_set_floating(QWidget *obj, bool floating)
{
    ui_style(obj)->floating = floating ? 1 : 0;
    // ui_style_refresh invalidates the parent's layout only for a widget that ui_in_flex reports
    // as placed, so the layout is told here whichever way the flag went.
    if (QWidget *parent = obj->parentWidget(); parent && parent->layout())
        parent->layout()->invalidate();
    ui_style_refresh(obj);
}

void ui_set_text_color(QWidget *obj, uint16_t color)
{
    // Three roles are set because labels, text fields and buttons each read their text colour from
    // a different one.
    QPalette pal = obj->palette();
    pal.setColor(QPalette::WindowText, ui_color(color));
    pal.setColor(QPalette::Text, ui_color(color));
    pal.setColor(QPalette::ButtonText, ui_color(color));
    obj->setPalette(pal);
}

void ui_set_font_px(QWidget *obj, int32_t px)
{
    // Changes a copy of the current font, so family and weight are kept.
    QFont font = obj->font();
    font.setPixelSize(px);
    obj->setFont(font);
}

void ui_set_checked(QWidget *obj, bool checked)
{
    if (auto *b = qobject_cast<QAbstractButton *>(obj)) {
        // Qt ignores setChecked on a button that is not checkable.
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

// Follows the same rule as the holder's active(), so callers drawing their own contents can match
// the box; keep the two in step.
bool ui_is_active(const QWidget *obj)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(obj))
        return b->isDown() || b->isChecked();
    return ui_is_checked(obj);
}

// Widens each channel to 8 bits by repeating its top bits at the bottom, so that full scale
// reaches 255: 31 gives 248 | 7. For 0x2946 the parts 5, 10 and 6 become 41, 40 and 49.
QColor ui_color(uint16_t rgb565, uint8_t opa)
{
    const int r5 = rgb565 >> 11;
    const int g6 = (rgb565 >> 5) & 0x3F;
    const int b5 = rgb565 & 0x1F;
    return QColor((r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2), opa);
}

// Absolute here means relative to the top-level window, not to the display.
void ui_area_to_abs(const QWidget *obj, QRect *area)
{
    area->translate(obj->mapTo(obj->window(), QPoint(0, 0)));
}

void ui_point_to_abs(const QWidget *obj, QPoint *p)
{
    *p += obj->mapTo(obj->window(), QPoint(0, 0));
}

// The reverse of ui_point_to_abs: changes the point in place and returns the same pointer for
// chaining.
QPoint *ui_point_to_rel(const QWidget *obj, QPoint *p)
{
    *p -= obj->mapTo(obj->window(), QPoint(0, 0));
    return p;
}

bool ui_area_has_point(const QRect *area, int32_t x, int32_t y)
{
    // Both edges belong to the area: one that starts at 10 and is 5 wide holds x from 10 to 14.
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
    // A clip already set may be any shape, so it is narrowed instead of replaced; save and restore
    // give the caller its own clip back.
    p->setClipRect(clip, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // The offsets name the image point shown at the area's top left: with ofs_x 20 the image
    // begins 20 pixels further left and its first 20 columns are cut off.
    p->drawImage(QPoint(area->left() - ofs_x, area->top() - ofs_y), *src);
    p->restore();
}

QRegion ui_corner_region(QSize size, int16_t radius)
{
    QPainterPath path;
    // Half the shorter side in whole pixels: for a 40 by 21 widget, a radius of 15 becomes 10.
    const int32_t r = std::min<int32_t>(radius, std::min(size.width(), size.height()) / 2);
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), r, r);
    return QRegion(path.toFillPolygon().toPolygon());
}

void ui_draw_label_vcenter(QPainter *p, const QRect *area, const char *text, Qt::Alignment halign)
{
    const int32_t line_h = QFontMetrics(p->font()).height();
    // Centres one line by the font's height: in an area 40 high, a 23-pixel line starts 8 pixels
    // down. The text is then aligned to the top of its box, so it is not centred twice.
    const int32_t y1 = area->top() + (area->height() - line_h) / 2;
    const QRect box(area->left(), y1, area->width(), line_h + 1);
    p->drawText(box, static_cast<int>(halign | Qt::AlignTop), QString::fromUtf8(text));
}

std::string ui_vformat(const char *fmt, va_list args)
{
    va_list copy;
    // The measuring pass uses up an argument list, so it runs on a copy and args is left for the
    // real one.
    va_copy(copy, args);
    const int len = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // A formatting error and an empty result both give an empty string.
    if (len <= 0)
        return {};
    std::string text(static_cast<size_t>(len), '\0');
    // The extra byte is the terminating null, written over the one the string already keeps after
    // its text.
    std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    return text;
}

void ui_set_names(std::initializer_list<ui_name_t> names)
{
    // Entries without an object are skipped, so callers can list widgets that were not created.
    for (const ui_name_t &n : names)
        if (n.obj)
            n.obj->setObjectName(QString::fromLatin1(n.name));
}

void ui_set_row_name(QObject *obj, std::string_view name, size_t i)
{
    // The view need not end in a null, so its length is passed along. For the name "row" and i 3
    // the result is "row[3]"; arg fills only the bracket part, so a per cent sign in the name is
    // left alone.
    if (obj)
        obj->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
                           QStringLiteral("[%1]").arg(i));
}
