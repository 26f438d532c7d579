// The DCA group editor: PARAM view (DCA choice, ON switches, members, CLEAR), FADER view (the
// four DCA strips) and the two view buttons at the bottom right.
#include "app/pages/mixing/edit_dca.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVariant>

#include "app/app.h"
#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/names.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/edit_cont.h"
#include "app/pages/mixing/edit_dca_internal.h"
#include "app/protocol/surface_out.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/strip.h"

namespace {

constexpr int16_t EDIT_DCA_PAD = 16;
constexpr int16_t EDIT_DCA_GAP = 10;
constexpr int16_t EDIT_DCA_MEMBER_GAP = 16;
constexpr int16_t EDIT_DCA_BTN_W = 120;
constexpr int16_t EDIT_DCA_BTN_H = 44;
constexpr int16_t EDIT_DCA_MEMBER_W = 90;
constexpr int16_t EDIT_DCA_CLEAR_W = 180;
constexpr int16_t EDIT_DCA_STRIP_W = 160;
constexpr int16_t EDIT_DCA_STRIP_PAD_HOR = 8;
constexpr int16_t EDIT_DCA_STRIP_GAP = 4;
constexpr int16_t EDIT_DCA_OFF_H = 48;
constexpr int32_t EDIT_DCA_VIEW_SHIFT_X = 100;
constexpr uint8_t EDIT_DCA_VIEW_BORDER_OPA = 102;
constexpr uint32_t EDIT_DCA_SCHEME_GREEN = 3;
constexpr int32_t EDIT_DCA_TITLE_FONT_PX = 24;
constexpr int32_t EDIT_DCA_STRIP_FONT_PX = 20;
constexpr int32_t EDIT_DCA_FADER_FONT_PX = 16;
constexpr uint16_t EDIT_DCA_TEXT_ID = 0xFFFF;
constexpr const char *EDIT_DCA_KNOB = "res/common/img_slider_normal.png";

// The channels of the member buttons, group by group.
constexpr chan_ref_t EDIT_DCA_STEREO_CHANS[EDIT_DCA_STEREOS] = {{1, 16}, {1, 18}, {1, 24}};
constexpr chan_ref_t EDIT_DCA_FX_CHANS[EDIT_DCA_FXS] = {{2, 0}, {2, 1}};

// Keeps the view-button box at the page's bottom right, 100 px in from the corner.
class edit_dca_corner_t : public QObject {
public:
    edit_dca_corner_t(QWidget *watched_page, QWidget *view_box)
        : QObject(watched_page), page(watched_page), box(view_box)
    {
        watched_page->installEventFilter(this);
    }

    void place()
    {
        box->adjustSize();
        box->move(page->width() - box->width() - EDIT_DCA_VIEW_SHIFT_X, page->height() - box->height());
        box->raise();
    }

    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (obj == page && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            place();
        return false;
    }

private:
    QWidget *page;
    QWidget *box;
};

bool edit_dca_sel_valid(const edit_dca_t *rec)
{
    return rec->index >= 0 && rec->index < EDIT_DCA_COUNT;
}

uint8_t edit_dca_type_of(const QWidget *btn)
{
    return static_cast<uint8_t>(btn->property(EDIT_DCA_CHAN_PROP).toInt() >> 8);
}

uint8_t edit_dca_index_of(const QWidget *btn)
{
    return static_cast<uint8_t>(btn->property(EDIT_DCA_CHAN_PROP).toInt() & 0xFF);
}

// Index of w in a widget array, or -1.
template <typename T, size_t N> int32_t edit_dca_find(const std::array<T *, N> &arr, const QWidget *w)
{
    for (size_t i = 0; i < N; ++i) {
        if (arr[i] == w)
            return static_cast<int32_t>(i);
    }
    return -1;
}

QWidget *edit_dca_plain_box(QWidget *parent, int16_t w, int16_t h)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, 0, UI_OPA_TRANSP, 0, 0, 0);
    return box;
}

QWidget *edit_dca_flex_row(QWidget *parent)
{
    QWidget *row = edit_dca_plain_box(parent, UI_SIZE_CONTENT, UI_SIZE_CONTENT);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, EDIT_DCA_GAP);
    return row;
}

