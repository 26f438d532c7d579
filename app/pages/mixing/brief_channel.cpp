// brief_channel: the page's screen (strips, DCA bank, MAIN panel, 48 V pop-up), the layout of a
// layer, the page's entry and the strips' focus.
#include "app/pages/mixing/brief_channel.h"

#include <QEvent>
#include <QMouseEvent>

#include <functional>

#include "app/app.h"
#include "app/model/group.h"
#include "app/model/group_words.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/pages/mixing/meterbridge.h"
#include "app/protocol/surface.h"
#include "app/protocol/surface_out.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/ui/widget_base.h"
#include "app/widgets/label.h"
#include "app/widgets/meter.h"
#include "app/widgets/sendbars.h"

namespace {

// Strip position (0-7) of each channel slot, -1 when no strip shows it.
std::array<int8_t, CHAN_SLOT_COUNT> brief_channel_strip_map = [] {
    // A zero-filled map would claim strip 0 for each slot, so it starts at -1 until
    // brief_channel_layout enters the strips it fills.
    std::array<int8_t, CHAN_SLOT_COUNT> map{};
    map.fill(-1);
    return map;
}();

} // namespace

// Answers from the map that brief_channel_layout last wrote, so a caller needs neither the page
// nor its record. A slot outside 0..CHAN_SLOT_COUNT-1 gives -1, the same answer as a channel
// without a strip.
int8_t brief_channel_strip_pos(int32_t slot)
{
    if (slot < 0 || slot >= CHAN_SLOT_COUNT)
        return -1;
    return brief_channel_strip_map[static_cast<size_t>(slot)];
}

// create builds the widgets once and lays out layer 0, message picks the layer and the focus and
// replays the parameters to the page, and enter and leave do no more than start and stop the meter
// timer.
const page_desc_t brief_channel_page_desc = {
    .id = PAGE_ID_BRIEF_CHANNEL,
    .name = "brief_channel",
    .create = brief_channel_create,
    .leave = brief_channel_leave,
    .enter = brief_channel_enter,
    .message = brief_channel_message,
    .param_changed = brief_channel_param_changed,
    .chan_name_changed = brief_channel_chan_name_changed,
};

namespace {

constexpr uint16_t BC_TEXT_COLOR = UI_COLOR_WHITE;
constexpr uint16_t BC_FOCUS_BG = UI_COLOR_DENIM;
constexpr uint16_t BC_FOCUS_BORDER = UI_COLOR_STEEL_BLUE;
constexpr uint16_t BC_MAIN_BOX_BG = UI_COLOR_MIDNIGHT;
constexpr uint16_t BC_MAIN_BOX_BORDER = UI_COLOR_MIST;
constexpr uint8_t BC_MAIN_BOX_BORDER_OPA = 153;
constexpr uint16_t BC_LEVEL_BG = UI_COLOR_GREY_36;
constexpr uint16_t BC_LEVEL_GRAD = UI_COLOR_GREY_19;
constexpr uint16_t BC_POPUP_BOX_BG = UI_COLOR_ORANGE;
constexpr uint8_t BC_POPUP_OPA = 153;
constexpr int16_t BC_POPUP_GAP = 48;
constexpr int16_t BC_POPUP_BTN_W = 120;
constexpr int16_t BC_POPUP_BTN_H = 60;
constexpr int32_t BC_POPUP_TEXT_PX = 24;
constexpr int32_t BC_POPUP_BTN_PX = 32;
constexpr int16_t BC_DCA_MAX_W = 180;
constexpr int16_t BC_DCA_PAD = 8;
constexpr int32_t BC_DCA_TEXT_PX = 20;
constexpr int16_t BC_DCA_BTN_H = 48;
constexpr int16_t BC_DCA_TICK_LEN = 8;
constexpr int16_t BC_MAIN_TICK_LEN = 5;
constexpr int16_t BC_MAIN_TICK_GAP = 3;
constexpr int32_t BC_MAIN_FADER_PX = 14;
constexpr int16_t BC_MAIN_BTN_H = 36;
constexpr int16_t BC_LOGO_W = 140;
constexpr int16_t BC_LOGO_H = 36;
constexpr int16_t BC_LOGO_PAD_BOTTOM = 4;
constexpr int32_t BC_EQ_MAX_H = 90;
constexpr uint32_t BC_SCHEME_BLUE = 0;
constexpr uint32_t BC_SCHEME_RED = 1;
constexpr uint32_t BC_SCHEME_GREEN = 3;
constexpr const char *BC_DCA_KNOB = "res/common/img_slider_normal.png";
constexpr const char *BC_MAIN_KNOB = "res/common/img_slider_small.png";

// Taps and long presses of a plain label: a press is taken by the label, a release inside it
// that did not become a long press is a tap. A press the label can no longer follow
// (widget_press_lost) is neither.
class bc_press_filter_t : public QObject {
public:
    // The label is the QObject parent, so the filter is deleted with it and callers need not keep
    // the pointer. Either callback may be empty, as both are tested before the call.
    bc_press_filter_t(QWidget *label, std::function<void()> tap, std::function<void()> long_press)
        : QObject(label), target(label), on_tap(std::move(tap)), on_long(std::move(long_press))
    {
        // bc_label makes its labels transparent to the mouse; unless that is turned off here, no
        // press would arrive to be filtered.
        label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        label->installEventFilter(this);
        timer.setSingleShot(true);
        timer.setInterval(WIDGET_LONG_PRESS_MS);
        connect(&timer, &QTimer::timeout, this, [this] {
            // Set before the callback runs, so the release that follows is not taken for a tap as
            // well.
            long_fired = true;
            if (this->on_long)
                this->on_long();
        });
    }

