// signal: layout, refresh and handlers of the signal-generator page.
#include "app/pages/system/signal.h"

#include "app/app.h"
#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/fader.h"
#include "app/widgets/toggle.h"

// Slots not named here keep their default values. Taps and knob moves write parameters with
// param_set; the widgets are brought up to date from the parameter store in signal_param_changed
// and signal_refresh, so changes from elsewhere show in the same way.
const page_desc_t signal_page_desc = {
    .id = PAGE_ID_SIGNAL,
    .name = "signal",
    .create = signal_create,
    .enter = signal_enter,
    .encoder = signal_encoder,
    .param_changed = signal_param_changed,
};

namespace {

constexpr int16_t SIGNAL_PAD = 4;
constexpr int16_t SIGNAL_GAP = 24;
constexpr int16_t SIGNAL_OUT_GAP = 12;
constexpr int16_t SIGNAL_ONOFF_SIZE = 64;
constexpr int16_t SIGNAL_BTN_W = 160;
constexpr int16_t SIGNAL_BTN_H = 64;
constexpr int16_t SIGNAL_FADER_W = 80;
constexpr int16_t SIGNAL_FADER_H = 320;
constexpr int16_t SIGNAL_FADER_PAD = 8;
// Percent of the line's width. Eight bus toggles take 88%, which leaves 12% for the seven gaps
// between them.
constexpr int16_t SIGNAL_OUT_W_PCT = 11;
constexpr uint32_t SIGNAL_TARGET_SCHEME = 7;
// Outputs 0 to 7 are buses; index 8 is LEFT and what follows is RIGHT.
constexpr int32_t SIGNAL_AUX_COUNT = 8;
constexpr const char *SIGNAL_KNOB = "res/common/img_slider_normal.png";
// The order fixes the parameter value: the text at index k stands for type k + 1, so SINE WAVE at
// index 2 is written as 3.
constexpr const char *SIGNAL_TYPE_TEXTS[SIGNAL_TYPE_COUNT] = {"WHITE NOISE", "PINK NOISE", "SINE WAVE"};

// The target toggles, the text each shows with its value and the value shown at first.
struct signal_target_row_t {
    uint16_t id;
    // Serves as text key and as format, so a translation has to keep its single %s.
    const char *fmt;
    // Placeholder until signal_param_changed writes the formatted parameter value.
    const char *initial;
};
constexpr signal_target_row_t SIGNAL_TARGETS[] = {
    {SIGNAL_ID_FREQ, "Frequency\n%s", "1000Hz"},
    {SIGNAL_ID_VOLUME, "Volume\n%s", "0dB"},
};

QWidget *signal_box(QWidget *parent, int16_t w, int16_t h, uint8_t flow, int16_t gap)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(box, flow, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, gap);
    return box;
}

toggle_t *signal_toggle(QWidget *parent, int16_t w, int16_t h, const char *text, bool checkable)
{
    toggle_t *t = toggle_create(parent);
    // True for the on/off and output toggles; false for the type and target toggles, whose state
    // is set by their choice group.
    t->set_click_toggles(checkable);
    ui_set_size(t, w, h);
    button_set_text(t, text);
    return t;
}

void signal_tap(signal_t *rec, QWidget *w)
{
    // The cast is unchecked, so w must be a widget_base_t. With the page as context object, Qt
    // drops the connection when the page is destroyed, and the lambda cannot run with a stale
    // record afterwards.
    QObject::connect(static_cast<widget_base_t *>(w), &widget_base_t::short_clicked, rec->obj,
                     [rec, w] { signal_onoff_cb(rec, w); });
}

// Any id other than the frequency yields the volume toggle, so callers pass only ids taken from
// SIGNAL_TARGETS.
toggle_t *signal_target_toggle(const signal_t *rec, uint16_t id)
{
    return id == SIGNAL_ID_FREQ ? rec->freq : rec->volume;
}

// The outputs have consecutive ids in the order of outs, so index 8, LEFT, is SIGNAL_ID_OUT_FIRST
// + 8.
uint16_t signal_out_id(size_t k)
{
    return static_cast<uint16_t>(SIGNAL_ID_OUT_FIRST + k);
}

