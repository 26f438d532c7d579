// edit_efx controls: the handlers of the effect-return editor and what each writes.
#include "app/pages/mixing/edit_efx_internal.h"

#include <QLabel>

#include <algorithm>
#include <string>

#include "app/app.h"
#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/names.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/edit_cont.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/tile.h"

namespace {

// How a knob selection sets the VOL fader.
enum edit_efx_knob_mode_t : uint8_t {
    EDIT_EFX_KNOB_LEVEL,  // the built-in dB law
    EDIT_EFX_KNOB_PARAM1, // linear 0 to the effect type's parameter-1 maximum
    EDIT_EFX_KNOB_PARAM2, // linear 0 to the effect type's parameter-2 maximum
    EDIT_EFX_KNOB_TABLE,  // the step table of the target's value kind
};

// Holds only the parameter code, not a full identifier: edit_efx_id adds the return at selection
// time, so one table serves both FX1 and FX2.
struct edit_efx_knob_t {
    uint8_t code;
    edit_efx_knob_mode_t mode;
};

// Bands are counted from 0 and each lies EQ_BAND_STRIDE codes after the one before, so band 2 adds
// twice the stride to the band 1 code that is passed in.
constexpr edit_efx_knob_t edit_efx_band_knob(int32_t band, uint8_t code)
{
    return {static_cast<uint8_t>(code + EQ_BAND_STRIDE * band), EDIT_EFX_KNOB_TABLE};
}

// Sends are counted from 0 in tile order: 0 to 7 give AUX1 to AUX8, 8 gives LEFT and 9 gives
// RIGHT.
constexpr edit_efx_knob_t edit_efx_send_knob(int32_t send)
{
    return {static_cast<uint8_t>(FX_CODE_SEND_FIRST + send), EDIT_EFX_KNOB_TABLE};
}

// Knob targets in the order of the knob group: VOL, PARAM1, PARAM2, low-cut and high-cut
// frequency, AUX1-AUX8, LEFT, RIGHT, then gain, frequency and Q of bands 1-4.
constexpr std::array<edit_efx_knob_t, EDIT_EFX_KNOB_COUNT> EDIT_EFX_KNOBS = {{
    {FX_CODE_LEVEL, EDIT_EFX_KNOB_LEVEL},
    {FX_CODE_PARAM1, EDIT_EFX_KNOB_PARAM1},
    {FX_CODE_PARAM2, EDIT_EFX_KNOB_PARAM2},
    {FX_CODE_LOW_CUT_FREQ, EDIT_EFX_KNOB_TABLE},
    {FX_CODE_HIGH_CUT_FREQ, EDIT_EFX_KNOB_TABLE},
    edit_efx_send_knob(0), edit_efx_send_knob(1), edit_efx_send_knob(2), edit_efx_send_knob(3),
    edit_efx_send_knob(4), edit_efx_send_knob(5), edit_efx_send_knob(6), edit_efx_send_knob(7),
    edit_efx_send_knob(8), edit_efx_send_knob(9),
    edit_efx_band_knob(0, FX_CODE_BAND1_GAIN),
    edit_efx_band_knob(0, FX_CODE_BAND1_FREQ),
    edit_efx_band_knob(0, FX_CODE_BAND1_Q),
    edit_efx_band_knob(1, FX_CODE_BAND1_GAIN),
    edit_efx_band_knob(1, FX_CODE_BAND1_FREQ),
    edit_efx_band_knob(1, FX_CODE_BAND1_Q),
    edit_efx_band_knob(2, FX_CODE_BAND1_GAIN),
    edit_efx_band_knob(2, FX_CODE_BAND1_FREQ),
    edit_efx_band_knob(2, FX_CODE_BAND1_Q),
    edit_efx_band_knob(3, FX_CODE_BAND1_GAIN),
    edit_efx_band_knob(3, FX_CODE_BAND1_FREQ),
    edit_efx_band_knob(3, FX_CODE_BAND1_Q),
}};

// Effect-parameter slots of each return: five words per effect type, type 1 first.
constexpr std::array<uint16_t, 2> EDIT_EFX_SLOT_BASE = {3090, 3251};
// Type n starts at base + 5 * (n - 1): type 3 of FX1 is at 3090 + 10 = 3100. The sixteen types of
// FX1 thus end at 3169, below the FX2 base. Only the first three words of a slot are read here:
// type, parameter 1 and parameter 2.
constexpr int32_t EDIT_EFX_SLOT_WORDS = 5;
// Added to the type word read from an FX2 slot before it is stored as the return's type, so a slot
// word of 3 becomes 19. FX1 words are used as they are.
constexpr uint16_t EDIT_EFX_FX2_TYPE_OFFSET = 16;

// Handed to the text entry only to fill its id argument; edit_efx_rename_done_cb ignores the id
// and finds the return through its user pointer.
constexpr uint16_t EDIT_EFX_RENAME_ID = 0xFFFF;

// Position of obj in a list of widgets, -1 when absent.
template <typename T, size_t N> int32_t edit_efx_find(const std::array<T *, N> &list, const QWidget *obj)
{
    const auto it = std::find_if(list.begin(), list.end(), [obj](const T *w) { return w == obj; });
    return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

// Connects a widget's short click to the click handler.
void edit_efx_on_tap(edit_efx_t *rec, QWidget *obj)
{
    // The widget must be a widget_base_t, otherwise the cast gives null and nothing is connected.
    // rec->obj is the context object, so the connection ends when that object is destroyed and the
    // captured rec is not used after it.
    auto *w = qobject_cast<widget_base_t *>(obj);
    QObject::connect(w, &widget_base_t::short_clicked, rec->obj, [w, rec] { edit_efx_click_cb(w, rec); });
}

void edit_efx_on_long_press(edit_efx_t *rec, QWidget *obj)
{
    auto *w = qobject_cast<widget_base_t *>(obj);
    QObject::connect(w, &widget_base_t::long_pressed, rec->obj, [w, rec] { edit_efx_knob_click_cb(w, rec); });
}

// The VOL fader's range for an effect parameter of the stored effect type.
void edit_efx_param_range(edit_efx_t *rec, bool param1)
{
    // The type comes from the store, so a newly chosen type must be stored before this is called;
    // otherwise the fader keeps the old type's maximum.
    const uint16_t fx_type = param_get(edit_efx_id(rec, FX_CODE_TYPE));
    fader_set_range(rec->vol_fader, 0, param1 ? value_fx_param1_max(fx_type) : value_fx_param2_max(fx_type));
}

} // namespace

void edit_efx_ctrl_attach(edit_efx_t *rec)
{
    for (QWidget *obj : {rec->types_btn, rec->peq_tile, rec->param_btn, rec->fader_btn})
        edit_efx_on_tap(rec, obj);
    for (QWidget *obj : editor_peq_taps(&rec->peq))
        edit_efx_on_tap(rec, obj);
    for (QWidget *obj : rec->groups.dca_btns)
        edit_efx_on_tap(rec, obj);
    for (QWidget *obj : rec->groups.mute_btns)
        edit_efx_on_tap(rec, obj);

    // These tiles get no tap handler here: a tap on them selects a knob through the knob group
    // below, while a long press renames the return (VOL) or toggles a send's tap.
    edit_efx_on_long_press(rec, rec->vol_tile);
    for (QWidget *obj : rec->send_tiles)
        edit_efx_on_long_press(rec, obj);

    eqgraph_set_callback(rec->peq.graph, edit_efx_peq_drag_cb, rec);
    strip_set_callback(rec->vol_strip, edit_efx_vol_strip_cb, rec);
    for (strip_t *strip : rec->strips)
        strip_set_callback(strip, edit_efx_strip_cb, rec);

    // The fill order must match EDIT_EFX_KNOBS entry by entry, because edit_efx_knob_select_cb
    // uses an item's position as the table index. Five single controls, ten sends and twelve band
    // buttons make the 27; adding or moving a control means changing both places.
    std::array<QWidget *, EDIT_EFX_KNOB_COUNT> knobs{};
    size_t n = 0;
    for (QWidget *obj : std::initializer_list<QWidget *>{rec->vol_tile, rec->param1_tile, rec->param2_tile, rec->peq.lc_freq, rec->peq.hc_freq})
        knobs[n++] = obj;
    for (QWidget *obj : rec->send_tiles)
        knobs[n++] = obj;
    for (QWidget *obj : rec->peq.band_btns)
        knobs[n++] = obj;
    rec->knob_group.reset(choice_group_create(knobs.data(), EDIT_EFX_KNOB_COUNT));
    choice_group_set_user_data(rec->knob_group.get(), rec);
    choice_group_set_cb(rec->knob_group.get(), edit_efx_knob_select_cb);

    // The button order carries meaning: edit_efx_type_select_cb takes the position in type_btns
    // plus one as the effect type number.
    rec->type_group.reset(choice_group_create(rec->type_btns.data(), EDIT_EFX_TYPE_COUNT));
    choice_group_set_user_data(rec->type_group.get(), rec);
    choice_group_set_cb(rec->type_group.get(), edit_efx_type_select_cb);
}

void edit_efx_set_select(edit_efx_t *rec, bool param)
{
    chan_editor_set_select(rec, param);
}

void edit_efx_select_fader(edit_efx_t *rec)
{
    chan_editor_select_fader(rec);
    // enc_target is read after the shared step, which selects the level, so the fader shows the
    // level and not the value of the knob selected before.
    fader_set_value(rec->vol_fader, static_cast<float>(param_get_float(rec->enc_target)));
}

void edit_efx_click_cb(QWidget *target, edit_efx_t *rec)
{
    // EFFECT TYPES and PARAM both lead to the effect view, and the PEQ picture to the PEQ view.
    // Each drops the knob selection, so the VOL fader returns to the level whenever the view is
    // chosen.
    if (target == rec->types_btn || target == rec->param_btn || target == rec->peq_tile) {
        child_group_select_index(rec->pager, target == rec->peq_tile ? EDIT_EFX_VIEW_PEQ : EDIT_EFX_VIEW_EFFECT);
        edit_efx_select_fader(rec);
        edit_efx_set_select(rec, true);
        return;
    }
    if (target == rec->fader_btn) {
        child_group_select_index(rec->pager, EDIT_EFX_VIEW_BANK);
        edit_efx_select_fader(rec);
        edit_efx_set_select(rec, false);
        // The bank is refilled on each opening, so its strips start from the current model values.
        edit_efx_fill_strips(rec);
        return;
    }
    // What is left is offered to the PEQ controls first; only a click they don't claim goes on to
    // the DCA and mute-group buttons, which act on this return's channel slot.
    if (editor_peq_click(&rec->peq, rec, target))
        return;
    editor_groups_click(&rec->groups, target, chan_slot_of(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index)), -1);
}

