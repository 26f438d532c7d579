// The channel strip, and the look, fader and level text that all strip classes share.
#include "app/widgets/strip.h"

#include <QLayout>
#include <cstdarg>
#include <string>
#include <vector>

#include "app/model/value.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/fit_label.h"

// Builds a channel strip as a flex column of name label, mute and solo buttons and fader, to which
// an enter button, an off button and a level text can be added later. Button taps and fader
// changes leave the strip as a part number, through report_taps and report, while the setters
// carry state back into the widgets. The look, fader and level label builders take a plain QWidget
// or a strip_base_t, so other strip kinds can use them. strip_create has to come first, because
// the add functions find their place from the widgets it made.
const widget_class_t strip_class = {"strip", 84, 420};

namespace {

constexpr uint16_t STRIP_BG = UI_COLOR_NAVY;
constexpr uint16_t STRIP_CHECKED_BG = UI_COLOR_DENIM;
constexpr uint16_t STRIP_CHECKED_BORDER = UI_COLOR_STEEL_BLUE;
constexpr uint16_t STRIP_TEXT_COLOR = UI_COLOR_WHITE;
constexpr int16_t STRIP_BUTTON_HEIGHT = 32;
constexpr int16_t STRIP_NAME_PAD_TOP = 8;
constexpr int16_t STRIP_FADER_PAD = 2;
constexpr int32_t STRIP_FADER_KNOB_RADIUS = 8;
constexpr uint16_t STRIP_LEVEL_BG = UI_COLOR_GREY_36;
constexpr uint16_t STRIP_LEVEL_GRAD = UI_COLOR_GREY_19;
constexpr int16_t STRIP_LEVEL_PAD = 8;

constexpr uint32_t STRIP_SCHEME_BLUE = 0;
constexpr uint32_t STRIP_SCHEME_RED = 1;
constexpr uint32_t STRIP_SCHEME_ORANGE = 2;
constexpr uint32_t STRIP_SCHEME_GREEN = 3;

constexpr strip_fader_opts_t STRIP_FADER_OPTS = {"res/common/img_slider_small.png", 1, 3, 1, 0};

const QFont &strip_font_10()
{
    // Falls back to a lookup by size while the shared font pointer is still null.
    return res_font_10 ? *res_font_10 : *res_font_get(10, false);
}

// A full-width, 32 px button of the strip with a colour scheme and a text.
button_t *strip_button_create(strip_t *strip, uint32_t scheme, bool checkable, const char *text, uint8_t part)
{
    button_t *btn = button_create(strip);
    button_set_scheme(btn, scheme);
    ui_set_size(btn, UI_PCT(100), STRIP_BUTTON_HEIGHT);
    btn->set_click_toggles(checkable);
    button_set_text(btn, text);
    strip->report_taps(btn, part);
    return btn;
}

// Moves child to position index among the children its parent's layout places.
void strip_move_to_index(QWidget *child, int index)
{
    // The parent must already have a layout, since it is used without a check.
    QLayout *layout = child->parentWidget()->layout();
    const int from = layout->indexOf(child);
    if (from < 0 || from == index)
        return;
    // The child is taken out first, so index counts the items without it. Example: with name,
    // mute, solo, holder, enter and index 1, enter is taken from 4, then mute, solo and holder go
    // to tail, and adding back gives name, enter, mute, solo, holder.
    QLayoutItem *item = layout->takeAt(from);
    std::vector<QLayoutItem *> tail;
    while (layout->count() > index)
        tail.push_back(layout->takeAt(index));
    // takeAt hands over ownership of the items, so each one taken has to be added again or its
    // widget is no longer laid out.
    layout->addItem(item);
    for (QLayoutItem *t : tail)
        layout->addItem(t);
    layout->invalidate();
}

// Accepts null because the off button exists only after strip_add_off_button.
void strip_set_checked(QAbstractButton *btn, bool on)
{
    if (btn && btn->isChecked() != on)
        btn->setChecked(on);
}

} // namespace

strip_t::strip_t(QWidget *parent) : strip_base_t(parent, &strip_class)
{
}