// Places a button in a grid cell at its own pixel size.
void edit_dca_grid_add(QGridLayout *grid, QWidget *btn, int32_t row, int32_t col, int16_t w, int16_t h)
{
    btn->setFixedSize(w, h);
    grid->addWidget(btn, row, col);
}

// A content-sized box whose children stand in a grid.
QGridLayout *edit_dca_grid(QWidget *parent)
{
    QWidget *box = edit_dca_plain_box(parent, UI_SIZE_CONTENT, UI_SIZE_CONTENT);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(EDIT_DCA_GAP);
    return grid;
}

button_t *edit_dca_button(QWidget *parent, int16_t w, int16_t h, bool checkable, const char *text)
{
    button_t *btn = button_create(parent);
    ui_set_size(btn, w, h);
    btn->set_click_toggles(checkable);
    button_set_text(btn, text);
    return btn;
}

void edit_dca_on_click(edit_dca_t *rec, button_t *btn)
{
    QObject::connect(btn, &widget_base_t::short_clicked, rec->obj, [rec, btn] { edit_dca_click_cb(rec, btn); });
}

// A member button labelled with its channel's built-in name.
button_t *edit_dca_member(edit_dca_t *rec, QWidget *parent, uint8_t chan_type, uint8_t index)
{
    button_t *btn = edit_dca_button(parent, EDIT_DCA_MEMBER_W, EDIT_DCA_BTN_H, true, chan_default_name(chan_type, index));
    btn->setProperty(EDIT_DCA_CHAN_PROP, (chan_type << 8) | index);
    edit_dca_on_click(rec, btn);
    return btn;
}

