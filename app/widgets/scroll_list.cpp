// The touch-scrolled text list: rows, visible-row tracking, drag, glide and bounce, drawing.
#include "app/widgets/scroll_list.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/ui/widget_base.h"
#include "platform/linux/window.h"

namespace {

// The UI's ease-out curve: cubic Bezier (0, 0, 0.58, 1).
QEasingCurve slist_ease_out()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// Copies text into dst (size bytes with the NUL), cut at the last whole UTF-8 character.
void slist_copy_text(char *dst, size_t size, const char *text)
{
    size_t n = std::strlen(text);
    if (n >= size) {
        // Cut before the character that does not fit whole: back to its lead byte.
        n = size - 1;
        // text[n] is the first byte left out; while it is a continuation byte, the cut would split
        // a character. With size 64 and a three-byte character starting at byte 62, n goes from 63
        // back to 62 and that character is dropped whole.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(dst, text, n);
    dst[n] = '\0';
}

int32_t slist_total(const slist_t *s)
{
    return s->item_height * s->count;
}

slist_item_t *slist_find_item(slist_t *s, int32_t index)
{
    if (index < 0 || index >= s->count)
        return nullptr;
    return s->items[static_cast<size_t>(index)].get();
}

// Finds the first (partly) visible row after a change of scroll.
void slist_update_visible(slist_t *s)
{
    if (s->count == 0) {
        s->first_item = nullptr;
        s->first_index = -1;
        s->first_offset = 0;
        return;
    }
    // Row 0 still shows at least partly, or the list is pulled down past its start; then scroll is
    // positive and the gap above row 0 is kept in first_offset.
    if (s->scroll > -s->item_height) {
        s->first_item = s->items.front().get();
        s->first_index = 0;
        s->first_offset = s->scroll;
        return;
    }
    // Division and remainder both round toward zero, so scroll -50 with rows 20 high gives row 2
    // at offset -10. The row height must not be zero here.
    const int32_t c = -(s->scroll / s->item_height);
    s->first_offset = s->scroll % s->item_height;
    s->first_item = slist_find_item(s, c);
    // A list pulled up so far that no row is left in view has no first row, and paintEvent then
    // draws none.
    s->first_index = s->first_item ? c : -1;
}

// Keeps the end of a list that is longer than the view at the bottom.
void slist_keep_end(slist_t *s)
{
    // With ten rows of 20 and a view_height of 99, scroll -150 leaves the end at 50, so it becomes
    // 99 - 200 = -101.
    if (s->scroll < 0 && s->scroll + slist_total(s) < s->view_height)
        s->scroll = s->view_height - slist_total(s);
}

// To be called after a change of scroll: paintEvent starts from first_item and first_offset, and
// would go on drawing the old rows if only a repaint were asked for.
void slist_scrolled(slist_widget_t *w)
{
    slist_update_visible(slist_get(w));
    w->update();
}

} // namespace

slist_widget_t::slist_widget_t(QWidget *parent) : ui_box_t(parent), rec(std::make_unique<slist_t>())
{
    // make_unique has zeroed the record, so only the fields whose starting value is not zero are
    // set here. The font's height serves as row height until slist_set_item_height.
    rec->item_height = static_cast<int16_t>(QFontMetrics(font()).height());
    rec->selected = -1;
    rec->first_index = -1;
    anim.setEasingCurve(slist_ease_out());
    connect(&anim, &QVariantAnimation::valueChanged, this, &slist_widget_t::anim_step);
    window_set_wheel_scrolls(this);
}

void slist_widget_t::anim_end()
{
    if (anim.state() != QAbstractAnimation::Running)
        return;
    // Jumping to the end reports the final value through anim_step, which puts scroll at its rest
    // position. For a glide the reported value is a velocity, so stopping is enough and scroll
    // stays where it is.
    if (anim_kind == SLIST_ANIM_SCROLL)
        anim.setCurrentTime(anim.duration());
    anim.stop();
}

void slist_widget_t::anim_start(slist_anim_kind_t kind, int32_t from, int32_t to, int32_t ms)
{
    anim.stop();
    {
        // Setting new values would report a value of the old run; only the new run counts.
        const QSignalBlocker quiet(&anim);
        anim.setDuration(ms);
        // Doubles make the animation interpolate in fractions, so a slow glide does not lose its
        // velocity to whole-number steps.
        anim.setStartValue(double(from));
        anim.setEndValue(double(to));
    }
    // The kind and the counters below are set before start, because anim_step reads them with the
    // first value reported.
    anim_kind = kind;
    anim_last_ms = 0;
    momentum_rest = 0.0;
    anim.start();
}

void slist_widget_t::anim_step(const QVariant &v)
{
    slist_t *s = rec.get();
    if (anim_kind == SLIST_ANIM_SCROLL) {
        s->scroll = static_cast<int32_t>(std::lround(v.toDouble()));
    } else {
        // The glide adds the current velocity once per SLIST_ANIM_STEP_MS, whatever the frame
        // rate: each frame adds its share of that, the remainder below a pixel carried over.
        const int32_t now = anim.currentTime();
        // Velocity 9 over a 16 ms frame gives 9 * 16 / 30 = 4.8 pixels: 4 are applied now and 0.8
        // waits for the next frame. trunc rounds toward zero, so upward and downward glides behave
        // alike.
        momentum_rest += v.toDouble() * std::max(now - anim_last_ms, 0) / SLIST_ANIM_STEP_MS;
        anim_last_ms = now;
        const double whole = std::trunc(momentum_rest);
        momentum_rest -= whole;
        s->scroll += static_cast<int32_t>(whole);
        // A glide halts at either end without overshooting; only a finger can pull the list past
        // an end.
        if (s->scroll > 0)
            s->scroll = 0;
        else if (s->scroll + slist_total(s) < s->view_height)
            s->scroll = s->view_height - slist_total(s);
    }
    slist_scrolled(this);
}

bool slist_widget_t::event(QEvent *event)
{
    if (widget_press_lost(event) && pressed) {
        pressed = false;
        if (rec->dragging) {
            // Without speed, release_drag either brings a list pulled past an end back or starts a
            // glide that moves nothing. A press that was not yet a drag needs no more than pressed
            // being cleared, since the release then does nothing.
            rec->velocity = 0;
            release_drag();
        }
    }
    return ui_box_t::event(event);
}

void slist_widget_t::resizeEvent(QResizeEvent *event)
{
    ui_box_t::resizeEvent(event);
    const QMargins pad = contentsMargins();
    // One less than the content height: 100 pixels without padding give 99. The scroll limits use
    // this value, while paintEvent works out its own content area.
    rec->view_height = static_cast<int16_t>(height() - pad.top() - pad.bottom() - 1);
}

void slist_widget_t::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        ui_box_t::mousePressEvent(event);
        return;
    }
    // A touch ends the running animation: a glide stops where it is, a bounce lands at once.
    anim_end();
    slist_t *s = rec.get();
    pressed = true;
    s->dragging = 0;
    s->drag_dist = 0;
    s->dead_zone = 0;
    // Taken after anim_end, so a drag starts from where a bounce has landed.
    s->press_scroll = s->scroll;
    press_y = static_cast<int32_t>(std::lround(event->scenePosition().y()));
    last_y = press_y;
    last_ms = event->timestamp();
}