// Names the controls after their record fields, "name[i]" for the i-th of a row.
void signal_name_controls(signal_t *rec)
{
    ui_set_names({{rec->onoff, "onoff"}, {rec->freq, "freq"}, {rec->volume, "volume"}, {rec->fader, "fader"}});
    ui_set_row_names(rec->types, "types");
    ui_set_row_names(rec->outs, "outs");
}

} // namespace

void signal_create(QWidget *page, int32_t)
{
    signal_t *rec = page_record_new<signal_t>(page);
    if (!rec)
        return;
    // Must be set before signal_tap, which uses it as the context of its connections.
    rec->obj = page;
    // Until a target is chosen, the fader and the encoder change nothing.
    rec->target = SIGNAL_TARGET_NONE;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), SIGNAL_PAD, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                SIGNAL_GAP);

    QWidget *upper = signal_box(page, UI_SIZE_CONTENT, UI_SIZE_CONTENT, UI_FLEX_FLOW_ROW, SIGNAL_GAP);
    rec->onoff = signal_toggle(upper, SIGNAL_ONOFF_SIZE, SIGNAL_ONOFF_SIZE, i18n_get_text("OFF"), true);
    QWidget *col = signal_box(upper, UI_SIZE_CONTENT, UI_SIZE_CONTENT, UI_FLEX_FLOW_COLUMN, SIGNAL_OUT_GAP);
    QWidget *type_row = signal_box(col, UI_SIZE_CONTENT, UI_SIZE_CONTENT, UI_FLEX_FLOW_ROW, SIGNAL_OUT_GAP);
    for (size_t k = 0; k < SIGNAL_TYPE_COUNT; ++k)
        rec->types[k] = signal_toggle(type_row, SIGNAL_BTN_W, SIGNAL_BTN_H, i18n_get_text(SIGNAL_TYPE_TEXTS[k]), false);
    QWidget *target_row = signal_box(col, UI_SIZE_CONTENT, UI_SIZE_CONTENT, UI_FLEX_FLOW_ROW, SIGNAL_OUT_GAP);
    for (toggle_t **slot : {&rec->freq, &rec->volume}) {
        QWidget *cell = signal_box(target_row, SIGNAL_BTN_W, SIGNAL_BTN_H, UI_FLEX_FLOW_ROW, 0);
        *slot = signal_toggle(cell, UI_PCT(100), UI_PCT(100), "", false);
        toggle_set_scheme(*slot, SIGNAL_TARGET_SCHEME);
    }
    // Runs after both toggles exist, because signal_target_toggle reads them from the record.
    for (const signal_target_row_t &row : SIGNAL_TARGETS)
        button_set_text_fmt(signal_target_toggle(rec, row.id), i18n_get_text(row.fmt), row.initial);

    QWidget *fader_box = signal_box(upper, SIGNAL_FADER_W, SIGNAL_FADER_H, UI_FLEX_FLOW_COLUMN, 0);
    ui_set_pad_sides(fader_box, 0, 0, SIGNAL_FADER_PAD, SIGNAL_FADER_PAD);
    fader_t *fader = fader_create(fader_box);
    ui_set_box(fader, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_text_color(fader, UI_COLOR_WHITE);
    fader_set_knob_image(fader, res_path(SIGNAL_KNOB));
    // A starting range; choosing a target hands the fader that parameter's own step table.
    fader_set_range(fader, 0, 100);
    rec->fader = fader;

    QWidget *lower = signal_box(page, UI_PCT(100), UI_SIZE_CONTENT, UI_FLEX_FLOW_COLUMN, SIGNAL_OUT_GAP);
    QWidget *out_row = nullptr;
    for (size_t k = 0; k < SIGNAL_OUT_COUNT; ++k) {
        // LEFT starts a new line.
        if (k == 0 || k == SIGNAL_AUX_COUNT)
            out_row = signal_box(lower, UI_PCT(100), UI_SIZE_CONTENT, UI_FLEX_FLOW_ROW, SIGNAL_OUT_GAP);
        const char *name = k < SIGNAL_AUX_COUNT ? chan_default_name(CHAN_TYPE_BUS, static_cast<uint8_t>(k))
                           : k == SIGNAL_AUX_COUNT ? "LEFT"
                                                   : "RIGHT";
        rec->outs[k] = signal_toggle(out_row, UI_PCT(SIGNAL_OUT_W_PCT), SIGNAL_BTN_H, name, true);
    }

    // The groups take the finished toggles, so they come after the layout. Each gets the record as
    // user data before its callback, which reads it.
    rec->type_group.reset(choice_group_create(rec->types.data(), SIGNAL_TYPE_COUNT));
    choice_group_set_user_data(rec->type_group.get(), rec);
    choice_group_set_cb(rec->type_group.get(), signal_type_cb);
    QWidget *const targets[] = {rec->freq, rec->volume};
    rec->target_group.reset(choice_group_create(targets, 2));
    choice_group_set_user_data(rec->target_group.get(), rec);
    choice_group_set_cb(rec->target_group.get(), signal_target_cb);

    signal_tap(rec, rec->onoff);
    for (QWidget *out : rec->outs)
        signal_tap(rec, out);
    QObject::connect(fader, &widget_base_t::value_changed, page, [rec] { signal_slider_cb(rec); });

    // A child of the page, so Qt deletes it along with the page.
    rec->refresh_timer = new QTimer(page);
    rec->refresh_timer->setObjectName(QStringLiteral("refresh_timer"));
    // Single shot: starting it again while it runs restarts the wait, so a burst of changes ends
    // in one refresh, SIGNAL_REFRESH_MS after the last of them.
    rec->refresh_timer->setSingleShot(true);
    rec->refresh_timer->setInterval(SIGNAL_REFRESH_MS);
    QObject::connect(rec->refresh_timer, &QTimer::timeout, page, [rec] { signal_refresh_timer_cb(rec); });
    signal_name_controls(rec);
}

