// set_monitor: layout and handlers of the headphone-level page.
#include "app/pages/system/set_monitor.h"

#include <QTimer>

#include "app/app.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"

// Shows one level parameter and steps it with two buttons. A tap or a held button goes through
// set_monitor_step to the encoder slot of the top page, which for this page is
// set_monitor_encoder, and that steps the parameter. The buttons never touch the label: its text
// is replaced only in set_monitor_param_changed, so on-screen and encoder steps share one path.
const page_desc_t set_monitor_page_desc = {
    .id = PAGE_ID_SET_MONITOR,
    .name = "set_monitor",
    .create = set_monitor_create,
    .enter = set_monitor_enter,
    .encoder = set_monitor_encoder,
    .param_changed = set_monitor_param_changed,
};

namespace {

constexpr int16_t SET_MONITOR_VALUE_W = 96;
constexpr int16_t SET_MONITOR_BTN_W = 96;
constexpr int16_t SET_MONITOR_BTN_H = 64;
constexpr int16_t SET_MONITOR_GAP = 16;
constexpr int32_t SET_MONITOR_FONT_PX = 24;

QWidget *set_monitor_row(QWidget *parent)
{
    QWidget *row = ui_box_create(parent);
    ui_set_box(row, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                SET_MONITOR_GAP);
    return row;
}

QLabel *set_monitor_label(QWidget *parent, const char *text, uint16_t color)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setFont(*res_font_get(SET_MONITOR_FONT_PX, false));
    ui_set_text_color(label, color);
    return label;
}

// The step of a button: +1 for "+", -1 for "-", sent through the top page's encoder slot.
void set_monitor_step(set_monitor_t *rec, QWidget *btn)
{
    // Sends encoder number 0, the only one set_monitor_encoder accepts. Any button other than plus
    // counts as minus.
    page_top_forward<&page_desc_t::encoder, uint16_t, int16_t>(0, btn == rec->plus ? 1 : -1);
}

// Repeats while a button is held after its long press.
void set_monitor_attach(set_monitor_t *rec, QWidget *btn)
{
    auto *base = static_cast<widget_base_t *>(btn);
    // A child of the button, so it is deleted with it; each button has its own timer.
    auto *repeat = new QTimer(btn);
    repeat->setInterval(SET_MONITOR_REPEAT_MS);
    // Both buttons use both handlers: taps go to the minus handler and repeats to the plus
    // handler. The direction comes from btn, not from the handler's name.
    QObject::connect(base, &widget_base_t::short_clicked, rec->obj, [rec, btn] { set_monitor_minus_cb(rec, btn); });
    // A short tap never starts the timer. After a long press the first repeat comes 20 ms later,
    // then up to 50 steps a second.
    QObject::connect(base, &widget_base_t::long_pressed, repeat, [repeat] { repeat->start(); });
    // Also fires after a plain tap, where stopping an idle timer has no effect.
    QObject::connect(base, &QAbstractButton::released, repeat, &QTimer::stop);
    QObject::connect(repeat, &QTimer::timeout, rec->obj, [rec, btn] { set_monitor_plus_cb(rec, btn); });
}

} // namespace

void set_monitor_create(QWidget *page, int32_t)
{
    set_monitor_t *rec = page_record_new<set_monitor_t>(page);
    if (!rec)
        return;
    rec->obj = page;
    // 2767 fits in the signed field, and later uses cast it back to unsigned.
    rec->target = static_cast<int16_t>(SET_MONITOR_ID);
    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                SET_MONITOR_GAP);
    QWidget *value_row = set_monitor_row(page);
    rec->caption = set_monitor_label(value_row, i18n_get_text("VOL:"), UI_COLOR_WHITE);
    // Initial text, shown until the first parameter notification replaces it.
    rec->value = set_monitor_label(value_row, "0dB", UI_COLOR_GREEN);
    ui_set_width(rec->value, SET_MONITOR_VALUE_W);
    // A fixed width keeps the centred row from shifting as the text changes length.
    rec->value->setFixedWidth(SET_MONITOR_VALUE_W);
    QWidget *btn_row = set_monitor_row(page);
    rec->minus = button_create(btn_row);
    rec->plus = button_create(btn_row);
    button_set_text(rec->minus, "-");
    button_set_text(rec->plus, "+");
    for (QWidget *btn : {rec->minus, rec->plus}) {
        ui_set_size(btn, SET_MONITOR_BTN_W, SET_MONITOR_BTN_H);
        set_monitor_attach(rec, btn);
    }
    ui_set_names({{rec->caption, "caption"}, {rec->value, "value"}, {rec->minus, "minus"}, {rec->plus, "plus"}});
}

int32_t set_monitor_enter(QWidget *)
{
    // Requests the value and also notifies for the same id, since the label is filled only by the
    // change handler.
    param_request(SET_MONITOR_ID);
    page_notify_param(SET_MONITOR_ID);
    return 0;
}

void set_monitor_param_changed(QWidget *page, uint16_t id, uint16_t, uint8_t)
{
    set_monitor_t *rec = page_record_get<set_monitor_t>(page);
    if (!rec || id != static_cast<uint16_t>(rec->target))
        return;
    // The value argument is ignored; the text is formatted from the id.
    rec->value->setText(QString::fromUtf8(param_format(id)));
}

void set_monitor_encoder(QWidget *page, uint16_t encoder, int16_t delta)
{
    set_monitor_t *rec = page_record_get<set_monitor_t>(page);
    if (!rec || encoder != 0)
        return;
    // The delta keeps its sign and size, so one call can carry several steps.
    param_step(static_cast<uint16_t>(rec->target), delta, VALUE_STEP_MODE_VALUE);
}

void set_monitor_minus_cb(set_monitor_t *rec, QWidget *btn)
{
    set_monitor_step(rec, btn);
}

void set_monitor_plus_cb(set_monitor_t *rec, QWidget *btn)
{
    set_monitor_step(rec, btn);
}