void edit_efx_knob_click_cb(QWidget *target, edit_efx_t *rec)
{
    if (target == rec->vol_tile) {
        QLabel *title = tile_get_title(rec->vol_tile);
        // The current title is the starting text. Its UTF-8 buffer is a temporary that lives only
        // until this call ends. Empty text is allowed because the done callback turns it into the
        // default name.
        textentry_open(edit_efx_rename_done_cb, nullptr, title, EDIT_EFX_RENAME_ID,
                       TEXTENTRY_FLAG_TAP_COMMITS | TEXTENTRY_FLAG_ALLOW_EMPTY, rec, title->text().toUtf8().constData());
        return;
    }
    const int32_t s = edit_efx_find(rec->send_tiles, target);
    if (s < 0)
        return;
    const uint16_t id = edit_efx_id(rec, static_cast<uint8_t>(FX_CODE_SEND_FIRST + s));
    const uint16_t v = param_get(id);
    // The tap setting shares a word with the send level, so the whole word is read, changed and
    // written back.
    param_set(id, chan_level_tap(v) ? chan_level_clear_tap(v) : chan_level_set_tap(v));
}

void edit_efx_rename_done_cb(QWidget *, uint16_t, uint8_t, void *user, const char *text)
{
    auto *rec = static_cast<edit_efx_t *>(user);
    const auto index = static_cast<uint8_t>(rec->index);
    // Null or empty text restores the return's default name, and that name is then stored and
    // shown like a typed one.
    const std::string name = text && *text ? text : chan_default_name(CHAN_TYPE_FX, index);
    names_chan_set(chan_slot_of(CHAN_TYPE_FX, index), name.c_str());
    tile_set_title(rec->vol_tile, name.c_str());
    edit_cont_refresh_title();
    // Only the first strip_count strips are renamed; with a count of zero the loop does nothing.
    for (int32_t s = 0; s < rec->strip_count; ++s)
        editor_bank_show_name(rec->strips[static_cast<size_t>(s)]);
}