    // Returns true for press and release, which keeps them from the label's own handling. Other
    // events, the lost press included, return false and go on to the label.
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (obj != target)
            return false;
        if (widget_press_lost(event)) {
            timer.stop();
            long_fired = false;
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            long_fired = false;
            timer.start();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // Must be read before the timer stops. A running timer means a press still short of
            // the long-press time, long_fired one that passed it; with neither, no press began
            // here or it was lost, and the release does nothing.
            const bool pressed = timer.isActive() || long_fired;
            timer.stop();
            const auto *me = static_cast<QMouseEvent *>(event);
            // A press held for WIDGET_LONG_PRESS_MS is no tap even where on_long is empty, so a
            // long hold on the MAIN label does nothing.
            if (pressed && !long_fired && target->rect().contains(me->position().toPoint()) && on_tap)
                on_tap();
            long_fired = false;
            return true;
        }
        return false;
    }

private:
    QWidget *target;
    std::function<void()> on_tap;
    std::function<void()> on_long;
    QTimer timer{this}; // the long press; a child, so the label's own children show it
    bool long_fired = false;
};

QWidget *bc_box(QWidget *parent, int16_t w, int16_t h)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, 0, UI_OPA_TRANSP, 0, 0, 0);
    return box;
}

QLabel *bc_label(QWidget *parent, const char *text)
{
    auto *label = new label_t(parent);
    // A name or translation with markup characters in it must appear as typed, not be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    // Presses go through to the widget underneath, unless a bc_press_filter_t is put on the label
    // and takes them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_text_color(label, BC_TEXT_COLOR);
    label->setText(QString::fromUtf8(text));
    return label;
}

button_t *bc_button(QWidget *parent, uint32_t scheme, bool checkable, const char *text)
{
    button_t *btn = button_create(parent);
    button_set_scheme(btn, scheme);
    btn->set_click_toggles(checkable);
    button_set_text(btn, text);
    return btn;
}

// Drops PARAM_ID_INVALID, so the loops in brief_channel_message can run through a whole range of
// codes without checking each one first.
void bc_notify(uint8_t type, uint8_t index, uint8_t code)
{
    const param_id_t id = param_id(type, index, code);
    if (id != PARAM_ID_INVALID)
        page_notify_param(id);
}

// Moves a widget into a flex container (at its end) and shows it.
void bc_move_into(QWidget *w, QWidget *parent)
{
    if (w->parentWidget() != parent)
        w->setParent(parent);
    // QWidget::setParent leaves a widget hidden even if it was visible before, so it has to be
    // shown again after the move.
    w->show();
}

