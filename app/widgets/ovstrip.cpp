// The overview strip: meters and fader on the left; name, gain and lamps, 48v/M/S, EQ
// thumbnail, pan and dB text on the right; an optional send panel beside it.
#include "app/widgets/ovstrip.h"

#include <QLayout>
#include <algorithm>
#include <cstdio>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/meter.h"
#include "app/widgets/strip.h"

const widget_class_t ovstrip_class = {"ovstrip", 140, 272};

namespace {

constexpr uint16_t OVSTRIP_BG = UI_COLOR_NAVY;
constexpr uint16_t OVSTRIP_BORDER = UI_COLOR_MIST;
constexpr uint8_t OVSTRIP_BORDER_OPA = 153;
constexpr uint16_t OVSTRIP_TEXT_COLOR = UI_COLOR_WHITE;
constexpr int32_t OVSTRIP_SMALL_FONT_PX = 12;
constexpr int32_t OVSTRIP_METER_VALUE = 100;
constexpr int16_t OVSTRIP_METER_WIDTH = 8;
constexpr int16_t OVSTRIP_LAMP_W = 14;
constexpr int16_t OVSTRIP_LAMP_H = 10;
constexpr int16_t OVSTRIP_LAMP_BOX_W = 32;
constexpr uint16_t OVSTRIP_LAMP_OFF = UI_COLOR_BLACK;
constexpr uint16_t OVSTRIP_G_LAMP_ON = 0x1FA0;
constexpr uint16_t OVSTRIP_C_LAMP_ON = 0xD040;
constexpr uint16_t OVSTRIP_EQ_BG = UI_COLOR_GREY_13;
constexpr uint16_t OVSTRIP_EQ_BORDER = UI_COLOR_WHITE;
constexpr uint8_t OVSTRIP_EQ_BORDER_OPA = 76;
constexpr uint16_t OVSTRIP_EQ_CURVE = UI_COLOR_BLUE; // the palette's main blue
constexpr uint8_t OVSTRIP_EQ_FILL_OPA = 204;
constexpr uint32_t OVSTRIP_SCHEME_RED = 1;
constexpr uint32_t OVSTRIP_SCHEME_GREEN = 3;

constexpr strip_fader_opts_t OVSTRIP_FADER_OPTS = {"res/common/img_slider_smallest.png", 0, 4, -1, 0};

// A child's length in a flex row: its pixel size when its style gives one, else its hint.
bool ovstrip_is_px(int16_t size)
{
    return size >= 0 && !(size & UI_COORD_SPEC);
}

QSize ovstrip_child_size(const QWidget *w)
{
    const ui_style_t *s = ui_style_find(w);
    const QSize hint = w->sizeHint();
    return {s && ovstrip_is_px(s->w) ? s->w : hint.width(), s && ovstrip_is_px(s->h) ? s->h : hint.height()};
}

// A wrapping row of fixed width whose content height is that of the rows it wraps into.
class ovstrip_wrap_box_t : public ui_box_t {
public:
    using ui_box_t::ui_box_t;

    QSize sizeHint() const override
    {
        const ui_style_t *s = ui_style_find(this);
        const QMargins m = contentsMargins();
        const int32_t width = s && ovstrip_is_px(s->w) ? s->w : this->width();
        const int32_t avail = width - m.left() - m.right();
        const int32_t gap = s ? s->gap : 0;
        int32_t used = 0;
        int32_t row_h = 0;
        int32_t total = 0;
        bool first = true;
        for (int i = 0; layout() && i < layout()->count(); ++i) {
            const QWidget *w = layout()->itemAt(i)->widget();
            if (!w || w->isHidden())
                continue;
            const QSize size = ovstrip_child_size(w);
            if (!first && used + gap + size.width() > avail) {
                total += row_h + gap;
                used = size.width();
                row_h = size.height();
            } else {
                used += (first ? 0 : gap) + size.width();
                row_h = std::max<int32_t>(row_h, size.height());
            }
            first = false;
        }
        return {width, total + row_h + m.top() + m.bottom()};
    }
};

// A plain, transparent box without padding, radius or border.
QWidget *ovstrip_box(QWidget *parent, int16_t w, int16_t h)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, 0, UI_OPA_TRANSP, 0, 0, 0);
    return box;
}

QLabel *ovstrip_label(QWidget *parent, const char *text)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_text_color(label, OVSTRIP_TEXT_COLOR);
    label->setText(QString::fromUtf8(text));
    return label;
}