void edit_efx_knob_select_cb(choice_group_t *group, QWidget *obj)
{
    auto *rec = static_cast<edit_efx_t *>(choice_group_get_user_data(group));
    // NONE marks that no knob has claimed the fader yet. The VOL tile, a null object and one
    // outside the group all leave it so, and the check after the switch then falls back to the
    // level.
    rec->enc_target = PARAM_ID_NONE;
    const auto it = std::find(group->items.begin(), group->items.end(), obj);
    const auto k = static_cast<size_t>(it - group->items.begin());
    if (it != group->items.end() && k < EDIT_EFX_KNOBS.size()) {
        const edit_efx_knob_t &knob = EDIT_EFX_KNOBS[k];
        switch (knob.mode) {
        case EDIT_EFX_KNOB_LEVEL: break;
        case EDIT_EFX_KNOB_PARAM1:
        case EDIT_EFX_KNOB_PARAM2:
            // The effect parameters bypass chan_editor_apply_knob because their fader range
            // depends on the stored effect type; target and range are set here directly.
            rec->enc_target = edit_efx_id(rec, knob.code);
            edit_efx_param_range(rec, knob.mode == EDIT_EFX_KNOB_PARAM1);
            break;
        case EDIT_EFX_KNOB_TABLE:
            chan_editor_apply_knob(rec, edit_efx_id(rec, knob.code), CHAN_EDITOR_FADER_TABLE);
            break;
        }
    }
    if (rec->enc_target == PARAM_ID_NONE)
        chan_editor_apply_knob(rec, edit_efx_id(rec, FX_CODE_LEVEL), CHAN_EDITOR_FADER_LEVEL);
    // Announces the new target's stored value again, so that the page redraws from the model
    // although no value has changed.
    page_notify_param(rec->enc_target);
}