void edit_dca_build_param_view(edit_dca_t *rec)
{
    QWidget *view = rec->param_view;
    ui_set_flex(view, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, EDIT_DCA_GAP);

    QGridLayout *dca_grid = edit_dca_grid(view);
    for (int32_t d = 0; d < EDIT_DCA_COUNT; ++d) {
        button_t *dca = edit_dca_button(dca_grid->parentWidget(), EDIT_DCA_BTN_W, EDIT_DCA_BTN_H, true, "");
        button_set_text_fmt(dca, "DCA%d", d + 1);
        edit_dca_grid_add(dca_grid, dca, 0, d, EDIT_DCA_BTN_W, EDIT_DCA_BTN_H);
        QObject::connect(dca, &widget_base_t::long_pressed, rec->obj, [rec, dca] { edit_dca_rename_cb(rec, dca); });
        rec->dca_btns[static_cast<size_t>(d)] = dca;

        button_t *on =
            edit_dca_button(dca_grid->parentWidget(), EDIT_DCA_BTN_W, EDIT_DCA_BTN_H, true, i18n_get_text("ON"));
        button_set_scheme(on, EDIT_DCA_SCHEME_GREEN);
        edit_dca_grid_add(dca_grid, on, 1, d, EDIT_DCA_BTN_W, EDIT_DCA_BTN_H);
        edit_dca_on_click(rec, on);
        rec->on_btns[static_cast<size_t>(d)] = on;
    }

    QWidget *members = edit_dca_plain_box(view, UI_SIZE_CONTENT, UI_SIZE_CONTENT);
    ui_set_pad_sides(members, 0, 0, EDIT_DCA_MEMBER_GAP, 0);
    ui_set_flex(members, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                EDIT_DCA_MEMBER_GAP);
    QGridLayout *inputs = edit_dca_grid(members);
    for (int32_t i = 0; i < EDIT_DCA_INPUTS; ++i) {
        button_t *btn = edit_dca_member(rec, inputs->parentWidget(), CHAN_TYPE_INPUT, static_cast<uint8_t>(i));
        edit_dca_grid_add(inputs, btn, i / 8, i % 8, EDIT_DCA_MEMBER_W, EDIT_DCA_BTN_H);
        rec->input_btns[static_cast<size_t>(i)] = btn;
    }
    QWidget *st_row = edit_dca_flex_row(members);
    for (int32_t i = 0; i < EDIT_DCA_STEREOS; ++i)
        rec->stereo_btns[static_cast<size_t>(i)] =
            edit_dca_member(rec, st_row, EDIT_DCA_STEREO_CHANS[i].chan_type, EDIT_DCA_STEREO_CHANS[i].index);
    for (int32_t i = 0; i < EDIT_DCA_FXS; ++i)
        rec->fx_btns[static_cast<size_t>(i)] =
            edit_dca_member(rec, st_row, EDIT_DCA_FX_CHANS[i].chan_type, EDIT_DCA_FX_CHANS[i].index);
    QWidget *aux_row = edit_dca_flex_row(members);
    for (int32_t i = 0; i < EDIT_DCA_AUXES; ++i)
        rec->aux_btns[static_cast<size_t>(i)] = edit_dca_member(rec, aux_row, CHAN_TYPE_BUS, static_cast<uint8_t>(i));

    rec->lists[0] = {rec->input_btns.data(), EDIT_DCA_INPUTS};
    rec->lists[1] = {rec->stereo_btns.data(), EDIT_DCA_STEREOS};
    rec->lists[2] = {rec->fx_btns.data(), EDIT_DCA_FXS};
    rec->lists[3] = {rec->aux_btns.data(), EDIT_DCA_AUXES};

    QWidget *clear_row = edit_dca_plain_box(view, UI_PCT(80), UI_SIZE_CONTENT);
    ui_set_pad(clear_row, EDIT_DCA_MEMBER_GAP);
    ui_set_flex(clear_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    button_t *clear = edit_dca_button(clear_row, EDIT_DCA_CLEAR_W, EDIT_DCA_BTN_H, false, i18n_get_text("CLEAR"));
    edit_dca_on_click(rec, clear);
    rec->clear_btn = clear;
}

void edit_dca_build_fader_view(edit_dca_t *rec)
{
    QWidget *view = rec->fader_view;
    ui_set_flex(view, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                EDIT_DCA_STRIP_GAP);
    for (int32_t d = 0; d < EDIT_DCA_COUNT; ++d) {
        strip_t *strip = strip_create(view);
        ui_set_size(strip, EDIT_DCA_STRIP_W, UI_PCT(100));
        ui_set_pad_sides(strip, EDIT_DCA_STRIP_PAD_HOR, EDIT_DCA_STRIP_PAD_HOR, 2, 2);
        strip->setFont(*res_font_get(EDIT_DCA_STRIP_FONT_PX, false));
        strip_add_off_button(strip);
        button_set_text(strip_get_off_btn(strip), i18n_get_text("OFF"));
        ui_set_height(strip_get_off_btn(strip), EDIT_DCA_OFF_H);
        strip_add_value_label(strip);
        strip_get_mute_btn(strip)->hide();
        strip_get_solo_btn(strip)->hide();
        strip_get_fader(strip)->setFont(*res_font_get(EDIT_DCA_FADER_FONT_PX, false));
        fader_set_knob_image(strip_get_fader(strip), res_path(EDIT_DCA_KNOB));
        strip_set_name_fmt(strip, "DCA%d", d + 1);
        strip_set_callback(strip, edit_dca_strip_cb, rec);
        rec->strips[static_cast<size_t>(d)] = strip;
    }
}

void edit_dca_build_view_buttons(edit_dca_t *rec)
{
    QWidget *box = ui_box_create(rec->obj);
    ui_set_box(box, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 4, 1);
    ui_set_border(box, 1, UI_COLOR_WHITE, EDIT_DCA_VIEW_BORDER_OPA);
    ui_style(box)->clip_corner = 1;
    ui_set_floating(box, true);
    ui_set_flex(box, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
    const char *texts[] = {"PARAM", "FADER"};
    QWidget **targets[] = {&rec->param_btn, &rec->fader_btn};
    for (size_t i = 0; i < std::size(texts); ++i) {
        button_t *btn = edit_dca_button(box, EDIT_DCA_BTN_W, UI_SIZE_UNSET, true, i18n_get_text(texts[i]));
        button_set_scheme(btn, EDIT_DCA_SCHEME_GREEN);
        ui_set_radius(btn, 0);
        ui_set_border(btn, 0, 0, UI_OPA_TRANSP);
        edit_dca_on_click(rec, btn);
        *targets[i] = btn;
    }
    ui_set_checked(rec->param_btn, true);
    box->show();
    (new edit_dca_corner_t(rec->obj, box))->place();
}

uint16_t edit_dca_toggled_on(uint8_t dca)
{
    return param_get(param_id(CHAN_TYPE_DCA, dca, DCA_CODE_ON)) == 0 ? 1 : 0;
}

void edit_dca_set_name(edit_dca_t *rec, int32_t d, const char *name)
{
    button_set_text(rec->dca_btns[static_cast<size_t>(d)], name);
    strip_set_name(rec->strips[static_cast<size_t>(d)], name);
}

// The words of every DCA: a level moves its strip at once, any other word refreshes the ON
// states and the members once after a burst.
void edit_dca_show_word(edit_dca_t *rec, uint16_t id, uint8_t t, uint8_t d, uint8_t c)
{
    if (t != CHAN_TYPE_DCA)
        return;
    if (c == DCA_CODE_LEVEL) {
        if (d < EDIT_DCA_COUNT)
            strip_set_value(rec->strips[d], static_cast<float>(param_get_float(id)));
        return;
    }
    if (!rec->refresh_timer->isActive())
        rec->refresh_timer->start();
}

} // namespace

const chan_editor_ops_t edit_dca_ops = {
    .shown_id = nullptr,
    .partner_param = nullptr,
    .bank_param = [](chan_editor_t *ed, uint16_t id, uint16_t, uint8_t t, uint8_t i,
                     uint8_t c) { edit_dca_show_word(static_cast<edit_dca_t *>(ed), id, t, i, c); },
    .own_param = nullptr,
    .groups_changed = nullptr,
    .other_param = nullptr,
    .meter = nullptr,
};

const page_desc_t edit_dca_page_desc = {
    .id = PAGE_ID_EDIT_DCA,
    .name = "edit_dca",
    .create = edit_dca_create,
    .enter = edit_dca_enter,
    .message = edit_dca_message,
    .param_changed = edit_dca_param_changed,
    .chan_name_changed = edit_dca_chan_name_changed,
};

void edit_dca_create(QWidget *page, int32_t)
{
    edit_dca_t *rec = page_record_new<edit_dca_t>(page);
    if (!rec)
        return;
    chan_editor_init(rec, page, CHAN_TYPE_DCA, &edit_dca_ops);
    ui_set_pad(page, EDIT_DCA_PAD);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, EDIT_DCA_GAP);

    auto *title = new QLabel(page);
    title->setTextFormat(Qt::PlainText);
    title->setFont(*res_font_get(EDIT_DCA_TITLE_FONT_PX, false));
    ui_set_text_color(title, UI_COLOR_WHITE);
    title->setText(QString::fromUtf8(i18n_get_text("DCA GROUP")));

    rec->pager = child_group_create(page);
    ui_set_size(rec->pager, UI_PCT(100), UI_SIZE_UNSET);
    ui_set_grow(rec->pager, 1);
    rec->param_view = edit_dca_plain_box(rec->pager, UI_PCT(100), UI_PCT(100));
    rec->fader_view = edit_dca_plain_box(rec->pager, UI_PCT(100), UI_PCT(100));
    child_group_add(rec->pager, rec->param_view);
    child_group_add(rec->pager, rec->fader_view);
    edit_dca_build_param_view(rec);
    edit_dca_build_fader_view(rec);
    child_group_select(rec->pager, rec->param_view);
    edit_dca_build_view_buttons(rec);

    rec->refresh_timer = std::make_unique<QTimer>();
    rec->refresh_timer->setSingleShot(true);
    rec->refresh_timer->setInterval(static_cast<int>(EDIT_DCA_REFRESH_MS));
    QObject::connect(rec->refresh_timer.get(), &QTimer::timeout, page, [rec] { edit_dca_refresh_timer_cb(rec); });

    rec->dca_group.reset(choice_group_create(rec->dca_btns.data(), EDIT_DCA_COUNT));
    choice_group_set_user_data(rec->dca_group.get(), rec);
    choice_group_set_cb(rec->dca_group.get(), edit_dca_select_cb);
}