void slist_widget_t::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed || !(event->buttons() & Qt::LeftButton))
        return;
    slist_t *s = rec.get();
    const auto y = static_cast<int32_t>(std::lround(event->scenePosition().y()));
    const int32_t move = y - last_y;
    const quint64 ms = event->timestamp();
    const quint64 dt = ms - last_ms;
    // Updated inside the dead zone too, so the velocity comes from the latest movement and not
    // from the whole way since the press.
    last_y = y;
    last_ms = ms;
    if (s->count == 0)
        return;
    const int32_t sum = y - press_y;
    if (!s->dragging) {
        if (sum > 0 && sum >= SLIST_SCROLL_LIMIT)
            s->dead_zone = SLIST_SCROLL_LIMIT;
        else if (sum < 0 && sum <= -SLIST_SCROLL_LIMIT)
            s->dead_zone = -SLIST_SCROLL_LIMIT;
        else
            return;
        s->dragging = 1;
    }
    // Taking the dead zone off lets the list start without a jump: at 12 pixels of travel it has
    // moved 2. Once dragging is set, the finger may return inside the zone and the list still
    // follows.
    const int32_t d = sum - s->dead_zone;
    s->drag_dist = d;
    // Movement per SLIST_ANIM_STEP_MS, the pace at which the glide spends it again.
    s->velocity = (dt > 0) ? static_cast<int32_t>(std::lround(move * double(SLIST_ANIM_STEP_MS) / double(dt))) : move;
    // Worked out from the press position, so errors do not add up over many moves. There is no
    // limit here: the list may be pulled past its ends, and release_drag brings it back.
    s->scroll = s->press_scroll + d;
    slist_scrolled(this);
}

