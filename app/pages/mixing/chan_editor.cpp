// chan_editor: the steps the channel editors share (see chan_editor.h).
#include "app/pages/mixing/chan_editor.h"

#include <algorithm>

#include "app/model/group.h"
#include "app/model/model_events.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/ui/ui_util.h"
#include "app/widgets/fader.h"
#include "app/widgets/meter.h"
#include "app/widgets/strip.h"

namespace {

// A meter segment in meter units.
constexpr int32_t CHAN_EDITOR_METER_SEGMENT = 10;

// Member words of the four DCA groups and the mute state words.
bool chan_editor_is_group_word(uint16_t id, uint8_t type, uint8_t code)
{
    // Either test is enough. DCA membership goes by channel type and code, while the mute words
    // are told by the whole identifier, whatever type and code it splits into. Both ranges include
    // their ends.
    return (type == CHAN_TYPE_DCA && code >= DCA_CODE_MEMBERS_FIRST && code <= DCA_CODE_MEMBERS_LAST) ||
           (id >= PARAM_MUTE_WORD_FIRST && id <= PARAM_MUTE_WORD_LAST);
}

} // namespace

void chan_editor_init(chan_editor_t *ed, QWidget *page, int32_t type, const chan_editor_ops_t *ops)
{
    // Only these five members are set. The widgets, the drag flag and the meter timer keep what
    // the record came with, so meter_timer must already be null, or chan_editor_meter_start would
    // take it for running.
    ed->obj = page;
    ed->type = type;
    ed->index = 0;
    ed->ops = ops;
    ed->enc_target = PARAM_ID_NONE;
}

uint16_t chan_editor_id(const chan_editor_t *ed, uint8_t code)
{
    // Type and index are held as 32-bit numbers but go into the identifier as bytes, so both must
    // lie in 0-255.
    return param_id(static_cast<uint8_t>(ed->type), static_cast<uint8_t>(ed->index), code);
}

void chan_editor_select_fader(chan_editor_t *ed)
{
    // With nothing selected the panel encoder does nothing: chan_editor_encoder checks the group
    // first, even though enc_target holds the level word from here on.
    choice_group_select(ed->knob_group.get(), nullptr);
    ed->enc_target = chan_editor_id(ed, PARAM_CODE_LEVEL);
    fader_set_table(ed->vol_fader, nullptr, 0);
}

void chan_editor_reset_target(chan_editor_t *ed)
{
    chan_editor_select_fader(ed);
    // The target has to be set before this, because chan_editor_follow_target ignores a word that
    // is not enc_target.
    page_notify_param(ed->enc_target);
}

void chan_editor_set_select(chan_editor_t *ed, bool param)
{
    ui_set_checked(ed->param_btn, param);
    ui_set_checked(ed->fader_btn, !param);
}

void chan_editor_apply_knob(chan_editor_t *ed, uint16_t id, chan_editor_fader_t fader)
{
    // Only the target and the fader's scale change here. The fader takes its position when
    // chan_editor_follow_target next runs for this word.
    ed->enc_target = id;
    switch (fader) {
    case CHAN_EDITOR_FADER_DELAY: {
        int32_t n = 0;
        const float *points = value_delay_points(&n);
        fader_set_table(ed->vol_fader, points, n);
        break;
    }
    case CHAN_EDITOR_FADER_TABLE: {
        const float *table = nullptr;
        const int32_t n = value_step_table(param_kind(id), &table);
        fader_set_table(ed->vol_fader, table, n);
        break;
    }
    case CHAN_EDITOR_FADER_RANGE: {
        const value_kind_t *info = param_kind_info(id);
        fader_set_range(ed->vol_fader, info->min, info->max);
        break;
    }
    case CHAN_EDITOR_FADER_LEVEL:
        fader_set_table(ed->vol_fader, nullptr, 0);
        break;
    }
}

uint16_t chan_editor_shown_id(const chan_editor_t *ed, uint16_t id)
{
    return ed->ops->shown_id ? ed->ops->shown_id(ed, id) : id;
}