// Builds the rows with their strips and hidden placeholders. Position r * BC_ROW_STRIPS + p is the
// common index of strips, strip_recs and placeholders; brief_channel_layout and the focus code
// rely on the three staying in step.
void bc_build_strips(brief_channel_t *rec)
{
    rec->strips_col = bc_box(rec->main_area, -1, UI_PCT(100));
    ui_set_pad(rec->strips_col, 6);
    ui_set_flex(rec->strips_col, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 3);
    for (int32_t r = 0; r < BC_ROW_COUNT; ++r) {
        QWidget *row = bc_box(rec->strips_col, UI_PCT(100), -1);
        ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 3);
        rec->rows[static_cast<size_t>(r)] = row;
        for (int32_t p = 0; p < BC_ROW_STRIPS; ++p) {
            const auto i = static_cast<size_t>(r * BC_ROW_STRIPS + p);
            ovstrip_t *strip = ovstrip_create(row);
            ui_set_grow(strip, 1);
            ui_set_height(strip, UI_PCT(100));
            ui_set_active_bg(strip, BC_FOCUS_BG);
            ui_set_active_border(strip, BC_FOCUS_BORDER, UI_OPA_COVER);
            rec->strips[i] = strip;
            rec->strip_recs[i] = {};
            ovstrip_set_stereo(strip, false);
            meter_set_value(ovstrip_get_left_meter(strip), 0);
            meter_set_value(ovstrip_get_right_meter(strip), 0);
            ovstrip_show_sends(strip, true);
        }
        // A loop of its own puts the placeholders behind all strips of the row. The strips in use
        // then stay together at the start and the empty places gather at the end.
        for (int32_t p = 0; p < BC_ROW_STRIPS; ++p) {
            QWidget *ph = bc_box(row, -1, UI_PCT(100));
            ph->hide();
            rec->placeholders[static_cast<size_t>(r * BC_ROW_STRIPS + p)] = ph;
        }
    }
}

