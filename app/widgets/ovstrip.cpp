// The overview strip: meters and fader on the left; name, gain and lamps, 48v/M/S, EQ
// thumbnail, pan and dB text on the right; an optional send panel beside it.
#include "app/widgets/ovstrip.h"

#include <QLayout>
#include <algorithm>
#include <cstdio>

#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/label.h"
#include "app/widgets/meter.h"
#include "app/widgets/strip.h"

// Builds a full channel strip as nested flex boxes and keeps a pointer to each part that changes
// later. The strip is a row that holds the body and, once asked for, the send panel; the body
// holds a left column of meters and fader and a right column with the rest. The setters write
// through the stored pointers, so they depend on ovstrip_create having run both build steps.
// ovstrip_set_layout turns the one set of parts into four arrangements by hiding, moving and
// resizing them, and builds nothing new. The public functions accept a null strip: setters do
// nothing and getters return nullptr.
const widget_class_t ovstrip_class = {"ovstrip", 140, 272};

namespace {

constexpr uint16_t OVSTRIP_BG = UI_COLOR_NAVY;
constexpr uint16_t OVSTRIP_BORDER = UI_COLOR_MIST;
constexpr uint8_t OVSTRIP_BORDER_OPA = 153;
constexpr uint16_t OVSTRIP_TEXT_COLOR = UI_COLOR_WHITE;
constexpr int32_t OVSTRIP_SMALL_FONT_PX = 12;
// The level both meters show until a page sets another one through the meter getters.
constexpr int32_t OVSTRIP_METER_VALUE = 100;
constexpr int16_t OVSTRIP_METER_WIDTH = 8;
constexpr int16_t OVSTRIP_LAMP_W = 14;
constexpr int16_t OVSTRIP_LAMP_H = 10;
// Wide enough for one label and its lamp, which makes the lamp box wrap into a G row and a C row.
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
    // A negative length such as -1, or one with UI_COORD_SPEC bits, is not a pixel count, and the
    // caller falls back to the hint.
    return size >= 0 && !(size & UI_COORD_SPEC);
}

QSize ovstrip_child_size(const QWidget *w)
{
    const ui_style_t *s = ui_style_find(w);
    const QSize hint = w->sizeHint();
    // Width and height are decided separately, so a child with a fixed width can still take its
    // height from the hint. A widget without a style uses the hint for both.
    return {s && ovstrip_is_px(s->w) ? s->w : hint.width(), s && ovstrip_is_px(s->h) ? s->h : hint.height()};
}

// A wrapping row of fixed width whose content height is that of the rows it wraps into.
class ovstrip_wrap_box_t : public ui_box_t {
public:
    using ui_box_t::ui_box_t;

