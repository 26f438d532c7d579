// The push or latch button: gradient box, optional centred text (a line too wide for the
// button shows its beginning), optional level bar.
#include "app/widgets/button.h"

#include <QEvent>
#include <QPainter>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/widgets/fit_label.h"

const widget_class_t button_class = {"button", 80, 40};

namespace {

constexpr int32_t BUTTON_BAR_HEIGHT = 4;
constexpr uint16_t BUTTON_BAR_COLOR = UI_COLOR_EMERALD;
// The bar's main part keeps the theme's muted opacity.
constexpr uint8_t BUTTON_BAR_MAIN_OPA = 51;

struct button_scheme_t {
    uint16_t bg;
    uint16_t grad;
};

constexpr std::array<button_scheme_t, 5> button_schemes = {{
    {UI_COLOR_AZURE, 0x020F},
    {UI_COLOR_CRIMSON, UI_COLOR_MAROON},
    {UI_COLOR_AMBER, 0x6A40},
    {UI_COLOR_EMERALD, UI_COLOR_PINE},
    {UI_COLOR_LEAF, 0x0300},
}};

} // namespace

bar_t::bar_t(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void bar_t::set_value(int32_t v)
{
    value = std::clamp(v, min, max);
    update();
}

void bar_t::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ui_color(main_color, main_opa));
    const int32_t span = max - min;
    const int32_t ind_w = span > 0 ? (value - min) * width() / span : 0;
    p.fillRect(QRect(0, 0, ind_w, height()), ui_color(ind_color));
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
    if (label->wordWrap())
        need = QSize(content.width(), label->heightForWidth(content.width()));
    QRect r = content;
    if (need.width() > r.width()) {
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
    if (event->type() == QEvent::FontChange)
        place_label();
}

void button_t::resizeEvent(QResizeEvent *event)
{
    widget_base_t::resizeEvent(event);
    const QRect content = contentsRect();
    place_label();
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
    ui_set_border(btn, 1, s->main.border_color, 102);
    button_set_scheme(btn, 0);
    return btn;
}

void button_set_scheme(QWidget *btn, uint32_t kind)
{
    const button_scheme_t &scheme = button_schemes[kind < button_schemes.size() ? kind : 0];
    ui_set_active_bg(btn, scheme.bg);
    ui_set_active_grad(btn, scheme.grad);
}

void button_set_text(QWidget *btn, const char *text)
{
    auto *b = qobject_cast<button_t *>(btn);
    if (!b)
        return;
    const bool empty = !text || !*text;
    if (!b->label) {
        if (empty)
            return;
        b->label = new fit_label_t(b);
        b->label->setTextFormat(Qt::PlainText);
        b->label->setAlignment(Qt::AlignCenter);
        b->label->setAttribute(Qt::WA_TransparentForMouseEvents);
        ui_set_text_color(b->label, UI_COLOR_WHITE);
        b->label->show();
    }
    b->text = empty ? QByteArray() : QByteArray(text);
    b->label->setText(QString::fromUtf8(b->text));
    b->label->setVisible(!empty);
    b->place_label();
}

void button_set_text_fmt(QWidget *btn, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    const int len = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (len <= 0) {
        va_end(args);
        return;
    }
    std::string text(static_cast<size_t>(len), '\0');
    std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    va_end(args);
    button_set_text(btn, text.c_str());
}

void button_set_bar(QWidget *btn, int32_t value)
{
    auto *b = qobject_cast<button_t *>(btn);
    if (!b)
        return;
    if (!b->bar) {
        b->bar = new bar_t(b);
        b->bar->main_color = BUTTON_BAR_COLOR;
        b->bar->main_opa = BUTTON_BAR_MAIN_OPA;
        b->bar->ind_color = BUTTON_BAR_COLOR;
        const QRect content = b->contentsRect();
        b->bar->setGeometry(content.left(), content.bottom() + 1 - BUTTON_BAR_HEIGHT, content.width(),
                            BUTTON_BAR_HEIGHT);
        b->bar->show();
    }
    b->bar->set_value(value);
}

const char *button_get_text(QWidget *btn)
{
    auto *b = qobject_cast<button_t *>(btn);
    return b ? b->text.constData() : "";
}