int32_t edit_dca_enter(QWidget *page)
{
    edit_dca_t *rec = page_record_get<edit_dca_t>(page);
    if (!rec)
        return 0;
    for (int32_t d = 0; d < EDIT_DCA_COUNT; ++d)
        edit_dca_set_name(rec, d, chan_name(CHAN_TYPE_DCA, static_cast<uint8_t>(d)));
    for (const edit_dca_member_list_t &list : rec->lists) {
        for (int32_t i = 0; i < list.count; ++i)
            button_set_text(list.btns[i], chan_name(edit_dca_type_of(list.btns[i]), edit_dca_index_of(list.btns[i])));
    }
    return 0;
}

int32_t edit_dca_message(QWidget *page, int32_t arg)
{
    edit_dca_t *rec = page_record_get<edit_dca_t>(page);
    if (!rec)
        return 0;
    rec->index = arg;
    for (int32_t d = 0; d < EDIT_DCA_COUNT; ++d)
        button_set_text(rec->dca_btns[static_cast<size_t>(d)], chan_name(CHAN_TYPE_DCA, static_cast<uint8_t>(d)));
    edit_dca_refresh(rec);
    for (uint8_t d = 0; d < EDIT_DCA_COUNT; ++d) {
        for (uint8_t code = DCA_CODE_ON; code <= DCA_CODE_NOTIFY_LAST; ++code)
            page_notify_param(param_id(CHAN_TYPE_DCA, d, code));
    }
    return 0;
}

