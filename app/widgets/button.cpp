// The push or latch button: gradient box, optional centred text (a line too wide for the
// button shows its beginning), optional level bar.
#include "app/widgets/button.h"

#include <QEvent>
#include <QPainter>
#include <array>
#include <cstdarg>
#include <string>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/widgets/fit_label.h"

// Builds a button whose colours come from the style helpers and whose label and level bar are
// child widgets made on demand. button_create sets the idle look and scheme 0; the setters then
// make a child on first use and update it afterwards. Both children are placed by hand from
// contentsRect(): once when they are given content, and again by resizeEvent, while a font change
// moves the label alone. Functions taking a button accept null and then do nothing, or return ""
// or nullptr.
const widget_class_t button_class = {"button", 80, 40};

namespace {

// Height 4, emerald for both parts; the main part keeps the theme's muted opacity.
constexpr button_bar_look_t BUTTON_BAR_LOOK = {4, UI_COLOR_EMERALD, 51, UI_COLOR_EMERALD};
constexpr int32_t BAR_MIN = 0;
constexpr int32_t BAR_MAX = 100;

struct button_scheme_t {
    uint16_t bg;
    uint16_t grad;
};

// Indexed by the kind passed to button_set_scheme, so the order of the rows is part of the
// interface. Row 0 is also the fallback.
constexpr std::array<button_scheme_t, 5> button_schemes = {{
    {UI_COLOR_AZURE, 0x020F},
    {UI_COLOR_CRIMSON, UI_COLOR_MAROON},
    {UI_COLOR_AMBER, 0x6A40},
    {UI_COLOR_EMERALD, UI_COLOR_PINE},
    {UI_COLOR_LEAF, 0x0300},
}};

} // namespace

bar_t::bar_t(QWidget *parent, uint16_t main_color, uint8_t main_opa, uint16_t ind_color)
    : QWidget(parent), main_565(main_color), main_alpha(main_opa), ind_565(ind_color)
{
    // Clicks on the bar go through to the button beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void bar_t::set_value(int32_t v)
{
    level = std::clamp(v, BAR_MIN, BAR_MAX);
    update();
}

void bar_t::set_colors(uint16_t main_color, uint16_t ind_color)
{
    main_565 = main_color;
    ind_565 = ind_color;
    update();
}

// Integer division rounds down: at width 76, level 50 gives 38 and level 33 gives 25 (2508 / 100).
// Level 100 gives the full width.
int32_t bar_t::ind_width() const
{
    return (level - BAR_MIN) * width() / (BAR_MAX - BAR_MIN);
}

void bar_t::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ui_color(main_565, main_alpha));
    p.fillRect(QRect(0, 0, ind_width(), height()), ui_color(ind_565));
}

button_t::button_t(QWidget *parent, const widget_class_t *widget_cls) : widget_base_t(parent, widget_cls)
{
}

// The label takes the content area; a text larger than that is centred on it and reaches into
// the padding (a content-sized label in the button), never beyond the button itself.
void button_t::place_label()
{
    if (!label)
        return;
    const QRect content = contentsRect();
    QSize need = label->sizeHint();
    // A wrapping label is measured at the content width, so only its height can exceed the content
    // area.
    if (label->wordWrap())
        need = QSize(content.width(), label->heightForWidth(content.width()));
    QRect r = content;
    if (need.width() > r.width()) {
        // setLeft keeps the right edge and so changes the width, which is why setWidth must
        // follow. With content from x = 2 to 77 and a text 100 wide, the centre is 39 and the
        // label runs from -11 to 88; the final intersection cuts it to 0 .. 79 in a button 80
        // wide.
        r.setLeft(content.center().x() - need.width() / 2);
        r.setWidth(need.width());
    }
    if (need.height() > r.height()) {
        r.setTop(content.center().y() - need.height() / 2);
        r.setHeight(need.height());
    }
    label->setGeometry(r.intersected(rect()));
}