// A lamp: a black 14 x 10 box that shows on_color while checked.
QWidget *ovstrip_lamp(QWidget *parent, uint16_t on_color)
{
    QWidget *lamp = ovstrip_box(parent, OVSTRIP_LAMP_W, OVSTRIP_LAMP_H);
    ui_set_bg(lamp, OVSTRIP_LAMP_OFF, UI_OPA_COVER);
    ui_set_active_bg(lamp, on_color);
    lamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    return lamp;
}

void ovstrip_build_left(ovstrip_t *strip)
{
    QWidget *column = ovstrip_box(strip->body, -1, UI_PCT(100));
    ui_set_flex(column, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_BETWEEN, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 8);

    QWidget *meter_row = ovstrip_box(column, UI_SIZE_CONTENT, UI_PCT(40));
    ui_set_flex(meter_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 6);
    for (QWidget **meter : {&strip->left_meter, &strip->right_meter}) {
        *meter = meter_create(meter_row);
        ui_set_size(*meter, OVSTRIP_METER_WIDTH, UI_PCT(100));
        meter_set_value(*meter, OVSTRIP_METER_VALUE);
    }

    QWidget *holder = ovstrip_box(column, UI_PCT(100), -1);
    strip->fader = strip_fader_create(strip, holder, OVSTRIP_FADER_OPTS, OVSTRIP_PART_FADER);
}