void slist_widget_t::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    pressed = false;
    slist_t *s = rec.get();
    if (s->dragging) {
        // A finger that rested before lifting has no speed left.
        if (event->timestamp() - last_ms >= quint64(SLIST_ANIM_STEP_MS))
            s->velocity = 0;
        release_drag();
        return;
    }
    // Here the position is relative to the widget and its padding, as a row must be found; the
    // drag needed only differences and used window coordinates.
    const int32_t y = static_cast<int32_t>(std::lround(event->position().y())) - contentsMargins().top();
    // A tap above row 0 has to be caught before the division, which would round a small negative
    // distance to row 0.
    if (y < s->scroll)
        return;
    // With y 35, scroll -50 and rows 20 high this is 85 / 20, row 4.
    const int32_t row = (y - s->scroll) / s->item_height;
    if (row >= s->count)
        return;
    s->selected = row;
    emit value_changed();
    if (s->item_cb) {
        // Looked up only after value_changed, since a slot connected to it may have changed or
        // cleared the rows.
        if (slist_item_t *item = slist_find_item(s, row))
            s->item_cb(this, row, item);
    }
    update();
}

void slist_widget_t::wheelEvent(QWheelEvent *event)
{
    event->accept();
    slist_t *s = rec.get();
    if (pressed || s->item_height <= 0)
        return;
    anim_end();
    // Away from the user the rows move down (the earlier rows come into view).
    wheel_rest += event->angleDelta().y() * double(QApplication::wheelScrollLines()) * s->item_height /
                  double(WINDOW_WHEEL_STEP);
    // With three wheel lines and rows 20 high, a full WINDOW_WHEEL_STEP moves 60 pixels. Devices
    // that send small parts of a step add up in wheel_rest until a whole pixel is reached.
    const double whole = std::trunc(wheel_rest);
    wheel_rest -= whole;
    // The min with 0 keeps the lower bound from exceeding the upper one, as clamp requires; a list
    // shorter than the view therefore stays at 0.
    const int32_t lowest = std::min(s->view_height - slist_total(s), 0);
    const int32_t scroll = std::clamp(s->scroll + static_cast<int32_t>(whole), lowest, 0);
    if (scroll == s->scroll)
        return;
    s->scroll = scroll;
    slist_scrolled(this);
}

void slist_widget_t::release_drag()
{
    slist_t *s = rec.get();
    const int32_t total = slist_total(s);
    // The order of the cases matters: a short list is sent back to 0 before the test for the end,
    // which it would also meet. With ten rows of 20 and a view_height of 99, scroll 15 returns to
    // 0, -130 returns to -101, and -60 starts a glide.
    if (s->scroll > 0)
        anim_start(SLIST_ANIM_SCROLL, s->scroll, 0, SLIST_BOUNCE_MS);
    else if (s->scroll == 0)
        anim.stop();
    else if (total <= s->view_height)
        anim_start(SLIST_ANIM_SCROLL, s->scroll, 0, SLIST_SETTLE_MS);
    else if (s->scroll + total < s->view_height)
        anim_start(SLIST_ANIM_SCROLL, s->scroll, s->view_height - total, SLIST_BOUNCE_MS);
    else
        anim_start(SLIST_ANIM_MOMENTUM, s->velocity, 0, SLIST_MOMENTUM_MS);
    s->dragging = 0;
    s->drag_dist = 0;
    s->dead_zone = 0;
    update();
}