void edit_efx_type_select_cb(choice_group_t *group, QWidget *obj)
{
    auto *rec = static_cast<edit_efx_t *>(choice_group_get_user_data(group));
    const int32_t b = edit_efx_find(rec->type_btns, obj);
    if (b < 0)
        return;
    const auto n = static_cast<uint16_t>(b + 1);

    // The select word goes out as a marked write that the sync engine retries until the mixer
    // acknowledges it: a lost frame must not leave the mixer on the old effect.
    param_set(edit_efx_id(rec, FX_CODE_SELECT), n);

    // Example: type 4 of FX2 gives 3251 + 5 * 3 = 3266, so its type word is at 3266 and its
    // parameters at 3267 and 3268.
    const uint16_t slot = static_cast<uint16_t>(EDIT_EFX_SLOT_BASE[rec->index == 0 ? 0 : 1] +
                                                EDIT_EFX_SLOT_WORDS * (n - 1));
    uint16_t fx_type = param_get(slot);
    const uint16_t param1 = param_get(static_cast<uint16_t>(slot + 1));
    const uint16_t param2 = param_get(static_cast<uint16_t>(slot + 2));
    if (rec->index != 0)
        fx_type = static_cast<uint16_t>(fx_type + EDIT_EFX_FX2_TYPE_OFFSET);

    // Stays set across all three loads, because each notification is sent from inside the loop and
    // must be recognisable as part of a load.
    rec->loading_type = 1;
    const std::array<std::pair<uint8_t, uint16_t>, 3> loads = {{
        {FX_CODE_TYPE, fx_type},
        {FX_CODE_PARAM1, param1},
        {FX_CODE_PARAM2, param2},
    }};
    // The type goes first: the parameter ranges depend on it, so it must already be in the store
    // when the parameters are announced. param_store is used here, not the param_set of the select
    // word, and each notification is sent by hand.
    for (const auto &[code, value] : loads) {
        const uint16_t id = edit_efx_id(rec, code);
        param_store(id, value);
        page_notify_param(id);
    }
    rec->loading_type = 0;

    // If the fader is editing one of the two parameters, its maximum may have changed with the
    // type. The range is set before the value, so that the value is placed on the new scale. With
    // any other target the fader is left alone.
    const bool param1_target = rec->enc_target == edit_efx_id(rec, FX_CODE_PARAM1);
    if (param1_target || rec->enc_target == edit_efx_id(rec, FX_CODE_PARAM2)) {
        edit_efx_param_range(rec, param1_target);
        fader_set_value(rec->vol_fader, static_cast<float>(param_get_float(rec->enc_target)));
    }
}

void edit_efx_peq_drag_cb(eqgraph_widget_t *graph, eqgraph_section_t *section, void *user)
{
    const auto *rec = static_cast<const edit_efx_t *>(user);
    editor_peq_drag(&rec->peq, rec, graph, section);
}

void edit_efx_vol_strip_cb(QWidget *strip, uint8_t part, void *user)
{
    chan_editor_vol_strip(static_cast<edit_efx_t *>(user), strip, part);
}

void edit_efx_strip_cb(QWidget *strip, uint8_t part, void *user)
{
    // Bank strips are handled by the shared bank code through rec->bank and do not touch the
    // encoder target here, unlike the VOL strip, which is passed the whole record.
    editor_bank_strip(&static_cast<edit_efx_t *>(user)->bank, strip, part);
}

void edit_efx_encoder(QWidget *page, uint16_t encoder, int16_t delta)
{
    // A page without a record ignores the encoder step.
    if (edit_efx_t *rec = page_record_get<edit_efx_t>(page))
        chan_editor_encoder(rec, encoder, delta);
}