void ovstrip_build_info(ovstrip_t *strip, QWidget *column)
{
    strip->info_box = ovstrip_box(column, UI_PCT(100), UI_SIZE_CONTENT);
    ui_set_flex(strip->info_box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_AROUND, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 4);
    ui_set_font_px(strip->info_box, OVSTRIP_SMALL_FONT_PX);
    strip->gain_label = ovstrip_label(strip->info_box, "GAIN\n-119.9dB");

    strip->lamp_box = new ovstrip_wrap_box_t(strip->info_box);
    ui_set_box(strip->lamp_box, OVSTRIP_LAMP_BOX_W, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(strip->lamp_box, UI_FLEX_FLOW_ROW_WRAP, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 3);
    ui_set_text_color(strip->lamp_box, OVSTRIP_TEXT_COLOR);
    strip->g_label = ovstrip_label(strip->lamp_box, "G");
    strip->g_lamp = ovstrip_lamp(strip->lamp_box, OVSTRIP_G_LAMP_ON);
    strip->c_label = ovstrip_label(strip->lamp_box, "C");
    strip->c_lamp = ovstrip_lamp(strip->lamp_box, OVSTRIP_C_LAMP_ON);
}

void ovstrip_build_eq(ovstrip_t *strip, QWidget *column)
{
    QWidget *eq_box = ovstrip_box(column, UI_PCT(100), -1);
    QWidget *graph = eqgraph_create(eq_box, nullptr, 0, nullptr, 0);
    ui_set_radius(graph, 4);
    ui_style(graph)->clip_corner = 1;
    ui_set_bg(graph, OVSTRIP_EQ_BG, UI_OPA_TRANSP);
    ui_set_border(graph, 1, OVSTRIP_EQ_BORDER, OVSTRIP_EQ_BORDER_OPA);
    eqgraph_set_compact(graph, true);
    eqgraph_set_curve_color(graph, OVSTRIP_EQ_CURVE);
    eqgraph_set_line(graph, false);
    eqgraph_set_fill_opa(graph, OVSTRIP_EQ_FILL_OPA);
    ui_set_size(graph, UI_PCT(100), UI_PCT(100));
    graph->setAttribute(Qt::WA_TransparentForMouseEvents);
    eqgraph_add_default_bands(graph, OVSTRIP_EQ_BANDS);
    eqgraph_add_hpf(graph, OVSTRIP_EQ_HPF_FREQ, OVSTRIP_EQ_HPF_DESIGN);
    eqgraph_add_lpf(graph, OVSTRIP_EQ_LPF_FREQ, OVSTRIP_EQ_LPF_DESIGN);
    strip->eq_graph = graph;
}

void ovstrip_build_right(ovstrip_t *strip)
{
    QWidget *column = ovstrip_box(strip->body, UI_PCT(71), UI_PCT(100));
    ui_set_flex(column, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_BETWEEN, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 8);

    strip->name_btn = button_create(column);
    ui_set_size(strip->name_btn, UI_PCT(100), UI_PCT(15));
    button_set_text(strip->name_btn, "CHx");
    strip->report_taps(strip->name_btn, OVSTRIP_PART_NAME);

    ovstrip_build_info(strip, column);

    strip->button_row = ovstrip_box(column, UI_PCT(100), UI_PCT(12));
    ui_set_flex(strip->button_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 2);
    ui_set_font_px(strip->button_row, OVSTRIP_SMALL_FONT_PX);
    strip->phantom_btn = strip_row_button(strip, strip->button_row, OVSTRIP_SCHEME_RED, "48v", OVSTRIP_PART_PHANTOM);
    strip->mute_btn = strip_row_button(strip, strip->button_row, OVSTRIP_SCHEME_RED, "M", OVSTRIP_PART_MUTE);
    strip->solo_btn = strip_row_button(strip, strip->button_row, OVSTRIP_SCHEME_GREEN, "S", OVSTRIP_PART_SOLO);

    ovstrip_build_eq(strip, column);

    strip->pan_row = ovstrip_box(column, UI_PCT(100), UI_SIZE_CONTENT);
    ui_set_flex(strip->pan_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                2);
    ui_set_text_color(strip->pan_row, OVSTRIP_TEXT_COLOR);
    ui_set_font_px(strip->pan_row, OVSTRIP_SMALL_FONT_PX);
    ovstrip_label(strip->pan_row, "L");
    strip->pan = pan_create(strip->pan_row);
    ui_set_box(strip->pan, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    strip->pan->setAttribute(Qt::WA_TransparentForMouseEvents);
    ovstrip_label(strip->pan_row, "R");

    strip->level_label = strip_level_label_create(column);
    strip->level_label->setText(QStringLiteral("0dB"));
}

} // namespace

ovstrip_t::ovstrip_t(QWidget *parent) : strip_base_t(parent, &ovstrip_class)
{
}

ovstrip_t *ovstrip_create(QWidget *parent)
{
    auto *strip = new ovstrip_t(parent);
    ui_set_pad(strip, 6);
    ui_set_bg(strip, OVSTRIP_BG, UI_OPA_COVER);
    ui_set_border(strip, 1, OVSTRIP_BORDER, OVSTRIP_BORDER_OPA);
    ui_set_radius(strip, 4);
    ui_style(strip)->clip_corner = 1;
    ui_set_flex(strip, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);

    strip->body = ovstrip_box(strip, UI_PCT(100), UI_PCT(100));
    ui_set_flex(strip->body, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
    ovstrip_build_left(strip);
    ovstrip_build_right(strip);
    return strip;
}

void ovstrip_set_name(QWidget *strip, const char *text)
{
    if (auto *s = qobject_cast<ovstrip_t *>(strip))
        strip_parts_set_name(s, text);
}

void ovstrip_set_gain(QWidget *strip, float db)
{
    auto *s = qobject_cast<ovstrip_t *>(strip);
    if (!s)
        return;
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", static_cast<double>(db));
    char text[48];
    std::snprintf(text, sizeof text, "GAIN\n%sdB", number);
    s->gain_label->setText(QString::fromUtf8(text));
}

void ovstrip_set_gate_lamp(QWidget *strip, bool on)
{
    if (auto *s = qobject_cast<ovstrip_t *>(strip))
        ui_set_checked(s->g_lamp, on);
}

void ovstrip_set_comp_lamp(QWidget *strip, bool on)
{
    if (auto *s = qobject_cast<ovstrip_t *>(strip))
        ui_set_checked(s->c_lamp, on);
}

void ovstrip_set_phantom(QWidget *strip, bool on)
{
    if (auto *s = qobject_cast<ovstrip_t *>(strip))
        s->phantom_btn->setChecked(on);
}

void ovstrip_set_mute(QWidget *strip, bool on)
{
    if (auto *s = qobject_cast<ovstrip_t *>(strip))
        strip_parts_set_mute(s, on);
}

void ovstrip_set_solo(QWidget *strip, bool on)
{
    if (auto *s = qobject_cast<ovstrip_t *>(strip))
        strip_parts_set_solo(s, on);
}

void ovstrip_set_pan(QWidget *strip, int32_t value)
{
    if (auto *s = qobject_cast<ovstrip_t *>(strip))
        pan_set_value(s->pan, value);
}

void ovstrip_set_level(QWidget *strip, float db)
{
    auto *s = qobject_cast<ovstrip_t *>(strip);
    if (!s)
        return;
    strip_parts_set_value(s, db);
    strip_show_level_text(s->level_label, db);
}

void ovstrip_set_stereo(QWidget *strip, bool on)
{
    if (auto *s = qobject_cast<ovstrip_t *>(strip))
        s->right_meter->setVisible(on);
}

void ovstrip_show_sends(QWidget *strip, bool on)
{
    auto *s = qobject_cast<ovstrip_t *>(strip);
    if (!s)
        return;
    if (!s->send_panel) {
        s->send_panel = sendbars_create(s);
        ui_set_grow(s->body, 1);
        ui_set_grow(s->send_panel, 1);
        ui_set_height(s->send_panel, UI_PCT(100));
    }
    s->send_panel->setVisible(on);
}