void slist_widget_t::paintEvent(QPaintEvent *event)
{
    ui_box_t::paintEvent(event);
    const slist_t *s = rec.get();
    const QMargins pad = contentsMargins();
    const QRect content(QPoint(pad.left(), pad.top()), QPoint(width() - pad.right(), height() - pad.bottom() - 1));
    if (content.height() < 0 || s->item_height <= 0 || !s->first_item)
        return;
    const int32_t content_h = content.height();
    // Rows needed to fill the content, rounded up: 100 pixels with offset -10 and rows 20 high
    // give 110 / 20, so 6 rows, the first and last cut by the clip.
    int32_t n = (content_h - s->first_offset) / s->item_height;
    if ((content_h - s->first_offset) % s->item_height != 0)
        ++n;
    const QRect clip = content.intersected(event->rect());
    if (clip.isEmpty())
        return;

    QPainter p(this);
    p.setClipRect(clip);
    p.setFont(font());
    const QColor text_color = palette().color(QPalette::WindowText);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t g = s->first_index + i;
        if (g >= s->count)
            break;
        const slist_item_t *item = s->items[static_cast<size_t>(g)].get();
        const int32_t y1 = content.top() + s->first_offset + i * s->item_height;
        const int32_t y2 = y1 + s->item_height - 1;
        // The separator takes the row's last pixel line and the last row has none. The selection
        // below stops one line short of it, so the separator stays visible on a selected row.
        if (g != s->count - 1)
            p.fillRect(QRect(QPoint(content.left(), y2), QPoint(content.right() + 1, y2)),
                       ui_color(SLIST_SEPARATOR_COLOR, SLIST_SEPARATOR_OPA));
        if (g == s->selected)
            p.fillRect(QRect(QPoint(content.left(), g == 0 ? y1 + 1 : y1), QPoint(content.right(), y2 - 1)),
                       ui_color(SLIST_SELECTED_COLOR));
        // Both sizes include a NUL, so the longest text and suffix, 63 and 11 bytes, fit together.
        char text[SLIST_TEXT_SIZE + SLIST_SUFFIX_SIZE];
        std::snprintf(text, sizeof text, "%s%s", item->text.data(), item->suffix.data());
        const QRect box(QPoint(content.left() + SLIST_TEXT_INDENT, y1), QPoint(content.right(), y2));
        p.setPen(text_color);
        ui_draw_label_vcenter(&p, &box, text);
    }
}

slist_widget_t *slist_create(QWidget *parent)
{
    return new slist_widget_t(parent);
}

slist_t *slist_get(slist_widget_t *list)
{
    return list ? list->rec.get() : nullptr;
}

slist_anim_state_t slist_get_anim(const slist_widget_t *list)
{
    if (!list)
        return {false, 0, SLIST_ANIM_SCROLL};
    return {list->anim.state() == QAbstractAnimation::Running, list->anim.duration(), list->anim_kind};
}

void slist_set_anim_time(slist_widget_t *list, int32_t ms)
{
    if (list)
        list->anim.setCurrentTime(ms);
}

void slist_set_callback(slist_widget_t *list, slist_item_cb_t cb)
{
    if (slist_t *s = slist_get(list))
        s->item_cb = cb;
}

void slist_set_item_height(slist_widget_t *list, int16_t h)
{
    slist_t *s = slist_get(list);
    if (!s || h < 1)
        return;
    // Scroll stays in pixels, so the same scroll can mean another first row: -60 is the top of row
    // 3 at height 20, but the middle of row 1 at height 40.
    s->item_height = h;
    slist_update_visible(s);
    list->update();
}