int32_t signal_enter(QWidget *page)
{
    signal_t *rec = page_record_get<signal_t>(page);
    if (!rec)
        return 0;
    // Replays each parameter of the page, which fills in the frequency and volume texts and bars.
    // This relies on the ids being consecutive from SIGNAL_ID_ON to SIGNAL_ID_LAST.
    for (uint16_t id = SIGNAL_ID_ON; id <= SIGNAL_ID_LAST; ++id)
        page_notify_param(id);
    // Sets the toggles at once instead of leaving them stale until the timer fires.
    signal_refresh(rec);
    return 0;
}

void signal_refresh(signal_t *rec)
{
    // While the generator is off, type and outputs are shown as unselected, but their stored
    // values are not touched, so they reappear when it is switched on.
    if (param_get(SIGNAL_ID_ON) == 0) {
        ui_set_checked(rec->onoff, false);
        button_set_text(rec->onoff, i18n_get_text("OFF"));
        choice_group_select(rec->type_group.get(), nullptr);
        for (QWidget *out : rec->outs)
            ui_set_checked(out, false);
        // The frequency cannot stay the target while the generator is off; a volume target is kept
        // and can still be adjusted.
        if (rec->target == SIGNAL_ID_FREQ) {
            rec->target = SIGNAL_TARGET_NONE;
            choice_group_select(rec->target_group.get(), nullptr);
        }
        return;
    }
    ui_set_checked(rec->onoff, true);
    button_set_text(rec->onoff, i18n_get_text("ON"));
    const uint16_t type = param_get(SIGNAL_ID_TYPE);
    // Type 1 selects types[0] and type 3 selects types[2]. Zero or a value past the last type
    // selects none, which also keeps the index within the array.
    choice_group_select(rec->type_group.get(),
                        type >= 1 && type <= SIGNAL_TYPE_COUNT ? rec->types[type - 1u] : nullptr);
    for (size_t k = 0; k < SIGNAL_OUT_COUNT; ++k)
        ui_set_checked(rec->outs[k], param_get(signal_out_id(k)) != 0);
}

void signal_refresh_timer_cb(signal_t *rec)
{
    signal_refresh(rec);
}

void signal_onoff_cb(signal_t *rec, QWidget *btn)
{
    if (btn == rec->onoff) {
        // The new value is worked out from the stored one, not from the button's look, which may
        // lag behind by the refresh delay.
        param_set(SIGNAL_ID_ON, param_get(SIGNAL_ID_ON) == 0 ? 1 : 0);
        return;
    }
    // Any non-zero value counts as on and is turned to 0; 0 becomes SIGNAL_OUT_ON. A widget that
    // is no output matches nothing and writes nothing.
    for (size_t k = 0; k < SIGNAL_OUT_COUNT; ++k)
        if (btn == rec->outs[k])
            param_set(signal_out_id(k), param_get(signal_out_id(k)) != 0 ? 0 : SIGNAL_OUT_ON);
}