void edit_dca_refresh(edit_dca_t *rec)
{
    const bool valid = edit_dca_sel_valid(rec);
    if (valid)
        choice_group_select(rec->dca_group.get(), rec->dca_btns[static_cast<size_t>(rec->index)]);
    for (uint8_t d = 0; d < EDIT_DCA_COUNT; ++d) {
        const bool on = param_get(param_id(CHAN_TYPE_DCA, d, DCA_CODE_ON)) != 0;
        ui_set_checked(rec->on_btns[d], on);
        button_set_text(rec->on_btns[d], i18n_get_text(on ? "ON" : "OFF"));
        strip_set_off(rec->strips[d], on);
        button_set_text(strip_get_off_btn(qobject_cast<strip_t *>(rec->strips[d])), i18n_get_text(on ? "ON" : "OFF"));
    }
    for (const edit_dca_member_list_t &list : rec->lists) {
        for (int32_t i = 0; i < list.count; ++i) {
            QWidget *btn = list.btns[i];
            const int32_t slot = chan_slot_of(edit_dca_type_of(btn), edit_dca_index_of(btn));
            ui_set_checked(btn, valid && chan_dca_member_get(static_cast<uint8_t>(rec->index), slot) != 0);
        }
    }
}

void edit_dca_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t)
{
    if (edit_dca_t *rec = page_record_get<edit_dca_t>(page))
        chan_editor_param_changed(rec, id, value);
}

void edit_dca_chan_name_changed(QWidget *page, uint8_t slot, const char *name)
{
    edit_dca_t *rec = page_record_get<edit_dca_t>(page);
    if (!rec)
        return;
    for (uint8_t d = 0; d < EDIT_DCA_COUNT; ++d) {
        if (chan_slot_of(CHAN_TYPE_DCA, d) == slot)
            edit_dca_set_name(rec, d, name && name[0] ? name : chan_default_name(CHAN_TYPE_DCA, d));
    }
}

void edit_dca_select_cb(choice_group_t *group, QWidget *btn)
{
    auto *rec = static_cast<edit_dca_t *>(choice_group_get_user_data(group));
    const int32_t d = edit_dca_find(rec->dca_btns, btn);
    if (d < 0)
        return;
    page_open_chan_editor(CHAN_TYPE_DCA, static_cast<uint8_t>(d));
    surface_leds_reset();
}

