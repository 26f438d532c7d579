// The tile: title header, value box, "P" badge and caption; title and value box follow the
// tile's highlight.
#include "app/widgets/tile.h"

#include <QEvent>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/widgets/fit_label.h"

// A tile is a button made of nested boxes: tile_create stacks a header with the title above a
// value box with the value label, and the badge and caption join those boxes on first use. Button
// signals run follow_state, which recolours the title and hands the highlight on to the value box.
// Badge and caption float outside the row layout, so place_children positions them by hand after a
// resize or a new caption. The setters rely on the parts that tile_create makes.
const widget_class_t tile_class = {"tile", 100, 60};

namespace {

constexpr uint16_t TILE_COLOR = UI_COLOR_SLATE;
constexpr uint16_t TILE_ACTIVE_COLOR = UI_COLOR_ORANGE;
constexpr uint16_t TILE_VALUE_COLOR = UI_COLOR_GUNMETAL;
constexpr uint16_t TILE_VALUE_ACTIVE_COLOR = 0x146A;
constexpr uint16_t TILE_TEXT_COLOR = UI_COLOR_WHITE;
constexpr uint16_t TILE_TITLE_ACTIVE_COLOR = UI_COLOR_BLACK;
constexpr int32_t TILE_TITLE_FONT_PX = 16;
constexpr int16_t TILE_VALUE_MIN_H = 16;
constexpr int32_t TILE_BADGE_SIZE = 16;
constexpr int32_t TILE_BADGE_FONT_PX = 14;
constexpr uint16_t TILE_BADGE_COLOR = UI_COLOR_TOMATO;
constexpr int32_t TILE_CAPTION_FONT_PX = 12;
constexpr int32_t TILE_CAPTION_HEIGHT = 14;
constexpr uint16_t TILE_CAPTION_COLOR = UI_COLOR_BLUE;
constexpr uint8_t TILE_CAPTION_OPA = 178;

// The label belongs to parent. Plain text keeps Qt from reading a title such as "<b>" as markup,
// and letting mouse events through makes a press on the text reach the tile.
QLabel *tile_label(QWidget *parent, uint16_t color)
{
    auto *label = new fit_label_t(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_text_color(label, color);
    return label;
}

// Event filter that places the tile's floating children when their boxes change size.
class tile_placer_t : public QObject {
public:
    explicit tile_placer_t(tile_t *placed) : QObject(placed), tile(placed) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A box can change size while the tile keeps its own, for instance when a new title alters
        // the header's height; tile_t::resizeEvent alone would miss that.
        if (event->type() == QEvent::Resize)
            tile->place_children();
        // The event is only watched; returning true would keep the resize from the box itself.
        return false;
    }

private:
    tile_t *tile;
};

} // namespace

tile_t::tile_t(QWidget *parent) : widget_base_t(parent, &tile_class)
{
    // All four signals lead to one slot that reads the button's state afresh, so neither their
    // order nor several of them for one tap matters.
    connect(this, &QAbstractButton::pressed, this, &tile_t::follow_state);
    connect(this, &QAbstractButton::released, this, &tile_t::follow_state);
    connect(this, &QAbstractButton::toggled, this, &tile_t::follow_state);
    connect(this, &widget_base_t::value_changed, this, &tile_t::follow_state);
}

void tile_t::follow_state()
{
    // The constructor connects the signals before tile_create has made the title, so a state
    // change in between finds nothing to colour.
    if (!title)
        return;
    // A checked tile stays highlighted after release, an unchecked one only while held down. The
    // value label keeps its white text in both states.
    const bool active = isChecked() || isDown();
    ui_set_text_color(title, active ? TILE_TITLE_ACTIVE_COLOR : TILE_TEXT_COLOR);
    ui_set_checked(value_box, active);
}

void tile_t::place_children()
{
    // The badge goes in the header's lower right corner: a header of 100 by 20 puts the 16 px
    // badge at 84, 4. A badge is only ever made inside the header, so the header needs no check of
    // its own.
    if (badge)
        badge->move(header->width() - TILE_BADGE_SIZE, header->height() - TILE_BADGE_SIZE);
    if (caption)
        caption->setGeometry(0, -1, caption->sizeHint().width(), TILE_CAPTION_HEIGHT);
}

void tile_t::resizeEvent(QResizeEvent *event)
{
    widget_base_t::resizeEvent(event);
    place_children();
}