void signal_type_cb(choice_group_t *group, QWidget *obj)
{
    auto *rec = static_cast<signal_t *>(choice_group_get_user_data(group));
    // A cleared selection passes NULL, matches no toggle and leaves the stored type alone.
    for (size_t k = 0; k < SIGNAL_TYPE_COUNT; ++k)
        if (obj == rec->types[k])
            param_set(SIGNAL_ID_TYPE, static_cast<uint16_t>(k + 1));
}

void signal_target_cb(choice_group_t *group, QWidget *obj)
{
    auto *rec = static_cast<signal_t *>(choice_group_get_user_data(group));
    // Set before the notification below, because signal_param_changed moves the knob only for the
    // current target.
    rec->target = obj == rec->freq     ? static_cast<int16_t>(SIGNAL_ID_FREQ)
                  : obj == rec->volume ? static_cast<int16_t>(SIGNAL_ID_VOLUME)
                                       : SIGNAL_TARGET_NONE;
    if (rec->target == SIGNAL_TARGET_NONE)
        return;
    const auto id = static_cast<uint16_t>(rec->target);
    const float *table = nullptr;
    // The steps depend on the kind of parameter, so the fader's table is changed with each new
    // target.
    const int32_t n = value_step_table(param_kind(id), &table);
    fader_set_table(rec->fader, table, n);
    // Comes after the new table is in place, so the knob is set to the parameter's value on the
    // right scale.
    page_notify_param(id);
}

void signal_slider_cb(signal_t *rec)
{
    if (rec->target == SIGNAL_TARGET_NONE)
        return;
    const auto id = static_cast<uint16_t>(rec->target);
    const int32_t kind = param_kind(id);
    // In table mode the fader already yields the value itself; otherwise its integer is a step
    // index that has to be converted. Either way the result is a plain number, which
    // value_float_to_raw turns into the stored form.
    const double number = fader_get_mode(rec->fader) == FADER_MODE_TABLE
                              ? static_cast<double>(fader_get_value(rec->fader))
                              : value_index_to_float(kind, fader_get_value_int(rec->fader));
    // Marks the change as the page's own for the length of param_set, so a notification arriving
    // during the call updates text and bar but does not pull the knob to the rounded value.
    rec->writing = 1;
    param_set(id, value_float_to_raw(kind, number));
    rec->writing = 0;
}

void signal_param_changed(QWidget *page, uint16_t id, uint16_t, uint8_t)
{
    signal_t *rec = page_record_get<signal_t>(page);
    if (!rec)
        return;
    // Switches, type and outputs are redrawn together after the delay; frequency and volume are
    // handled immediately below.
    if (id == SIGNAL_ID_ON || id == SIGNAL_ID_TYPE || (id >= SIGNAL_ID_OUT_FIRST && id <= SIGNAL_ID_LAST))
        rec->refresh_timer->start();
    for (const signal_target_row_t &row : SIGNAL_TARGETS) {
        if (id != row.id)
            continue;
        toggle_t *btn = signal_target_toggle(rec, id);
        button_set_text_fmt(btn, i18n_get_text(row.fmt), param_format(id));
        // The bar shows where the value lies in its range, so a target that is not on the fader is
        // still readable.
        toggle_set_bar(btn, param_position(id));
    }
    // Neither the page's own write nor a value pushed while the knob is held moves the knob.
    if (id == rec->target && !rec->writing && !fader_is_dragging(rec->fader))
        fader_set_value(rec->fader, static_cast<float>(param_get_float(id)));
}

void signal_encoder(QWidget *page, uint16_t encoder, int16_t delta)
{
    signal_t *rec = page_record_get<signal_t>(page);
    if (!rec || encoder != 0 || rec->target == SIGNAL_TARGET_NONE)
        return;
    // Here writing stays 0, unlike in signal_slider_cb, so the knob follows the encoder when the
    // change is reported.
    param_step(static_cast<uint16_t>(rec->target), delta, VALUE_STEP_MODE_VALUE);
}