void chan_editor_vol_strip(chan_editor_t *ed, QWidget *strip, uint8_t part)
{
    if (part == STRIP_PART_MUTE) {
        const uint16_t id = chan_editor_id(ed, PARAM_CODE_ON);
        param_set(id, param_get(id) == 0 ? 1 : 0);
    } else if (part == STRIP_PART_SOLO) {
        // Solo takes the state the button already shows, whereas MUTE above flips the stored word.
        chan_solo_set(static_cast<uint8_t>(ed->type), static_cast<uint8_t>(ed->index),
                      ui_is_checked(strip_get_solo_btn(static_cast<strip_t *>(strip))));
    } else if (part == STRIP_PART_FADER && ed->enc_target != PARAM_ID_NONE) {
        const uint8_t kind = param_kind(ed->enc_target);
        // A linear fader holds a whole-number index, which is first turned into the value it
        // stands for. In the other modes the fader gives the value itself, so both paths reach
        // value_float_to_raw in the same units.
        const double v = fader_get_mode(ed->vol_fader) == FADER_MODE_LINEAR
                             ? value_index_to_float(kind, fader_get_value_int(ed->vol_fader))
                             : fader_get_value(ed->vol_fader);
        uint16_t raw = value_float_to_raw(kind, v);
        if (kind == VALUE_KIND_SEND)
            raw |= param_get(chan_editor_shown_id(ed, ed->enc_target)) & LEVEL_WORD_FLAGS;
        // The flag covers only param_set, so a notification raised inside that call leaves the
        // fader where the finger put it, while later changes move it again.
        ed->vol_dragging = 1;
        param_set(ed->enc_target, raw);
        ed->vol_dragging = 0;
    }
}

void chan_editor_encoder(chan_editor_t *ed, uint16_t encoder, int16_t delta)
{
    if (encoder != 0 || !choice_group_get_selected(ed->knob_group.get()) || ed->enc_target == PARAM_ID_NONE)
        return;
    const uint16_t shown = chan_editor_shown_id(ed, ed->enc_target);
    if (shown != ed->enc_target) {
        param_set_quiet(ed->enc_target, value_step(shown, delta, VALUE_STEP_MODE_VALUE));
        page_notify_param(shown);
        return;
    }
    param_step(ed->enc_target, delta, VALUE_STEP_MODE_VALUE);
}

void chan_editor_message(chan_editor_t *ed, int32_t index)
{
    // The index comes first, since the level identifier is built from it; the other order would
    // leave the fader editing the previous channel.
    ed->index = index;
    chan_editor_select_fader(ed);
}

void chan_editor_meter_start(chan_editor_t *ed, int32_t ms)
{
    if (ed->meter_timer)
        return;
    // The page owns the timer, so it goes when the page does. The callback keeps the bare record
    // pointer, so the record must last as long as the timer.
    ed->meter_timer = new QTimer(ed->obj);
    ed->meter_timer->setInterval(ms);
    QObject::connect(ed->meter_timer, &QTimer::timeout, ed->obj, [ed] {
        if (ed->ops->meter)
            ed->ops->meter(ed);
    });
    ed->meter_timer->start();
}

void chan_editor_leave(chan_editor_t *ed)
{
    if (!ed->meter_timer)
        return;
    delete ed->meter_timer;
    // Null marks the timer as stopped and lets chan_editor_meter_start create a new one.
    ed->meter_timer = nullptr;
}

void chan_editor_param_changed(chan_editor_t *ed, uint16_t id, uint16_t value)
{
    // A partner word ends here, so it does not reach the fader through chan_editor_follow_target.
    // The steps below do not exclude each other: one word may pass through several.
    if (ed->ops->partner_param && ed->ops->partner_param(ed, id, value))
        return;
    const uint8_t t = param_chan_type(id);
    const uint8_t i = param_chan_index(id);
    const uint8_t c = param_code(id);
    if (ed->ops->bank_param)
        ed->ops->bank_param(ed, id, value, t, i, c);
    if (t == ed->type && i == ed->index && ed->ops->own_param)
        ed->ops->own_param(ed, id, value, c);
    if (chan_editor_is_group_word(id, t, c) && ed->ops->groups_changed)
        ed->ops->groups_changed(ed);
    if (ed->ops->other_param)
        ed->ops->other_param(ed, id, value);
    chan_editor_follow_target(ed, id);
}

void chan_editor_follow_target(chan_editor_t *ed, uint16_t id)
{
    if (id != ed->enc_target || ed->vol_dragging)
        return;
    // Kinds shown by their step index on the VOL fader.
    const uint8_t kind = param_kind(id);
    // For these kinds the fader is placed by step number: a word at step 3 puts it at 3, not at
    // its time or gain.
    const bool index_units = kind == VALUE_KIND_GATE_DECAY || kind == VALUE_KIND_COMP_ATTACK ||
                             kind == VALUE_KIND_COMP_RELEASE || kind == VALUE_KIND_MAKEUP;
    fader_set_value(ed->vol_fader,
                    index_units ? static_cast<float>(param_get_index(id)) : static_cast<float>(param_get_float(id)));
}

void chan_editor_meter_fall(meter_widget_t *meter, int8_t level)
{
    // A rise shows at once, a fall takes steps. At 80 with three segments due, max(70, 30) gives
    // 70, then 60, down to 30; at 20 with seven due, max(10, 70) gives 70 immediately.
    meter_set_value(meter, std::max(meter_get_value(meter) - CHAN_EDITOR_METER_SEGMENT,
                                    CHAN_EDITOR_METER_SEGMENT * chan_meter_segments(level)));
}