int32_t slist_add(slist_widget_t *list, int32_t index, const char *text, void *user)
{
    slist_t *s = slist_get(list);
    if (!s)
        return -1;
    // Value-initialised, so the suffix starts empty. Each row is its own allocation, and pointers
    // to rows stay valid when the vector grows or shifts.
    auto item = std::make_unique<slist_item_t>();
    slist_copy_text(item->text.data(), item->text.size(), text ? text : "");
    item->user = user;
    const int32_t at = (index < 0 || index >= s->count) ? s->count : index;
    s->items.insert(s->items.begin() + at, std::move(item));
    ++s->count;
    // Rows from the insertion point on have moved by one; slist_next_item relies on their stored
    // index.
    for (int32_t i = at; i < s->count; ++i)
        s->items[static_cast<size_t>(i)]->index = i;
    if (s->count == 1)
        s->scroll = 0;
    slist_update_visible(s);
    list->update();
    return at;
}

slist_item_t *slist_get_item(slist_widget_t *list, int32_t index)
{
    slist_t *s = slist_get(list);
    return s ? slist_find_item(s, index) : nullptr;
}

slist_item_t *slist_next_item(slist_widget_t *list, slist_item_t *item)
{
    slist_t *s = slist_get(list);
    if (!s || !item)
        return nullptr;
    // Uses the row's own index, so no search is needed; the row must belong to this list. After
    // the last row the result is null.
    return slist_find_item(s, item->index + 1);
}

int32_t slist_get_count(slist_widget_t *list)
{
    const slist_t *s = slist_get(list);
    return s ? s->count : 0;
}

int32_t slist_get_selected(slist_widget_t *list)
{
    const slist_t *s = slist_get(list);
    return s ? s->selected : -1;
}

void slist_clear(slist_widget_t *w)
{
    if (!w)
        return;
    // The rows under the finger go: a tap or a drag of the old rows ends without acting.
    widget_retarget(w);
    slist_t *s = w->rec.get();
    // Comes after widget_retarget, because letting go of a drag can start an animation, whose next
    // frame would move the emptied list.
    w->anim.stop();
    s->items.clear();
    s->count = 0;
    s->selected = -1;
    s->scroll = 0;
    // Done before the signal, so that slots do not meet a first_item pointing at a deleted row.
    slist_update_visible(s);
    emit w->value_changed();
    w->update();
}

void slist_select(slist_widget_t *w, int32_t index)
{
    if (!w || index < 0 || index >= slist_get(w)->count)
        return;
    slist_get(w)->selected = index;
    emit w->value_changed();
    w->update();
}

void slist_scroll_to(slist_widget_t *w, int32_t index)
{
    if (!w || index < 0 || index >= slist_get(w)->count)
        return;
    slist_t *s = slist_get(w);
    const int32_t y = s->scroll + index * s->item_height;
    // A row showing only in part counts as visible and is left where it is.
    const bool visible = (y < 0 && y + s->item_height > 0) || (y >= 0 && y < s->view_height);
    if (!visible) {
        // With ten rows of 20 and a view_height of 99, row 9 asks for -180; slist_keep_end makes
        // that -101, and the row ends up at the bottom of the view.
        s->scroll = -index * s->item_height;
        slist_keep_end(s);
    }
    slist_scrolled(w);
}

void slist_page_up(slist_widget_t *w)
{
    if (!w)
        return;
    slist_t *s = slist_get(w);
    if (slist_total(s) <= s->view_height)
        s->scroll = 0;
    else
        s->scroll = std::min(s->scroll + s->view_height, 0);
    slist_scrolled(w);
}

void slist_page_down(slist_widget_t *w)
{
    if (!w)
        return;
    slist_t *s = slist_get(w);
    if (slist_total(s) <= s->view_height) {
        s->scroll = 0;
    } else {
        // A page is view_height pixels, not whole rows, so the top row may be cut. From -60 with a
        // view_height of 99 this gives -159, which slist_keep_end limits to -101 for ten rows of
        // 20.
        s->scroll -= s->view_height;
        slist_keep_end(s);
    }
    slist_scrolled(w);
}
