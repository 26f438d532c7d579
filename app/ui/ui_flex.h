// The flex layout the style helpers give a widget: its children placed the way the screen's
// flex rules place them, and the size values (pixels, shares of the parent, content) it reads.
#pragma once

#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/ui/ui_util.h"

// A size value that is a share of the parent (UI_PCT), and that share in per cent.
bool ui_is_pct(int16_t v);
int32_t ui_pct_value(int16_t v);
// The length a size value stands for: pixels, a share of the parent's content length, or the hint.
int32_t ui_size_len(int16_t size, int32_t parent_len, int32_t hint_len);
// The size value stands for the widget's hint (unset, content, or negative).
bool ui_size_is_hint(int16_t size);
// The widget's size hint, or its size when it has none. Asked once, and only where a size value
// stands for it: the hint of a widget with a layout measures all of its children, each of them
// its own in turn.
QSize ui_size_hint(const QWidget *w);

// The widget is placed by its parent's flex layout.
bool ui_in_flex(const QWidget *w);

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
    // The room the children cannot do without: they never shrink below their own length, so the
    // main axis needs the lengths of those that do not grow and the gaps between the children
    // (on a wrapping flow, the longest child), the cross axis the widest child. Children sized
    // in shares of this widget follow its size and need nothing. A scroll area holding the
    // widget scrolls over this room.
    QSize minimumSize() const override;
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