void button_t::changeEvent(QEvent *event)
{
    widget_base_t::changeEvent(event);
    // A new font changes the label's size hint without resizing the button, so resizeEvent would
    // not run for it.
    if (event->type() == QEvent::FontChange)
        place_label();
}

void button_t::resizeEvent(QResizeEvent *event)
{
    widget_base_t::resizeEvent(event);
    const QRect content = contentsRect();
    place_label();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With content rows 2 to
    // 37 and a height of 4, the bar starts at 34 and ends on row 37.
    if (bar)
        bar->setGeometry(content.left(), content.bottom() + 1 - bar->height(), content.width(), bar->height());
}

button_t *button_create(QWidget *parent)
{
    auto *btn = new button_t(parent, &button_class);
    ui_set_pad(btn, 2);
    ui_set_radius(btn, 4);
    ui_set_bg(btn, UI_COLOR_GREY_36, UI_OPA_COVER);
    ui_set_grad(btn, UI_COLOR_GREY_19);
    ui_style_t *s = ui_style(btn);
    // Keeps the border colour the style already holds and sets only its width and opacity.
    ui_set_border(btn, 1, s->main.border_color, 102);
    button_set_scheme(btn, 0);
    return btn;
}

void button_set_scheme(button_t *btn, uint32_t kind)
{
    if (!btn)
        return;
    // An unknown kind, such as 7, selects row 0. A negative number converted to uint32_t becomes
    // large and ends there too.
    const button_scheme_t &scheme = button_schemes[kind < button_schemes.size() ? kind : 0];
    ui_set_active_bg(btn, scheme.bg);
    ui_set_active_grad(btn, scheme.grad);
}

void button_set_text(button_t *btn, const char *text)
{
    if (!btn)
        return;
    const bool empty = !text || !*text;
    if (!btn->label) {
        if (empty)
            return;
        btn->label = new fit_label_t(btn);
        btn->label->setTextFormat(Qt::PlainText);
        btn->label->setAlignment(Qt::AlignCenter);
        btn->label->setAttribute(Qt::WA_TransparentForMouseEvents);
        ui_set_text_color(btn->label, UI_COLOR_WHITE);
        // A child added to a parent that is already on screen stays hidden until it is shown.
        btn->label->show();
    }
    // The button keeps its own UTF-8 copy, which button_get_text hands out. The label must have
    // its new text before place_label, which measures it.
    btn->text = empty ? QByteArray() : QByteArray(text);
    btn->label->setText(QString::fromUtf8(btn->text));
    btn->label->setVisible(!empty);
    btn->place_label();
}

void button_set_text_fmt(button_t *btn, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = ui_vformat(fmt, args);
    va_end(args);
    if (!text.empty())
        button_set_text(btn, text.c_str());
}

void button_set_bar(button_t *btn, int32_t value)
{
    button_show_bar(btn, BUTTON_BAR_LOOK, value);
}

void button_show_bar(button_t *btn, const button_bar_look_t &look, int32_t value)
{
    if (!btn)
        return;
    // look counts only while there is no bar; later calls change just the value. The geometry is
    // set here because resizeEvent may not run again after the bar is made.
    if (!btn->bar) {
        btn->bar = new bar_t(btn, look.main_color, look.main_opa, look.ind_color);
        const QRect content = btn->contentsRect();
        btn->bar->setGeometry(content.left(), content.bottom() + 1 - look.height, content.width(), look.height);
        btn->bar->show();
    }
    btn->bar->set_value(value);
}

// The pointer belongs to the button's own text, so it must not be kept across the next
// button_set_text.
const char *button_get_text(const button_t *btn)
{
    return btn ? btn->text.constData() : "";
}

QLabel *button_get_label(const button_t *btn)
{
    return btn ? btn->label : nullptr;
}

bar_t *button_get_bar(const button_t *btn)
{
    return btn ? btn->bar : nullptr;
}
