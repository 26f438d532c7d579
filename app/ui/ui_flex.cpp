// The flex layout of the style helpers: measuring and placing a widget's children.
#include "app/ui/ui_flex.h"

#include <QLayoutItem>

namespace {

// Largest value a percentage may carry beside its marker bits: 0 to 1000 are positive percentages,
// 1001 to 2000 negative ones.
constexpr int16_t UI_COORD_MAX = 2000;

// Start position and extra gap of n items of total length content in max (the screen's rules).
void ui_flex_place(uint8_t place, int32_t max, int32_t content, int32_t n, int32_t *start, int32_t *extra)
{
    *start = 0;
    *extra = 0;
    // Catches the divisions by n - 1 and n below for one item or none. It compares numerically, so
    // it relies on the spacing modes not being numbered below UI_FLEX_ALIGN_SPACE_EVENLY.
    if (n <= 1 && place >= UI_FLEX_ALIGN_SPACE_EVENLY)
        place = UI_FLEX_ALIGN_CENTER;
    // content already includes the normal gaps; extra comes on top of them. The result is negative
    // when the items overflow, and centring then lets them stick out on both sides.
    const int32_t free_len = max - content;
    switch (place) {
    case UI_FLEX_ALIGN_CENTER:
        *start = free_len / 2;
        break;
    case UI_FLEX_ALIGN_END:
        *start = free_len;
        break;
    // With max 100, content 60 and 3 items, 40 is free: between gives extra 20 and start 0, around
    // gives extra 13 and start 6, evenly gives 10 for both.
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

} // namespace

bool ui_is_pct(int16_t v)
{
    return v >= 0 && (v & UI_COORD_SPEC) && (v & ~UI_COORD_SPEC) <= UI_COORD_MAX;
}

int32_t ui_pct_value(int16_t v)
{
    const int32_t raw = v & ~UI_COORD_SPEC;
    // Values above 1000 encode negative percentages: 1050 means -50.
    return raw > 1000 ? 1000 - raw : raw;
}

bool ui_size_is_hint(int16_t size)
{
    return size == UI_SIZE_UNSET || size == UI_SIZE_CONTENT || size < 0;
}

// Turns a style size into pixels. Hint sizes are settled first and never go below 0, a percentage
// is taken of parent_len (50 percent of 200 is 100), and other values are pixels already.
int32_t ui_size_len(int16_t size, int32_t parent_len, int32_t hint_len)
{
    if (ui_size_is_hint(size))
        return std::max(hint_len, 0);
    if (ui_is_pct(size))
        return parent_len * ui_pct_value(size) / 100;
    return size;
}

QSize ui_size_hint(const QWidget *w)
{
    const QSize hint = w->sizeHint();
    // A plain widget without a layout reports an invalid hint; its current size stands in.
    return hint.isValid() ? hint : w->size();
}

bool ui_in_flex(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    if (!parent)
        return false;
    // The cast gives null for a parent with no layout or one of another kind, so both count as not
    // in a flex.
    auto *flex = dynamic_cast<ui_flex_layout_t *>(parent->layout());
    const ui_style_t *s = ui_style_find(w);
    return flex && flex->holds(w) && !(s && s->floating);
}

// Lists the children that take part, with lengths along and across the flow. Negative avail values
// mean that no space has been assigned yet, so percentages refer to the parent's current contents
// rectangle.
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
        const int16_t size_w = s ? s->w : UI_SIZE_UNSET;
        const int16_t size_h = s ? s->h : UI_SIZE_UNSET;
        // Asked for only when a dimension needs it; otherwise the invalid QSize is passed along
        // but not used.
        const QSize hint = ui_size_is_hint(size_w) || ui_size_is_hint(size_h) ? ui_size_hint(w) : QSize();
        int32_t width = ui_size_len(size_w, parent_w, hint.width());
        int32_t height = ui_size_len(size_h, parent_h, hint.height());
        // Applies to the height in both flow directions, so it limits the main length in a column
        // and the cross length in a row.
        if (s && s->min_h > height)
            height = s->min_h;
        const uint8_t grow = s ? s->grow : 0;
        out.push_back({item, column() ? height : width, column() ? width : height, grow});
    }
    // Reversed before setGeometry splits tracks, so with wrapping the last child lands in the
    // first track.
    if (flow & UI_FLEX_FLOW_REVERSE)
        std::reverse(out.begin(), out.end());
    return out;
}