    // Repeats the row wrapping in numbers to learn the height. total holds the finished rows with
    // their gaps, while used and row_h describe the row being filled, which is added only at the
    // return. With no margins, a gap of 3, 9 x 15 labels and 14 x 10 lamps in 32 px, G and its
    // lamp use 26; the C label would make 38, so it starts a second row and the height is 15 + 3 +
    // 15 = 33.
    QSize sizeHint() const override
    {
        const ui_style_t *s = ui_style_find(this);
        const QMargins m = contentsMargins();
        // With a percentage width, as in the return and bus layouts, the box's current width is
        // used instead.
        const int32_t width = s && ovstrip_is_px(s->w) ? s->w : this->width();
        const int32_t avail = width - m.left() - m.right();
        const int32_t gap = s ? s->gap : 0;
        int32_t used = 0;
        int32_t row_h = 0;
        int32_t total = 0;
        bool first = true;
        for (int i = 0; layout() && i < layout()->count(); ++i) {
            const QWidget *w = layout()->itemAt(i)->widget();
            // Hidden children take no room, so the height shrinks when a layout hides the G pair.
            // isHidden is used rather than !isVisible because children of a strip not yet on
            // screen must still count.
            if (!w || w->isHidden())
                continue;
            const QSize size = ovstrip_child_size(w);
            // The first child never wraps, even when it is wider than the box; otherwise an empty
            // row would be counted above it.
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
    auto *label = new label_t(parent);
    // Plain text keeps Qt from reading markup into a label's text, which may come from a
    // translation.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    // Taps on the text go through to the widget behind it.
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
    // The lit colour is only stored here; ui_set_checked on the lamp switches to it.
    ui_set_active_bg(lamp, on_color);
    lamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    return lamp;
}

// Moves a widget to the end of a flex container and shows it.
void ovstrip_move_into(QWidget *w, QWidget *parent)
{
    // A widget already in the container keeps its place, so applying the same arrangement again
    // does not reorder it.
    if (w->parentWidget() != parent)
        w->setParent(parent);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    w->show();
}

} // namespace

void ovstrip_t::build_left()
{
    QWidget *column = ovstrip_box(body, -1, UI_PCT(100));
    ui_set_flex(column, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_BETWEEN, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 8);

    QWidget *meter_row = ovstrip_box(column, UI_SIZE_CONTENT, UI_PCT(40));
    ui_set_flex(meter_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 6);
    // The loop goes over the addresses of the two members, so both meters get the same set-up and
    // the left one comes first in the row.
    for (meter_widget_t **meter : {&left_meter, &right_meter}) {
        *meter = meter_create(meter_row);
        // Replaces the default size from meter_create: the height now follows the row, and each
        // resize renders the meter's pictures again.
        ui_set_size(*meter, OVSTRIP_METER_WIDTH, UI_PCT(100));
        meter_set_value(*meter, OVSTRIP_METER_VALUE);
    }

    QWidget *holder = ovstrip_box(column, UI_PCT(100), -1);
    fader = strip_fader_create(this, holder, OVSTRIP_FADER_OPTS, OVSTRIP_PART_FADER);
}

void ovstrip_t::build_info(QWidget *column)
{
    info_box = ovstrip_box(column, UI_PCT(100), UI_SIZE_CONTENT);
    ui_set_flex(info_box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_AROUND, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 4);
    ui_set_font_px(info_box, OVSTRIP_SMALL_FONT_PX);
    // Starts with the same two-line form that ovstrip_set_gain writes.
    gain_label = ovstrip_label(info_box, "GAIN\n-119.9dB");

    // The height is UI_SIZE_CONTENT, so it rests on the sizeHint of the wrapping box, which knows
    // how many rows there are.
    lamp_box = new ovstrip_wrap_box_t(info_box);
    ui_set_box(lamp_box, OVSTRIP_LAMP_BOX_W, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(lamp_box, UI_FLEX_FLOW_ROW_WRAP, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 3);
    ui_set_text_color(lamp_box, OVSTRIP_TEXT_COLOR);
    // The creation order makes the pairs: each label must come directly before its lamp, or
    // wrapping would put a lamp beside the wrong letter.
    g_label = ovstrip_label(lamp_box, "G");
    g_lamp = ovstrip_lamp(lamp_box, OVSTRIP_G_LAMP_ON);
    c_label = ovstrip_label(lamp_box, "C");
    c_lamp = ovstrip_lamp(lamp_box, OVSTRIP_C_LAMP_ON);
}

// Sets up the EQ thumbnail for display only: it ignores the mouse and draws in compact form. It
// starts with default bands plus a high-pass and a low-pass filter; pages reach the graph through
// ovstrip_get_eq_graph.
void ovstrip_t::build_eq(QWidget *column)
{
    QWidget *eq_box = ovstrip_box(column, UI_PCT(100), -1);
    eqgraph_widget_t *graph = eqgraph_create(eq_box, nullptr, 0, nullptr, 0);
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
    eq_graph = graph;
}

// Parts appear from top to bottom in the order they are created, so build_info and build_eq have
// to be called at their places between the others.
void ovstrip_t::build_right()
{
    QWidget *column = ovstrip_box(body, UI_PCT(71), UI_PCT(100));
    ui_set_flex(column, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_BETWEEN, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 8);

    name_btn = button_create(column);
    ui_set_size(name_btn, UI_PCT(100), UI_PCT(15));
    button_set_text(name_btn, "CHx");
    report_taps(name_btn, OVSTRIP_PART_NAME);

    build_info(column);

    button_row = ovstrip_box(column, UI_PCT(100), UI_PCT(12));
    ui_set_flex(button_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 2);
    ui_set_font_px(button_row, OVSTRIP_SMALL_FONT_PX);
    // The order of creation is the order on screen. 48v stays in this row in every layout, while M
    // and S may leave it and come back behind it.
    phantom_btn = strip_row_button(this, button_row, OVSTRIP_SCHEME_RED, "48v", OVSTRIP_PART_PHANTOM);
    mute_btn = strip_row_button(this, button_row, OVSTRIP_SCHEME_RED, "M", OVSTRIP_PART_MUTE);
    solo_btn = strip_row_button(this, button_row, OVSTRIP_SCHEME_GREEN, "S", OVSTRIP_PART_SOLO);

    build_eq(column);

    pan_row = ovstrip_box(column, UI_PCT(100), UI_SIZE_CONTENT);
    ui_set_flex(pan_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                2);
    ui_set_text_color(pan_row, OVSTRIP_TEXT_COLOR);
    ui_set_font_px(pan_row, OVSTRIP_SMALL_FONT_PX);
    // The L and R labels never change, so no pointer is kept; the row owns them as its children.
    ovstrip_label(pan_row, "L");
    pan = pan_create(pan_row);
    ui_set_box(pan, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    // The pan control only displays here; its value comes from ovstrip_set_pan.
    pan->setAttribute(Qt::WA_TransparentForMouseEvents);
    ovstrip_label(pan_row, "R");

    level_label = strip_level_label_create(column);
    level_label->setText(QStringLiteral("0dB"));
}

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

    // The body must exist before the two build steps, which create their columns in it. It fills
    // the whole strip until a send panel is added.
    strip->body = ovstrip_box(strip, UI_PCT(100), UI_PCT(100));
    ui_set_flex(strip->body, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
    strip->build_left();
    strip->build_right();
    return strip;
}

void ovstrip_set_name(ovstrip_t *strip, const char *text)
{
    if (strip)
        strip_parts_set_name(strip, text);
}

void ovstrip_set_gain(ovstrip_t *strip, float db)
{
    if (!strip)
        return;
    char number[32];
    // One decimal: -12.34 gives "-12.3" and the label reads GAIN over -12.3dB. snprintf cuts a
    // longer number to 31 characters, and with the 7 characters around it that still fits in text.
    std::snprintf(number, sizeof number, "%.1f", static_cast<double>(db));
    char text[48];
    std::snprintf(text, sizeof text, "GAIN\n%sdB", number);
    strip->gain_label->setText(QString::fromUtf8(text));
}

void ovstrip_set_gate_lamp(ovstrip_t *strip, bool on)
{
    if (strip)
        ui_set_checked(strip->g_lamp, on);
}

void ovstrip_set_comp_lamp(ovstrip_t *strip, bool on)
{
    if (strip)
        ui_set_checked(strip->c_lamp, on);
}

void ovstrip_set_phantom(ovstrip_t *strip, bool on)
{
    if (strip)
        strip->phantom_btn->setChecked(on);
}

void ovstrip_set_mute(ovstrip_t *strip, bool on)
{
    if (strip)
        strip_parts_set_mute(strip, on);
}

void ovstrip_set_solo(ovstrip_t *strip, bool on)
{
    if (strip)
        strip_parts_set_solo(strip, on);
}

void ovstrip_set_pan(ovstrip_t *strip, int32_t value)
{
    if (strip)
        pan_set_value(strip->pan, value);
}

// Moves the fader and rewrites the dB text together, so the two cannot disagree after this call.
void ovstrip_set_level(ovstrip_t *strip, float db)
{
    if (!strip)
        return;
    strip_parts_set_value(strip, db);
    strip_show_level_text(strip->level_label, db);
}

// Only shows or hides the right meter. The arrangement of the other parts is set apart from it, by
// ovstrip_set_layout.
void ovstrip_set_stereo(ovstrip_t *strip, bool on)
{
    if (strip)
        strip->right_meter->setVisible(on);
}

void ovstrip_show_sends(ovstrip_t *strip, bool on)
{
    if (!strip)
        return;
    // The panel is made on the first call, even one with on false, and is then kept and only shown
    // or hidden. From that call on, body and panel have equal grow shares in the strip's row.
    if (!strip->send_panel) {
        strip->send_panel = sendbars_create(strip);
        ui_set_grow(strip->body, 1);
        ui_set_grow(strip->send_panel, 1);
        ui_set_height(strip->send_panel, UI_PCT(100));
    }
    strip->send_panel->setVisible(on);
}

void ovstrip_set_layout(ovstrip_t *strip, ovstrip_layout_t layout)
{
    if (!strip)
        return;
    // Everything a layout may change is first put back to the mono arrangement, so the result does
    // not depend on the layout before. A part that a new case hides, moves or resizes has to be
    // restored here too.
    for (QWidget *w : {strip->pan_row, strip->info_box, static_cast<QWidget *>(strip->gain_label),
                       static_cast<QWidget *>(strip->g_label), strip->g_lamp, static_cast<QWidget *>(strip->c_label),
                       strip->c_lamp, strip->button_row, static_cast<QWidget *>(strip->phantom_btn)})
        w->show();
    // M goes before S, since each is added at the end of the row.
    ovstrip_move_into(strip->mute_btn, strip->button_row);
    ovstrip_move_into(strip->solo_btn, strip->button_row);
    ui_set_height(strip->info_box, UI_SIZE_CONTENT);
    ui_set_width(strip->lamp_box, OVSTRIP_LAMP_BOX_W);
    strip->c_label->setText(QStringLiteral("C"));

    switch (layout) {
    // Mono is exactly the state restored above.
    case OVSTRIP_LAYOUT_MONO: break;
    case OVSTRIP_LAYOUT_STEREO:
        for (QWidget *w : {static_cast<QWidget *>(strip->gain_label), static_cast<QWidget *>(strip->g_label),
                           strip->g_lamp, strip->button_row, static_cast<QWidget *>(strip->phantom_btn)})
            w->hide();
        // The button row is hidden in this layout, so M and S move into the info box, beside the
        // lamp box that now shows only the C pair.
        ovstrip_move_into(strip->mute_btn, strip->info_box);
        ovstrip_move_into(strip->solo_btn, strip->info_box);
        // The info box now carries the buttons, so it takes the 12 per cent height the button row
        // had.
        ui_set_height(strip->info_box, UI_PCT(12));
        break;
    case OVSTRIP_LAYOUT_RETURN:
    case OVSTRIP_LAYOUT_BUS:
        // Both layouts lose the info box, pan and 48v, which leaves M and S alone in the button
        // row.
        for (QWidget *w : {strip->info_box, strip->pan_row, static_cast<QWidget *>(strip->gain_label),
                           static_cast<QWidget *>(strip->g_label), strip->g_lamp,
                           static_cast<QWidget *>(strip->phantom_btn)})
            w->hide();
        // Gives the longer COMP text of the bus layout the full width; in the return layout the
        // box is out of sight with its parent.
        ui_set_width(strip->lamp_box, UI_PCT(100));
        if (layout == OVSTRIP_LAYOUT_BUS) {
            // Brings back the info box hidden just above. Gain and the G pair stay hidden, so only
            // the compressor's label and lamp show.
            strip->info_box->show();
            strip->c_label->setText(QString::fromUtf8(i18n_get_text("COMP")));
        }
        break;
    }
}

// Caps the thumbnail's height in pixels; below the cap it still follows its box.
void ovstrip_set_eq_max_height(ovstrip_t *strip, int32_t height)
{
    if (strip)
        strip->eq_graph->setMaximumHeight(height);
}

QWidget *ovstrip_get_body(const ovstrip_t *strip)
{
    return strip ? strip->body : nullptr;
}

meter_widget_t *ovstrip_get_left_meter(const ovstrip_t *strip)
{
    return strip ? strip->left_meter : nullptr;
}

// The meter exists even while ovstrip_set_stereo hides it, so its level can be set at any time.
meter_widget_t *ovstrip_get_right_meter(const ovstrip_t *strip)
{
    return strip ? strip->right_meter : nullptr;
}

fader_t *ovstrip_get_fader(const ovstrip_t *strip)
{
    return strip ? strip->fader : nullptr;
}

button_t *ovstrip_get_name_btn(const ovstrip_t *strip)
{
    return strip ? strip->name_btn : nullptr;
}

QWidget *ovstrip_get_info_box(const ovstrip_t *strip)
{
    return strip ? strip->info_box : nullptr;
}

QWidget *ovstrip_get_lamp_box(const ovstrip_t *strip)
{
    return strip ? strip->lamp_box : nullptr;
}

QLabel *ovstrip_get_gain_label(const ovstrip_t *strip)
{
    return strip ? strip->gain_label : nullptr;
}

QLabel *ovstrip_get_c_label(const ovstrip_t *strip)
{
    return strip ? strip->c_label : nullptr;
}

QWidget *ovstrip_get_g_lamp(const ovstrip_t *strip)
{
    return strip ? strip->g_lamp : nullptr;
}

QWidget *ovstrip_get_c_lamp(const ovstrip_t *strip)
{
    return strip ? strip->c_lamp : nullptr;
}

// In the stereo layout this row is hidden and M and S are children of the info box instead.
QWidget *ovstrip_get_button_row(const ovstrip_t *strip)
{
    return strip ? strip->button_row : nullptr;
}

button_t *ovstrip_get_phantom_btn(const ovstrip_t *strip)
{
    return strip ? strip->phantom_btn : nullptr;
}

button_t *ovstrip_get_mute_btn(const ovstrip_t *strip)
{
    return strip ? strip->mute_btn : nullptr;
}

button_t *ovstrip_get_solo_btn(const ovstrip_t *strip)
{
    return strip ? strip->solo_btn : nullptr;
}

eqgraph_widget_t *ovstrip_get_eq_graph(const ovstrip_t *strip)
{
    return strip ? strip->eq_graph : nullptr;
}

QWidget *ovstrip_get_pan_row(const ovstrip_t *strip)
{
    return strip ? strip->pan_row : nullptr;
}

pan_t *ovstrip_get_pan(const ovstrip_t *strip)
{
    return strip ? strip->pan : nullptr;
}

QLabel *ovstrip_get_level_label(const ovstrip_t *strip)
{
    return strip ? strip->level_label : nullptr;
}

// Also nullptr until the first ovstrip_show_sends call has made the panel.
sendbars_t *ovstrip_get_send_panel(const ovstrip_t *strip)
{
    return strip ? strip->send_panel : nullptr;
}