tile_t *tile_create(QWidget *parent)
{
    auto *tile = new tile_t(parent);
    ui_set_pad(tile, 0);
    ui_set_radius(tile, 4);
    ui_set_bg(tile, TILE_COLOR, UI_OPA_COVER);
    ui_set_border(tile, 1, TILE_COLOR, UI_OPA_COVER);
    ui_set_active_bg(tile, TILE_ACTIVE_COLOR);
    ui_set_active_border(tile, TILE_ACTIVE_COLOR, UI_OPA_COVER);
    ui_style(tile)->clip_corner = 1;
    ui_set_flex(tile, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_BETWEEN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);

    auto *placer = new tile_placer_t(tile);
    tile->header = ui_box_create(tile);
    ui_set_box(tile->header, UI_PCT(100), UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(tile->header, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    tile->header->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->header->installEventFilter(placer);

    tile->title = tile_label(tile->header, TILE_TEXT_COLOR);
    ui_set_font_px(tile->title, TILE_TITLE_FONT_PX);
    // As wide as the header, so that a long title shows its beginning.
    ui_set_width(tile->title, UI_PCT(100));

    tile->value_box = ui_box_create(tile);
    ui_set_box(tile->value_box, UI_PCT(100), -1, 0, UI_OPA_COVER, TILE_VALUE_COLOR, 0, 0);
    // Keeps the box from collapsing while the value label is hidden.
    ui_style(tile->value_box)->min_h = TILE_VALUE_MIN_H;
    ui_set_active_bg(tile->value_box, TILE_VALUE_ACTIVE_COLOR);
    ui_set_flex(tile->value_box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                0);
    tile->value_box->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->value_box->installEventFilter(placer);

    tile->value_label = tile_label(tile->value_box, TILE_TEXT_COLOR);
    return tile;
}

void tile_set_title(tile_t *t, const char *text)
{
    if (!t)
        return;
    t->title->setText(QString::fromUtf8(text ? text : ""));
    // The header takes its height from the title, so the layout has to ask for its size again.
    t->header->updateGeometry();
}

void tile_set_value(tile_t *t, const char *text)
{
    if (!t)
        return;
    const bool empty = !text || !*text;
    t->value_label->setText(QString::fromUtf8(empty ? "" : text));
    t->value_label->setVisible(!empty);
}

void tile_set_badge_hidden(tile_t *t, bool hide)
{
    if (!t)
        return;
    // Made on the first call even when hide is true; later calls only switch its visibility.
    if (!t->badge) {
        t->badge = tile_label(t->header, TILE_TEXT_COLOR);
        ui_set_floating(t->badge, true);
        ui_set_pad(t->badge, 0);
        ui_set_border(t->badge, 1, UI_COLOR_BLACK, UI_OPA_COVER);
        ui_set_bg(t->badge, TILE_BADGE_COLOR, UI_OPA_COVER);
        ui_set_font_px(t->badge, TILE_BADGE_FONT_PX);
        ui_set_size(t->badge, TILE_BADGE_SIZE, TILE_BADGE_SIZE);
        t->badge->setText(QStringLiteral("P"));
        // The header may already have its final size, and then no resize event would come to place
        // the new badge.
        t->place_children();
    }
    t->badge->setVisible(!hide);
}

void tile_set_caption(tile_t *t, const char *text)
{
    if (!t)
        return;
    if (!t->caption) {
        t->caption = tile_label(t->value_box, TILE_TEXT_COLOR);
        t->caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ui_set_floating(t->caption, true);
        ui_set_pad_sides(t->caption, 1, 1, 0, 0);
        ui_set_bg(t->caption, TILE_CAPTION_COLOR, TILE_CAPTION_OPA);
        ui_set_font_px(t->caption, TILE_CAPTION_FONT_PX);
    }
    const bool empty = !text || !*text;
    t->caption->setText(QString::fromUtf8(empty ? "" : text));
    // After setText, since the caption's width comes from its new text, and before it is shown, so
    // that it does not appear with its old size.
    t->place_children();
    t->caption->setVisible(!empty);
}

QWidget *tile_get_header(const tile_t *tile)
{
    return tile ? tile->header : nullptr;
}

QLabel *tile_get_title(const tile_t *tile)
{
    return tile ? tile->title : nullptr;
}

QWidget *tile_get_value_box(const tile_t *tile)
{
    return tile ? tile->value_box : nullptr;
}

QLabel *tile_get_value_label(const tile_t *tile)
{
    return tile ? tile->value_label : nullptr;
}

QLabel *tile_get_badge(const tile_t *tile)
{
    return tile ? tile->badge : nullptr;
}

QLabel *tile_get_caption(const tile_t *tile)
{
    return tile ? tile->caption : nullptr;
}