void edit_dca_rename_cb(edit_dca_t *rec, QWidget *btn)
{
    const int32_t n = edit_dca_find(rec->dca_btns, btn);
    if (n < 0)
        return;
    textentry_open(edit_dca_rename_done_cb, nullptr, btn, EDIT_DCA_TEXT_ID,
                   static_cast<uint16_t>(TEXTENTRY_FLAG_TAP_COMMITS | TEXTENTRY_FLAG_ALLOW_EMPTY | n), rec,
                   button_get_text(rec->dca_btns[static_cast<size_t>(n)]));
}

void edit_dca_rename_done_cb(QWidget *, uint16_t, uint8_t flags_low, void *user, const char *text)
{
    auto *rec = static_cast<edit_dca_t *>(user);
    const uint8_t n = flags_low;
    if (n >= EDIT_DCA_COUNT)
        return;
    names_chan_set(chan_slot_of(CHAN_TYPE_DCA, n), text && text[0] ? text : chan_default_name(CHAN_TYPE_DCA, n));
    edit_dca_set_name(rec, n, chan_name(CHAN_TYPE_DCA, n));
    edit_cont_refresh_title();
    ui_set_checked(rec->dca_btns[n], false);
    if (edit_dca_sel_valid(rec)) {
        choice_group_select(rec->dca_group.get(), nullptr);
        choice_group_select(rec->dca_group.get(), rec->dca_btns[static_cast<size_t>(rec->index)]);
    }
}

void edit_dca_click_cb(edit_dca_t *rec, QWidget *target)
{
    if (target == rec->param_btn || target == rec->fader_btn) {
        const bool param = target == rec->param_btn;
        chan_editor_set_select(rec, param);
        child_group_select(rec->pager, param ? rec->param_view : rec->fader_view);
        return;
    }
    if (target == rec->clear_btn) {
        if (!edit_dca_sel_valid(rec))
            return;
        for (uint8_t code = DCA_CODE_MEMBERS_FIRST; code <= DCA_CODE_MEMBERS_LAST; ++code)
            param_set(param_id(CHAN_TYPE_DCA, static_cast<uint8_t>(rec->index), code), 0);
        edit_dca_refresh(rec);
        return;
    }
    const int32_t d = edit_dca_find(rec->on_btns, target);
    if (d >= 0) {
        const uint16_t on = edit_dca_toggled_on(static_cast<uint8_t>(d));
        param_set(param_id(CHAN_TYPE_DCA, static_cast<uint8_t>(d), DCA_CODE_ON), on);
        button_set_text(rec->on_btns[static_cast<size_t>(d)], i18n_get_text(on ? "ON" : "OFF"));
        return;
    }
    if (!edit_dca_sel_valid(rec) || !target->property(EDIT_DCA_CHAN_PROP).isValid())
        return;
    const uint8_t type = edit_dca_type_of(target);
    const uint8_t index = edit_dca_index_of(target);
    const uint8_t member = ui_is_checked(target) ? 1 : 0;
    const auto dca = static_cast<uint8_t>(rec->index);
    chan_dca_member_set(dca, chan_slot_of(type, index), member);
    if (chan_has_partner(type, index))
        chan_dca_member_set(dca, chan_slot_of(type, static_cast<uint8_t>(index + 1)), member);
}

void edit_dca_strip_cb(QWidget *strip, uint8_t part, void *user_data)
{
    auto *rec = static_cast<edit_dca_t *>(user_data);
    const int32_t d = edit_dca_find(rec->strips, strip);
    if (d < 0)
        return;
    const auto dca = static_cast<uint8_t>(d);
    if (part == STRIP_PART_FADER) {
        auto *s = qobject_cast<strip_t *>(strip);
        param_set(param_id(CHAN_TYPE_DCA, dca, PARAM_CODE_LEVEL),
                  value_float_to_raw(VALUE_KIND_FADER, fader_get_value(strip_get_fader(s))));
    } else if (part == STRIP_PART_OFF) {
        param_set(param_id(CHAN_TYPE_DCA, dca, DCA_CODE_ON), edit_dca_toggled_on(dca));
    }
}

void edit_dca_refresh_timer_cb(edit_dca_t *rec)
{
    edit_dca_refresh(rec);
}