// The bank shares main_area with the strip column. brief_channel_layout shows one and hides the
// other, which is why the bank ends hidden here.
void bc_build_dca_bank(brief_channel_t *rec)
{
    rec->dca_bank = bc_box(rec->main_area, -1, UI_PCT(100));
    ui_set_flex(rec->dca_bank, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    for (int32_t d = 0; d < BC_DCA_COUNT; ++d) {
        strip_t *strip = strip_create(rec->dca_bank);
        // At most 180 px wide: the bank is always wider than four such strips.
        ui_set_size(strip, BC_DCA_MAX_W, UI_PCT(100));
        ui_set_pad_sides(strip, BC_DCA_PAD, BC_DCA_PAD, 2, 2);
        ui_set_font_px(strip, BC_DCA_TEXT_PX);
        strip_add_enter_button(strip);
        strip_add_off_button(strip);
        strip_add_value_label(strip);
        button_set_text(strip_get_enter_btn(strip), i18n_get_text("EDIT"));
        button_set_text(strip_get_off_btn(strip), i18n_get_text("OFF"));
        ui_set_height(strip_get_enter_btn(strip), BC_DCA_BTN_H);
        ui_set_height(strip_get_off_btn(strip), BC_DCA_BTN_H);
        // These strips are worked with the EDIT and OFF buttons added above, so the mute and solo
        // buttons that strip_t brings along are put out of sight.
        strip_get_mute_btn(strip)->hide();
        strip_get_solo_btn(strip)->hide();
        fader_set_knob_image(strip_get_fader(strip), res_path(BC_DCA_KNOB));
        // The look is read, changed in one field and set back whole, so its other settings stay as
        // strip_create left them.
        fader_look_t look = fader_get_look(strip_get_fader(strip));
        look.tick_len = BC_DCA_TICK_LEN;
        fader_set_look(strip_get_fader(strip), look);
        // d counts from 0 and the label from 1, so the first strip starts as DCA1. The text stands
        // until brief_channel_layout writes the channel's own name.
        strip_set_name_fmt(strip, "DCA%d", d + 1);
        rec->dca_strips[static_cast<size_t>(d)] = strip;
    }
    rec->dca_bank->hide();
}

// Adds one column of the MAIN panel and keeps its mute, solo, fader and level label in
// sides[side], where bc_install_handlers and later updates find them. The order of creation is the
// order from top to bottom.
void bc_build_main_side(brief_channel_t *rec, QWidget *row, int32_t side)
{
    QWidget *col = bc_box(row, -1, UI_PCT(100));
    ui_set_flex(col, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);
    brief_channel_main_side_t &s = rec->sides[static_cast<size_t>(side)];
    s.mute = bc_button(col, BC_SCHEME_RED, true, "M");
    ui_set_size(s.mute, UI_PCT(100), BC_MAIN_BTN_H);
    s.solo = bc_button(col, BC_SCHEME_GREEN, true, "S");
    ui_set_size(s.solo, UI_PCT(100), BC_MAIN_BTN_H);
    s.fader = fader_create(col);
    ui_set_box(s.fader, UI_PCT(100), -1, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_text_color(s.fader, BC_TEXT_COLOR);
    s.fader->setFont(*res_font_get(BC_MAIN_FADER_PX, false));
    fader_set_knob_image(s.fader, res_path(BC_MAIN_KNOB));
    fader_look_t look = fader_get_look(s.fader);
    look.tick_len = BC_MAIN_TICK_LEN;
    look.tick_gap_set = BC_MAIN_TICK_GAP;
    look.centred = true;
    fader_set_look(s.fader, look);
    s.level = strip_level_label_create(col);
    ui_set_width(s.level, UI_PCT(100));
    ui_set_bg(s.level, BC_LEVEL_BG, UI_OPA_COVER);
    ui_set_grad(s.level, BC_LEVEL_GRAD);
    s.level->setText(QStringLiteral("0dB"));
}

void bc_build_main(brief_channel_t *rec)
{
    QWidget *col = bc_box(rec->main_area, BC_MAIN_W, UI_PCT(100));
    ui_set_flex(col, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);

    auto *logo = new QLabel(col);
    ui_set_size(logo, BC_LOGO_W, BC_LOGO_H + BC_LOGO_PAD_BOTTOM);
    ui_set_pad_sides(logo, 0, 0, 0, BC_LOGO_PAD_BOTTOM);
    logo->setAlignment(Qt::AlignCenter);
    // The label already has its size, so with no logo, or one that cannot be decoded, the space
    // stays empty and the box below does not move.
    if (const res_png_t png = res_get_logo(); png.data) {
        const std::unique_ptr<res_img_t> img = res_png_decode(png.data, png.data_size);
        if (img)
            logo->setPixmap(QPixmap::fromImage(img->image));
    }

    QWidget *box = bc_box(col, UI_PCT(100), -1);
    ui_set_pad(box, 6);
    ui_set_bg(box, BC_MAIN_BOX_BG, UI_OPA_COVER);
    ui_set_radius(box, 4);
    ui_set_border(box, 1, BC_MAIN_BOX_BORDER, BC_MAIN_BOX_BORDER_OPA);
    ui_set_flex(box, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);

    rec->main_label = bc_label(box, i18n_get_text("MAIN"));
    ui_set_width(rec->main_label, UI_PCT(100));
    rec->link_btn = bc_button(box, BC_SCHEME_BLUE, true, i18n_get_text("LINK L&R"));
    ui_set_size(rec->link_btn, UI_PCT(100), UI_PCT(8));

    QWidget *row = bc_box(box, UI_PCT(100), -1);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    // Both sides are made by the same code and differ only in their index in rec->sides.
    for (int32_t side = 0; side < BC_MAIN_SIDES; ++side)
        bc_build_main_side(rec, row, side);
}

void bc_build_popup(brief_channel_t *rec, QWidget *page)
{
    rec->popup = ui_box_create(page);
    // Floating takes the pop-up out of the page's column, so it can cover the whole page without
    // pushing the strips away. As a child of the page created after main_area and bottom, it also
    // lies above both, whatever is later moved into them.
    ui_set_floating(rec->popup, true);
    ui_set_box(rec->popup, UI_PCT(100), UI_PCT(100), 0, BC_POPUP_OPA, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(rec->popup, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    rec->popup->move(0, 0);

    QWidget *box = ui_box_create(rec->popup);
    ui_set_box(box, UI_PCT(70), UI_PCT(50), 0, UI_OPA_COVER, BC_POPUP_BOX_BG, 4, 1);
    ui_set_flex(box, UI_FLEX_FLOW_ROW_WRAP, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                BC_POPUP_GAP);
    rec->popup_label = bc_label(box, i18n_get_text("Are you sure to turn on the phantom power?"));
    rec->popup_label->setWordWrap(true);
    rec->popup_label->setFont(*res_font_get(BC_POPUP_TEXT_PX, false));
    // The label takes the whole first row, so NO and YES share the next one.
    ui_set_width(rec->popup_label, UI_PCT(100));
    rec->no_btn = bc_button(box, BC_SCHEME_BLUE, false, i18n_get_text("NO"));
    rec->yes_btn = bc_button(box, BC_SCHEME_BLUE, false, i18n_get_text("YES"));
    for (button_t *btn : {rec->no_btn, rec->yes_btn}) {
        ui_set_size(btn, BC_POPUP_BTN_W, BC_POPUP_BTN_H);
        ui_set_font_px(btn, BC_POPUP_BTN_PX);
    }
    rec->popup->hide();
}

// Callbacks get rec and the widget that was worked, so one function serves many widgets. They hold
// rec as a plain pointer, so the record must stay valid for as long as these widgets can still
// send events. Called once from create; a second call would make each action run twice.
void bc_install_handlers(brief_channel_t *rec)
{
    for (ovstrip_t *strip : rec->strips) {
        strip_set_callback(strip, brief_channel_strip_cb, rec);
        QObject::connect(ovstrip_get_name_btn(strip), &widget_base_t::long_pressed, strip,
                         [rec, strip] { brief_channel_strip_rename_cb(rec, strip); });
    }
    for (strip_t *strip : rec->dca_strips) {
        strip_set_callback(strip, brief_channel_dca_strip_cb, rec);
        new bc_press_filter_t(strip_get_name_label(strip), nullptr, [rec, strip] { brief_channel_dca_rename_cb(rec, strip); });
    }
    // A tap on the label goes to the same callback as the panel's buttons, which can tell the
    // source only by the widget it is passed.
    new bc_press_filter_t(rec->main_label, [rec] { brief_channel_main_click_cb(rec, rec->main_label); }, nullptr);
    // The pop-up's NO and YES share this list with the panel's buttons, and the mutes and solos of
    // both sides join it in the loop below.
    std::vector<button_t *> taps = {rec->link_btn, rec->no_btn, rec->yes_btn};
    for (const brief_channel_main_side_t &s : rec->sides) {
        taps.push_back(s.mute);
        taps.push_back(s.solo);
        QObject::connect(s.fader, &widget_base_t::value_changed, rec->obj,
                         [rec, fader = s.fader] { brief_channel_main_fader_cb(rec, fader); });
    }
    for (button_t *btn : taps)
        QObject::connect(btn, &widget_base_t::short_clicked, rec->obj,
                         [rec, btn] { brief_channel_main_click_cb(rec, btn); });
}

// Step 5 of the layout: a shown strip's parts for its channel type.
void bc_configure_strip(ovstrip_t *strip, const brief_channel_strip_rec_t &s)
{
    // Mono with sends is the starting point and each branch changes what differs. Only an input
    // with a partner becomes stereo; an effect return gets its own layout and keeps the sends; a
    // bus loses them. Any other type, such as an input without a partner, ends as mono.
    const auto type = static_cast<uint8_t>(s.type);
    const auto index = static_cast<uint8_t>(s.index);
    ovstrip_set_stereo(strip, false);
    ovstrip_show_sends(strip, true);
    ovstrip_set_name(strip, chan_name(type, index));
    ovstrip_set_eq_max_height(strip, BC_EQ_MAX_H);
    if (type == CHAN_TYPE_INPUT && chan_has_partner(type, index)) {
        ovstrip_set_stereo(strip, true);
        ovstrip_set_layout(strip, OVSTRIP_LAYOUT_STEREO);
    } else if (type == CHAN_TYPE_FX) {
        ovstrip_set_layout(strip, OVSTRIP_LAYOUT_RETURN);
    } else if (type == CHAN_TYPE_BUS) {
        ovstrip_set_layout(strip, OVSTRIP_LAYOUT_BUS);
        ovstrip_show_sends(strip, false);
    } else {
        ovstrip_set_layout(strip, OVSTRIP_LAYOUT_MONO);
    }
}

} // namespace

brief_channel_t *brief_channel_rec_of(QWidget *page)
{
    return page_record_get<brief_channel_t>(page);
}

// Finds the index by comparing pointers; -1 for a widget that is not one of this page's strips,
// including nullptr.
int32_t brief_channel_strip_pos(const brief_channel_t *rec, const QWidget *strip)
{
    for (int32_t i = 0; i < BC_STRIP_COUNT; ++i)
        if (rec->strips[static_cast<size_t>(i)] == strip)
            return i;
    return -1;
}

// Gives the slot number in the form that brief_channel_message receives as its argument, so the
// two can be compared directly.
uint8_t brief_channel_strip_slot(const brief_channel_strip_rec_t &s)
{
    return chan_slot_of(static_cast<uint8_t>(s.type), static_cast<uint8_t>(s.index));
}

void brief_channel_hide_popup(brief_channel_t *rec)
{
    rec->popup->hide();
}

// The order counts: brief_channel_layout touches strips, placeholders and the DCA bank, so all of
// them are built before it runs. The focus group and the handlers come last, when the widgets they
// refer to exist. If no record can be made, the page stays empty and the other entry points return
// early.
void brief_channel_create(QWidget *page, int32_t)
{
    brief_channel_t *rec = page_record_new<brief_channel_t>(page);
    if (!rec)
        return;
    rec->obj = page;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 8);

    rec->main_area = bc_box(page, UI_PCT(100), -1);
    ui_set_flex(rec->main_area, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    bc_build_strips(rec);
    bc_build_dca_bank(rec);
    bc_build_main(rec);

    rec->bottom = bc_box(page, UI_PCT(100), static_cast<int16_t>(meterbridge_height()));
    bc_build_popup(rec, page);

    rec->bridge = meterbridge_create(rec->bottom);
    brief_channel_layout(rec, 0);

    // The group gets the strips in position order. Its user data is set before the callback,
    // because brief_channel_focus_strip takes the record from there.
    rec->focus_group.reset(choice_group_create(reinterpret_cast<QWidget *const *>(rec->strips.data()), BC_STRIP_COUNT));
    choice_group_set_user_data(rec->focus_group.get(), rec);
    choice_group_set_cb(rec->focus_group.get(), brief_channel_focus_strip);
    bc_install_handlers(rec);
}

void brief_channel_leave(QWidget *page)
{
    brief_channel_t *rec = brief_channel_rec_of(page);
    // A null meter_timer means that the page is not entered, so a second leave changes nothing.
    if (!rec || !rec->meter_timer)
        return;
    delete rec->meter_timer;
    rec->meter_timer = nullptr;
}

int32_t brief_channel_enter(QWidget *page)
{
    brief_channel_t *rec = brief_channel_rec_of(page);
    // A timer that still exists means the page is already entered; a second one would run the
    // meters twice and the first could no longer be stopped by leave.
    if (!rec || rec->meter_timer)
        return 0;
    // The page is the parent, so the timer also goes away when the page is deleted without a
    // leave.
    rec->meter_timer = new QTimer(page);
    QObject::connect(rec->meter_timer, &QTimer::timeout, page, [rec] { brief_channel_meter_timer_cb(rec); });
    rec->meter_timer->start(BC_METER_TIMER_MS);
    return 0;
}

// Assigns the channels of a layer to the strips: clear the records and the slot map, place the
// channels, then show, configure or hide each strip. A layer number out of range leaves the page
// as it is. The values themselves are not set here; brief_channel_message replays them afterwards.
void brief_channel_layout(brief_channel_t *rec, int32_t layer)
{
    if (layer < 0 || layer >= CHAN_LAYER_COUNT)
        return;
    const chan_layer_t &l = chan_layer_table[static_cast<size_t>(layer)];
    // The type of the last channel decides whether the whole layer is shown as the DCA bank; the
    // count test keeps an empty layer from reading index -1. This path returns before the map and
    // the strip records are cleared, so both go on describing the last strip layer.
    if (l.count > 0 && l.chans[l.count - 1].chan_type == CHAN_TYPE_DCA) {
        for (int32_t d = 0; d < BC_DCA_COUNT; ++d)
            strip_set_name(rec->dca_strips[static_cast<size_t>(d)], chan_name(CHAN_TYPE_DCA, static_cast<uint8_t>(d)));
        rec->strips_col->hide();
        rec->dca_bank->show();
        return;
    }

    // Cleared as a whole, or channels of the previous layer would still seem to have a strip.
    brief_channel_strip_map.fill(-1);
    for (int32_t i = 0; i < BC_STRIP_COUNT; ++i) {
        ovstrip_t *strip = rec->strips[static_cast<size_t>(i)];
        rec->strip_recs[static_cast<size_t>(i)] = {};
        ovstrip_set_stereo(strip, false);
        ovstrip_show_sends(strip, true);
        sendbars_set_channel(ovstrip_get_send_panel(strip), 0, 0);
    }

    // The first channel's type owns the first row. Other types, and channels of that type which no
    // longer fit, go to the second row. With four strips in a row, two returns followed by three
    // buses take positions 0, 1 and 4, 5, 6.
    const uint8_t row0_type = l.count > 0 ? l.chans[0].chan_type : 0;
    int32_t in_row0 = 0;
    int32_t in_row1 = 0;
    for (int32_t e = 0; e < l.count; ++e) {
        const chan_ref_t &c = l.chans[e];
        const int32_t pos = c.chan_type == row0_type && in_row0 < BC_ROW_STRIPS ? in_row0++ : BC_ROW_STRIPS + in_row1++;
        // Once the second row is full the walk ends, so neither the records nor the map are
        // written past the last strip.
        if (pos >= BC_STRIP_COUNT)
            break;
        ovstrip_t *strip = rec->strips[static_cast<size_t>(pos)];
        rec->strip_recs[static_cast<size_t>(pos)] = {1, c.chan_type, c.index};
        ovstrip_set_stereo(strip, false);
        ovstrip_show_sends(strip, true);
        sendbars_set_channel(ovstrip_get_send_panel(strip), c.chan_type, c.index);
        // Lets brief_channel_strip_pos(slot) find the strip without searching the records.
        brief_channel_strip_map[chan_slot_of(c.chan_type, c.index)] = static_cast<int8_t>(pos);
    }

    for (QWidget *ph : rec->placeholders)
        ph->hide();
    for (int32_t r = 0; r < BC_ROW_COUNT; ++r) {
        // Counts the unused strips of the row, so that the loop below shows one placeholder for
        // each. A row with one strip hidden shows one placeholder, and its number of visible items
        // stays BC_ROW_STRIPS.
        int32_t hidden = 0;
        for (int32_t p = 0; p < BC_ROW_STRIPS; ++p) {
            const auto i = static_cast<size_t>(r * BC_ROW_STRIPS + p);
            ovstrip_t *strip = rec->strips[i];
            if (!rec->strip_recs[i].shown) {
                strip->hide();
                ++hidden;
                continue;
            }
            strip->show();
            bc_configure_strip(strip, rec->strip_recs[i]);
        }
        for (int32_t p = 0; p < hidden; ++p)
            rec->placeholders[static_cast<size_t>(r * BC_ROW_STRIPS + p)]->show();
    }
    rec->strips_col->show();
    rec->dca_bank->hide();
}

// Brings the page up to date for a channel slot, or for the current layer when arg belongs to no
// layer. Layer, focus, names and parameter replay follow in that order, because each step works on
// the strip records that the layout has set.
int32_t brief_channel_message(QWidget *page, int32_t arg)
{
    brief_channel_t *rec = brief_channel_rec_of(page);
    if (!rec)
        return 0;
    // There is one meter bridge, which may have been moved into another parent since this page was
    // last shown, so it is fetched back.
    QWidget *bridge = meterbridge_get();
    if (bridge && bridge->parentWidget() != rec->bottom)
        bc_move_into(bridge, rec->bottom);
    brief_channel_hide_popup(rec);

    int32_t layer = chan_slot_layer_of(arg);
    bool lay_out = true;
    // Without a layer from arg the page follows ui_layer and is laid out again only if that
    // differs from what it shows. An arg that names a layer always causes a new layout, even of
    // the same layer.
    if (layer == -1) {
        layer = ui_layer;
        lay_out = layer != rec->layer;
    }
    if (lay_out) {
        rec->layer = layer;
        // The selection is dropped before the strips change channels; the steps below then choose
        // a strip that fits the new layer.
        choice_group_select(rec->focus_group.get(), nullptr);
        brief_channel_layout(rec, layer);
    }

    surface_leds_reset();

    uint8_t type = 0;
    uint8_t index = 0;
    if (chan_slot_get(arg, &type, &index)) {
        for (int32_t i = 0; i < BC_STRIP_COUNT; ++i) {
            const brief_channel_strip_rec_t &s = rec->strip_recs[static_cast<size_t>(i)];
            ovstrip_t *strip = rec->strips[static_cast<size_t>(i)];
            if (!strip->isHidden() && s.shown && brief_channel_strip_slot(s) == arg) {
                // This call marks the strip and stores it in focus_by_layer, but does not itself
                // select it in the group. If the group has no selection, the next step finds the
                // strip there and selects it.
                brief_channel_focus_strip(rec->focus_group.get(), strip);
                break;
            }
        }
    }

    choice_group_t *group = rec->focus_group.get();
    // Returns to the strip last focused on this layer, unless that strip is hidden now. Layers
    // from BC_FOCUS_LAYERS up have no memory and fall through to the first strip.
    if (!choice_group_get_selected(group) && rec->layer >= 0 && rec->layer < BC_FOCUS_LAYERS) {
        QWidget *last = rec->focus_by_layer[static_cast<size_t>(rec->layer)];
        if (last && !last->isHidden())
            choice_group_select(group, last);
    }
    if (!choice_group_get_selected(group))
        choice_group_select(group, rec->strips[0]);

    // The layout has set the names already when it ran; this pass covers the case where it was
    // skipped and a name may have changed in the meantime.
    for (int32_t i = 0; i < BC_STRIP_COUNT; ++i) {
        const brief_channel_strip_rec_t &s = rec->strip_recs[static_cast<size_t>(i)];
        ovstrip_t *strip = rec->strips[static_cast<size_t>(i)];
        if (s.shown && !strip->isHidden())
            ovstrip_set_name(strip, chan_name(static_cast<uint8_t>(s.type), static_cast<uint8_t>(s.index)));
    }

    // Sends each parameter of the shown channels through the page notification, so the widgets are
    // filled by the same path as later changes and need no loading code of their own.
    for (const brief_channel_strip_rec_t &s : rec->strip_recs) {
        if (!s.shown)
            continue;
        const auto t = static_cast<uint8_t>(s.type);
        const auto x = static_cast<uint8_t>(s.index);
        if (t == CHAN_TYPE_INPUT) {
            const bool pair = chan_has_partner(t, x);
            for (uint8_t code = 0; code <= INPUT_CODE_LAST; ++code) {
                bc_notify(t, x, code);
                // A pair is shown on one strip, so the partner's values must be sent too, with x +
                // 1 as the partner. Its right main level follows directly on the left one, and its
                // eight sends come after the loop.
                if (pair && code == INPUT_CODE_MAIN_LEFT)
                    bc_notify(t, static_cast<uint8_t>(x + 1), INPUT_CODE_MAIN_RIGHT);
            }
            if (pair)
                for (uint8_t code = INPUT_CODE_AUX1; code <= INPUT_CODE_AUX8; ++code)
                    bc_notify(t, static_cast<uint8_t>(x + 1), code);
        } else if (t == CHAN_TYPE_FX) {
            for (uint8_t code = FX_CODE_LEVEL; code <= FX_CODE_SELECT; ++code)
                bc_notify(t, x, code);
        } else if (t == CHAN_TYPE_BUS) {
            for (uint8_t code = BUS_CODE_LEVEL; code <= BUS_CODE_LAST; ++code)
                bc_notify(t, x, code);
        }
    }
    // The DCA bank and the MAIN panel are not in strip_recs, so their parameters are sent on each
    // message, whichever layer is shown.
    for (uint8_t d = 0; d < BC_DCA_COUNT; ++d)
        for (uint8_t code = DCA_CODE_ON; code <= DCA_CODE_NOTIFY_LAST; ++code)
            bc_notify(CHAN_TYPE_DCA, d, code);
    for (uint8_t code : {PARAM_CODE_LEVEL, PARAM_CODE_ON, PARAM_CODE_SOLO})
        bc_notify(CHAN_TYPE_BUS, chan_main_left(), code);
    bc_notify(CHAN_TYPE_BUS, chan_main_right(), PARAM_CODE_LEVEL);
    bc_notify(CHAN_TYPE_BUS, chan_main_right(), PARAM_CODE_ON);
    page_notify_param(static_cast<uint16_t>(param_id(CHAN_TYPE_BUS, chan_main_right(), PARAM_CODE_SOLO) + 1));
    page_notify_param(CHAN_INPUT_LINK_ID);
    page_notify_param(CHAN_BUS_LINK_ID);
    return 0;
}

// Serves as the group's callback and is also called directly by brief_channel_message. Remembers
// the strip for its layer, then rebuilds the checked marks from nothing. A widget that is not a
// strip of this page, or nullptr, changes nothing.
void brief_channel_focus_strip(choice_group_t *group, QWidget *strip)
{
    auto *rec = static_cast<brief_channel_t *>(choice_group_get_user_data(group));
    const int32_t pos = brief_channel_strip_pos(rec, strip);
    if (pos < 0)
        return;
    if (rec->layer >= 0 && rec->layer < BC_FOCUS_LAYERS)
        rec->focus_by_layer[static_cast<size_t>(rec->layer)] = strip;
    // All marks are cleared first because the previous focus may have marked two strips of a
    // linked pair.
    for (ovstrip_t *s : rec->strips)
        ui_set_checked(s, false);
    const brief_channel_strip_rec_t &sr = rec->strip_recs[static_cast<size_t>(pos)];
    // Linked inputs light together wherever both are on the page. A pair is an even index and the
    // next odd one: for index 5, 5 & ~1 is 4 and 5 | 1 is 5, so the strips of inputs 4 and 5 are
    // marked.
    if (sr.type == CHAN_TYPE_INPUT && chan_input_link_get(static_cast<uint8_t>(sr.index))) {
        for (int32_t i = 0; i < BC_STRIP_COUNT; ++i) {
            const brief_channel_strip_rec_t &o = rec->strip_recs[static_cast<size_t>(i)];
            if (o.type == CHAN_TYPE_INPUT && (o.index == (sr.index & ~1) || o.index == (sr.index | 1)))
                ui_set_checked(rec->strips[static_cast<size_t>(i)], true);
        }
    }
    // Marks the strip itself in every case, also when it has no link or shows no channel.
    ui_set_checked(strip, true);
}