QSize ui_flex_layout_t::minimumSize() const
{
    int32_t main = 0;
    int32_t cross = 0;
    int32_t n = 0;
    const bool wrap = (flow & UI_FLEX_FLOW_WRAP) != 0;
    for (QLayoutItem *item : items) {
        const QWidget *w = item->widget();
        if (!w || w->isHidden())
            continue;
        const ui_style_t *s = ui_style_find(w);
        if (s && s->floating)
            continue;
        ++n;
        const int16_t main_size = s ? (column() ? s->h : s->w) : UI_SIZE_UNSET;
        const int16_t cross_size = s ? (column() ? s->w : s->h) : UI_SIZE_UNSET;
        const QSize hint = ui_size_is_hint(main_size) || ui_size_is_hint(cross_size) ? ui_size_hint(w) : QSize();
        // A share of this widget or a grow factor needs nothing; a minimum height always holds.
        int32_t len = 0;
        if (!ui_is_pct(main_size) && !(s && s->grow))
            len = ui_size_len(main_size, 0, column() ? hint.height() : hint.width());
        int32_t across =
            ui_is_pct(cross_size) ? 0 : ui_size_len(cross_size, 0, column() ? hint.width() : hint.height());
        if (s && s->min_h > 0) {
            if (column())
                len = std::max<int32_t>(len, s->min_h);
            else
                across = std::max<int32_t>(across, s->min_h);
        }
        // When wrapping, each item can have a track to itself, so the longest one decides. Lengths
        // 30, 50 and 40 with gap 5 need 50 wrapped and 130 unwrapped.
        main = wrap ? std::max(main, len) : main + len;
        cross = std::max(cross, across);
    }
    if (!wrap && n > 1)
        main += gap() * (n - 1);
    return column() ? QSize(cross, main) : QSize(main, cross);
}

QSize ui_flex_layout_t::sizeHint() const
{
    // Measures everything as one line, even for a wrapping flow.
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

// Works in three passes: split the items into tracks, place the tracks across the flow, then share
// out and place the items within each track.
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
    // Tracks are half-open index ranges into placed; used is the length of the current one, gaps
    // included.
    size_t first = 0;
    int32_t used = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        // A growing item claims no length here, as its share is known only once its track is
        // complete; its gap still counts.
        const int32_t len = placed[i].grow ? 0 : placed[i].main;
        // With 100 available and gap 10, lengths 40, 40 and 30 give tracks {0, 2} and {2, 3},
        // since 90 + 10 + 30 is too long. Requiring i > first keeps an oversized item from leaving
        // an empty track before it.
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
    // A single unwrapped track takes the full cross size, so items align against the whole
    // rectangle and track_place has no space left to distribute.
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
            // Clamped so that growing items shrink to 0, not below, when the fixed lengths and
            // gaps already fill the track.
            int32_t rest = std::max(avail_main - fixed, 0);
            for (size_t i = b; i < e; ++i) {
                if (!placed[i].grow)
                    continue;
                // Dividing what is left by the remaining factors loses no pixel to rounding: 100
                // among three items of factor 1 gives 33, 33 and 34.
                const int32_t share = rest * placed[i].grow / grow_sum;
                placed[i].main = share;
                rest -= share;
                grow_sum -= placed[i].grow;
                // Once the shares are counted in, a track with growing items has no free length
                // left, so main_place no longer shifts it.
                fixed += share;
            }
        }
        int32_t main_pos = 0;
        int32_t extra = 0;
        ui_flex_place(main_place, avail_main, fixed, n, &main_pos, &extra);
        for (size_t i = b; i < e; ++i) {
            // Stays 0 for other values of cross_place, which puts the item at the track's start
            // edge.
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
            // The widget pointer needs no check, because measure leaves out items without one.
            placed[i].item->widget()->setGeometry(r);
            main_pos += placed[i].main + g + extra;
        }
        cross_pos += track_cross[t] + g + track_extra;
    }
}