void strip_apply_look(QWidget *strip)
{
    ui_set_radius(strip, 4);
    ui_style(strip)->clip_corner = 1;
    ui_set_bg(strip, STRIP_BG, UI_OPA_COVER);
    ui_set_border(strip, 1, STRIP_BG, UI_OPA_COVER);
    ui_set_active_bg(strip, STRIP_CHECKED_BG);
    ui_set_active_border(strip, STRIP_CHECKED_BORDER, UI_OPA_COVER);
    // The opacity is written straight into the style, so its bit in active_set is added by hand;
    // the |= keeps the bits already set there.
    ui_style(strip)->active.bg_opa = UI_OPA_COVER;
    ui_style(strip)->active_set |= UI_LOOK_BG_OPA;
}

QWidget *strip_fader_holder_create(QWidget *parent)
{
    QWidget *holder = ui_box_create(parent);
    ui_set_box(holder, UI_PCT(100), -1, 0, UI_OPA_TRANSP, 0, 0, 0);
    return holder;
}

fader_t *strip_fader_create(strip_base_t *strip, QWidget *holder, const strip_fader_opts_t &opts, uint8_t part)
{
    fader_t *fader = fader_create(holder);
    // Inside a strip the fader is transparent: the strip's colour shows behind track and scale.
    ui_set_box(fader, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_pad_sides(fader, 0, 0, STRIP_FADER_PAD, STRIP_FADER_PAD);
    ui_set_text_color(fader, STRIP_TEXT_COLOR);
    fader->setFont(strip_font_10());
    fader_set_knob_image(fader, res_path(opts.knob));
    // Starts from the fader's current look so that fields not assigned below keep their values.
    fader_look_t look = fader_get_look(fader);
    look.show_labels = opts.show_labels != 0;
    look.centred = true;
    look.tick_len = opts.tick_len;
    look.tick_gap_set = opts.tick_gap_set;
    look.knob_radius = STRIP_FADER_KNOB_RADIUS;
    look.x_offset = opts.x_offset;
    fader_set_look(fader, look);
    // The holder is given no flex layout here, so the fader is placed by hand at the corner of its
    // contents.
    fader->move(holder->contentsRect().topLeft());
    // With the strip as context object, Qt drops the connection when the strip is destroyed, so
    // the captured pointer is not used after that.
    QObject::connect(fader, &widget_base_t::value_changed, strip, [strip, part] { strip->report(part); });
    return fader;
}

QLabel *strip_level_label_create(QWidget *parent)
{
    auto *label = new label_t(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_box(label, UI_PCT(90), UI_SIZE_CONTENT, STRIP_LEVEL_PAD, UI_OPA_COVER, STRIP_LEVEL_BG, 4, 0);
    // Replaces the uniform padding set just above: none at the sides, 8 px at top and bottom.
    ui_set_pad_sides(label, 0, 0, STRIP_LEVEL_PAD, STRIP_LEVEL_PAD);
    ui_set_grad(label, STRIP_LEVEL_GRAD);
    ui_set_text_color(label, STRIP_TEXT_COLOR);
    return label;
}

void strip_show_level_text(QLabel *label, float db)
{
    // The level goes through the raw fader value first, so the text shows what that raw value
    // stands for, not db itself.
    label->setText(QString::fromUtf8(value_format(VALUE_KIND_FADER, value_float_to_raw(VALUE_KIND_FADER, db))));
}

strip_t *strip_create(QWidget *parent)
{
    auto *strip = new strip_t(parent);
    ui_set_pad(strip, 2);
    strip_apply_look(strip);
    ui_set_flex(strip, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);

    strip->name_label = new fit_label_t(strip);
    strip->name_label->setTextFormat(Qt::PlainText);
    strip->name_label->setAlignment(Qt::AlignCenter);
    strip->name_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_pad_sides(strip->name_label, 0, 0, STRIP_NAME_PAD_TOP, 0);
    ui_set_text_color(strip->name_label, STRIP_TEXT_COLOR);
    ui_set_width(strip->name_label, UI_PCT(100));
    strip->name_label->setText(QStringLiteral("CH"));

    strip->mute_btn = strip_button_create(strip, STRIP_SCHEME_RED, true, "MUTE", STRIP_PART_MUTE);
    strip->solo_btn = strip_button_create(strip, STRIP_SCHEME_ORANGE, true, "SOLO", STRIP_PART_SOLO);
    strip->fader_holder = strip_fader_holder_create(strip);
    strip->fader = strip_fader_create(strip, strip->fader_holder, STRIP_FADER_OPTS, STRIP_PART_FADER);
    return strip;
}

void strip_add_enter_button(strip_t *s)
{
    if (s->enter_btn)
        return;
    s->enter_btn = strip_button_create(s, STRIP_SCHEME_BLUE, false, "ENTER", STRIP_PART_ENTER);
    // The name label stands before the new button, so its index still holds once the button is
    // taken out.
    strip_move_to_index(s->enter_btn, s->layout()->indexOf(s->name_label) + 1);
}

void strip_add_off_button(strip_t *s)
{
    if (s->off_btn)
        return;
    s->off_btn = strip_button_create(s, STRIP_SCHEME_GREEN, true, "OFF", STRIP_PART_OFF);
    // Taking the mute button's index pushes mute one place down. Enter goes right after the name
    // and off right before mute, so the order comes out the same whichever is added first.
    strip_move_to_index(s->off_btn, s->layout()->indexOf(s->mute_btn));
}

void strip_add_value_label(strip_t *s)
{
    if (s->value_label)
        return;
    s->value_label = strip_level_label_create(s);
    // Starts with the fader's present level, so the text is right before the next strip_set_value.
    strip_show_level_text(s->value_label, fader_get_value(s->fader));
    strip_move_to_index(s->value_label, s->layout()->indexOf(s->fader_holder) + 1);
}

void strip_set_name(strip_t *s, const char *text)
{
    // Null and "" both clear and hide the label; a later non-empty name shows it again.
    const bool empty = !text || !*text;
    s->name_label->setText(QString::fromUtf8(empty ? "" : text));
    s->name_label->setVisible(!empty);
}

void strip_set_name_fmt(strip_t *strip, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = ui_vformat(fmt, args);
    va_end(args);
    // An empty result leaves the old name standing, so clearing a name takes strip_set_name.
    if (!text.empty())
        strip_set_name(strip, text.c_str());
}

void strip_set_off(strip_t *strip, bool on)
{
    strip_set_checked(strip->off_btn, on);
}

void strip_set_mute(strip_t *strip, bool on)
{
    strip_set_checked(strip->mute_btn, on);
}

void strip_set_solo(strip_t *strip, bool on)
{
    strip_set_checked(strip->solo_btn, on);
}

void strip_set_value(strip_t *strip, float db)
{
    fader_set_value(strip->fader, db);
    // The text is made from db as passed in, not read back from the fader.
    if (strip->value_label)
        strip_show_level_text(strip->value_label, db);
}

QLabel *strip_get_name_label(const strip_t *strip)
{
    return strip->name_label;
}

button_t *strip_get_enter_btn(const strip_t *strip)
{
    // Null until strip_add_enter_button has run; the off button and value label likewise wait for
    // their add functions.
    return strip->enter_btn;
}

button_t *strip_get_off_btn(const strip_t *strip)
{
    return strip->off_btn;
}

button_t *strip_get_mute_btn(const strip_t *strip)
{
    return strip->mute_btn;
}

button_t *strip_get_solo_btn(const strip_t *strip)
{
    return strip->solo_btn;
}

QWidget *strip_get_fader_holder(const strip_t *strip)
{
    return strip->fader_holder;
}

fader_t *strip_get_fader(const strip_t *strip)
{
    return strip->fader;
}

QLabel *strip_get_value_label(const strip_t *strip)
{
    return strip->value_label;
}

button_t *strip_row_button(strip_base_t *strip, QWidget *row, uint32_t scheme, const char *text, uint8_t part)
{
    button_t *btn = button_create(row);
    button_set_scheme(btn, scheme);
    ui_set_height(btn, UI_PCT(100));
    // Buttons made here share the free width of a flex row equally, as each grows by 1.
    ui_set_grow(btn, 1);
    btn->set_click_toggles(true);
    button_set_text(btn, text);
    strip->report_taps(btn, part);
    return btn;
}

void strip_parts_set_name(strip_parts_t *parts, const char *text)
{
    // The button stays visible for an empty name, unlike the label in strip_set_name.
    button_set_text(parts->name_btn, text);
}

void strip_parts_set_value(strip_parts_t *parts, float db)
{
    fader_set_value(parts->fader, db);
}

void strip_parts_set_mute(strip_parts_t *parts, bool on)
{
    // The button must exist here, as this does not go through strip_set_checked and its null
    // check.
    parts->mute_btn->setChecked(on);
}

void strip_parts_set_solo(strip_parts_t *parts, bool on)
{
    parts->solo_btn->setChecked(on);
}
