// edit_input controls: what taps, long presses, the knob selection, the VOL fader, the fader
// bank, the graphs' drags, the encoder and the panel's COPY and PASTE keys write to the model.
#include <array>
#include <cmath>
#include <cstdlib>

#include "app/app.h"
#include "app/model/chan.h"
#include "app/model/chan_copier.h"
#include "app/model/group.h"
#include "app/model/names.h"
#include "app/model/param_codes.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/chan_copy.h"
#include "app/pages/mixing/edit_cont.h"
#include "app/pages/mixing/edit_input_internal.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/dyn_graph.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/gate_graph.h"
#include "app/widgets/fader.h"
#include "app/widgets/strip.h"
#include "app/widgets/tile.h"

namespace {

// Pan words run from 0, hard left, to 200, hard right, with 100 in the middle. Linking a pair
// writes 0 to the even index and 200 to the odd one; unlinking and a long press on PAN write 100.
constexpr uint16_t EI_PAN_CENTRE = 100;
constexpr uint16_t EI_PAN_HARD_LEFT = 0;
constexpr uint16_t EI_PAN_HARD_RIGHT = 200;
constexpr uint16_t EI_TEXT_KEYBOARD = 0xFFFF;
// An empty entry is allowed because edit_input_rename_done_cb turns it into the channel's default
// name, so clearing the text is how a name is reset.
constexpr uint16_t EI_RENAME_FLAGS = TEXTENTRY_FLAG_TAP_COMMITS | TEXTENTRY_FLAG_ALLOW_EMPTY;

// Where a knob's target comes from: a code of the channel or a recorder track's word.
enum ei_target_src_t : uint8_t {
    // The word belongs to the channel shown and is addressed through ei_id with the row's code.
    EI_SRC_CODE,
    EI_SRC_REC_IN,   // IN % of the track whose IN source is this channel
    EI_SRC_REC_PLAY, // PLAY % of the track whose OUT channel is this channel
};

// One row of the knob table. The code counts only with EI_SRC_CODE; the two recorder sources look
// their word up at selection time and leave it 0. The mode goes unchanged to
// chan_editor_apply_knob.
struct ei_knob_t {
    ei_target_src_t src;
    uint8_t code;
    chan_editor_fader_t mode;
};

// The knob group in its order: VOL, GAIN, DELAY, PAN, low-cut and high-cut frequency, gate
// THRESHOLD, ATTACK, HOLD, DECAY, IN %, PLAY %, AUX1-8, FX1, FX2, LEFT, RIGHT, the band buttons
// (gain, frequency, Q of bands 1-4) and the compressor GAIN, THRESHOLD, RATIO, ATTACK, RELEASE.
constexpr std::array<ei_knob_t, EDIT_INPUT_KNOB_COUNT> ei_knobs = {{
    {EI_SRC_CODE, 12, CHAN_EDITOR_FADER_LEVEL},     {EI_SRC_CODE, 8, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 28, CHAN_EDITOR_FADER_DELAY},     {EI_SRC_CODE, 11, CHAN_EDITOR_FADER_RANGE},
    {EI_SRC_CODE, 39, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 41, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 3, CHAN_EDITOR_FADER_RANGE},      {EI_SRC_CODE, 5, CHAN_EDITOR_FADER_RANGE},
    {EI_SRC_CODE, 7, CHAN_EDITOR_FADER_RANGE},      {EI_SRC_CODE, 6, CHAN_EDITOR_FADER_RANGE},
    {EI_SRC_REC_IN, 0, CHAN_EDITOR_FADER_RANGE},    {EI_SRC_REC_PLAY, 0, CHAN_EDITOR_FADER_RANGE},
    {EI_SRC_CODE, 13, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 14, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 15, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 16, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 17, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 18, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 19, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 20, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 25, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 26, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 21, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 22, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 44, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 43, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 45, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 48, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 47, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 49, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 52, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 51, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 53, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 56, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 55, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 57, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 35, CHAN_EDITOR_FADER_RANGE},     {EI_SRC_CODE, 33, CHAN_EDITOR_FADER_TABLE},
    {EI_SRC_CODE, 30, CHAN_EDITOR_FADER_TABLE},     {EI_SRC_CODE, 31, CHAN_EDITOR_FADER_RANGE},
    {EI_SRC_CODE, 32, CHAN_EDITOR_FADER_RANGE},
}};

// The knob group's first AUX tile.
constexpr int32_t EI_KNOB_AUX1 = 12;

// The send code shown by each send tile.
constexpr std::array<uint8_t, EDIT_INPUT_SEND_COUNT> ei_send_codes = {13, 14, 15, 16, 17, 18, 19, 20, 25, 26, 21, 22};

// Names the channel's own word, whatever the routing. For a send whose shown word may be the
// partner's, use edit_input_shown_id instead.
uint16_t ei_id(const edit_input_t *rec, uint8_t code)
{
    return param_id(static_cast<uint8_t>(rec->type), static_cast<uint8_t>(rec->index), code);
}

// True when the input has a partner channel. The partner's words are then addressed at index + 1.
bool ei_stereo(const edit_input_t *rec)
{
    return chan_has_partner(static_cast<uint8_t>(rec->type), static_cast<uint8_t>(rec->index)) != 0;
}

void ei_toggle(uint16_t id)
{
    // Any nonzero word counts as on and becomes 0; only 0 becomes 1.
    param_set(id, param_get(id) == 0 ? 1 : 0);
}

// The knob controls in the group's order.
std::array<QWidget *, EDIT_INPUT_KNOB_COUNT> ei_knob_objs(const edit_input_t *rec)
{
    // The order filled in here must match ei_knobs row by row, because a position in this array is
    // used as an index into that table. The first list takes positions 0-11, the sends 12-23, the
    // band buttons 24-35 and the compressor 36-40, 41 in all. Adding a knob means changing both
    // places and EDIT_INPUT_KNOB_COUNT.
    std::array<QWidget *, EDIT_INPUT_KNOB_COUNT> objs{};
    size_t n = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{rec->vol_tile, rec->gain_tile, rec->delay_tile, rec->pan_btn, rec->peq.lc_freq, rec->peq.hc_freq,
                       rec->gate.threshold, rec->gate.attack, rec->gate.hold, rec->gate.decay, rec->in_pct,
                       rec->play_pct})
        objs[n++] = w;
    for (QWidget *w : rec->sends)
        objs[n++] = w;
    for (QWidget *w : rec->peq.band_btns)
        objs[n++] = w;
    for (QWidget *w : {rec->comp.gain, rec->comp.threshold, rec->comp.ratio, rec->comp.attack, rec->comp.release})
        objs[n++] = w;
    return objs;
}

// Turns a widget into its row number in ei_knobs, or -1 when it is not one of the knobs; callers
// must test for that before indexing.
int32_t ei_knob_pos(const edit_input_t *rec, QWidget *obj)
{
    const auto objs = ei_knob_objs(rec);
    for (size_t i = 0; i < objs.size(); ++i)
        if (objs[i] == obj)
            return static_cast<int32_t>(i);
    return -1;
}

// The identifier of the first recorder track (1-16) whose word at base + k names this channel.
uint16_t ei_rec_track_word(const edit_input_t *rec, uint16_t base, uint16_t target_base)
{
    // Tracks store channels counted from 1, while rec->index counts from 0. With index 4 the
    // search looks for the word 5; if track 3 holds it, the result is target_base + 3. When
    // several tracks name the channel the lowest one wins, and with none the result is
    // PARAM_ID_NONE.
    for (uint16_t k = 1; k <= PARAM_REC_TRACKS; ++k) {
        const uint16_t v = param_get(static_cast<uint16_t>(base + k));
        if (v >= 1 && v <= 24 && v == rec->index + 1)
            return static_cast<uint16_t>(target_base + k);
    }
    return PARAM_ID_NONE;
}

// A send whose shown word is the partner's: RIGHT, or an AUX send routed from the right half.
bool ei_partner_send(const edit_input_t *rec, uint8_t code)
{
    // A mono input has no second half, so its sends show its own words and the route is not looked
    // at.
    if (!ei_stereo(rec))
        return false;
    if (code == INPUT_CODE_MAIN_RIGHT)
        return true;
    // The route has bit 0 for the left marker and bit 1 for the right, as ei_click_marker builds
    // it. Only 2, right alone, shows the partner's word; 0, 1 and 3 stay with the channel's own.
    return code >= INPUT_CODE_AUX1 && code <= INPUT_CODE_AUX8 &&
           chan_st_route_get(static_cast<uint8_t>(rec->index), static_cast<uint8_t>(code - INPUT_CODE_AUX1)) == 2;
}

// Shared path to the input, EQ, gate and compressor views. It also returns the selection to the
// fader, which hides the send marker left by an AUX knob. The fader bank has its own path in
// ei_click_fader, as it needs the select state off and its strips filled.
void ei_show_view(edit_input_t *rec, QWidget *view)
{
    child_group_select(rec->pager, view);
    edit_input_select_fader(rec);
    edit_input_set_select(rec, true);
}

// Switching 48 V off is written at once, but switching it on only opens the confirmation view; the
// word becomes 1 in ei_click_yes.
void ei_click_phantom(edit_input_t *rec, QWidget *)
{
    const uint16_t id = ei_id(rec, INPUT_CODE_PHANTOM);
    if (param_get(id) != 0) {
        param_set(id, 0);
        return;
    }
    // The store still holds 0 here, so the button is put back to unchecked until the user
    // confirms.
    ui_set_checked(rec->phantom_btn, false);
    // The view to return to is saved only when the confirmation is not already showing. A second
    // tap would otherwise save the confirmation view itself, and NO would lead back to it.
    if (child_group_get_visible(rec->pager) != rec->view_confirm) {
        rec->return_view = child_group_get_visible(rec->pager);
        child_group_select(rec->pager, rec->view_confirm);
    }
}

void ei_click_no(edit_input_t *rec, QWidget *)
{
    // A null return_view means no confirmation is pending, so there is nowhere to go back to. It
    // is cleared again after use.
    if (!rec->return_view)
        return;
    child_group_select(rec->pager, rec->return_view);
    rec->return_view = nullptr;
}

void ei_click_yes(edit_input_t *rec, QWidget *target)
{
    // Writes the word first, then leaves the confirmation by the same route as NO.
    param_set(ei_id(rec, INPUT_CODE_PHANTOM), 1);
    ei_click_no(rec, target);
}

void ei_click_phase(edit_input_t *rec, QWidget *)
{
    ei_toggle(ei_id(rec, INPUT_CODE_PHASE));
}

void ei_click_hiz(edit_input_t *rec, QWidget *target)
{
    const uint16_t id = ei_id(rec, INPUT_CODE_OPTIONS);
    // Only bit 0 of the options word is HI-Z; the other bits are carried over. A word of 6 becomes
    // 7 when the button is checked, and 7 becomes 6 when it is not.
    param_set(id, static_cast<uint16_t>((param_get(id) & ~1u) | (ui_is_checked(target) ? 1u : 0u)));
}

void ei_click_rec_play(edit_input_t *rec, QWidget *)
{
    // The switch belongs to the recorder track that plays into this channel, not to the channel.
    // If no track has it as OUT channel, the tap does nothing.
    const uint16_t id = ei_rec_track_word(rec, PARAM_REC_OUT_CHAN, PARAM_REC_SWITCH);
    if (id != PARAM_ID_NONE)
        ei_toggle(id);
}

void ei_click_param(edit_input_t *rec, QWidget *)
{
    // Indexes 0-15 open the input selection; higher inputs have no such view and start at the EQ.
    ei_show_view(rec, rec->index < EDIT_INPUT_MONO_COUNT ? rec->view_input : rec->view_peq);
}

void ei_click_view_tile(edit_input_t *rec, QWidget *target)
{
    // The compressor is the fall-through case, so a further tile sent to this handler needs its
    // own test here.
    QWidget *view = target == rec->peq_tile ? rec->view_peq : target == rec->gate_tile ? rec->view_gate : rec->view_comp;
    ei_show_view(rec, view);
}

void ei_click_fader(edit_input_t *rec, QWidget *)
{
    child_group_select(rec->pager, rec->view_bank);
    edit_input_select_fader(rec);
    edit_input_set_select(rec, false);
    edit_input_fill_strips(rec);
}

// Links or unlinks the pair the input belongs to, from either half: index 4 and index 5 both give
// even 4 and odd 5. Stereo inputs are left out, since they already have a partner.
void ei_click_link(edit_input_t *rec, QWidget *)
{
    if (ei_stereo(rec))
        return;
    const auto index = static_cast<uint8_t>(rec->index);
    const auto even = static_cast<uint8_t>(index & ~1u);
    const auto odd = static_cast<uint8_t>(index | 1u);
    const auto type = static_cast<uint8_t>(rec->type);
    if (chan_input_link_get(index)) {
        chan_input_link_set(index, 0);
        param_set(param_id(type, even, INPUT_CODE_PAN), EI_PAN_CENTRE);
        param_set(param_id(type, odd, INPUT_CODE_PAN), EI_PAN_CENTRE);
        return;
    }
    // The pan words are written last, after the copy and the link, so that the hard left and hard
    // right positions are what these steps end with.
    set_copy_input_channel(odd, even);
    chan_input_link_set(index, 1);
    param_set(param_id(type, even, INPUT_CODE_PAN), EI_PAN_HARD_LEFT);
    param_set(param_id(type, odd, INPUT_CODE_PAN), EI_PAN_HARD_RIGHT);
}

void ei_click_copy(edit_input_t *rec, QWidget *)
{
    edit_input_copy(rec);
}

void ei_click_paste(edit_input_t *rec, QWidget *)
{
    edit_input_paste(rec);
}

void ei_click_marker(edit_input_t *rec, QWidget *)
{
    if (!ei_stereo(rec))
        return;
    // The marker buttons act on the selected knob, so the tap counts only while one of the eight
    // AUX tiles, positions 12-19, is selected. Position 14, for example, is send 2, AUX3.
    const int32_t pos = ei_knob_pos(rec, choice_group_get_selected(rec->knob_group.get()));
    if (pos < EI_KNOB_AUX1 || pos >= EI_KNOB_AUX1 + EDIT_INPUT_AUX_COUNT)
        return;
    const auto send = static_cast<uint8_t>(pos - EI_KNOB_AUX1);
    const auto code = static_cast<uint8_t>(INPUT_CODE_AUX1 + send);
    // The level must be read before the route changes, because edit_input_shown_id picks the half
    // by the current route. Going from right alone to both, it reads the partner's word, then
    // stores route 3 and writes that level to the channel's own word.
    const uint16_t v = param_get(edit_input_shown_id(rec, code));
    const auto route = static_cast<uint8_t>((ui_is_checked(rec->marker_l) ? 1 : 0) | (ui_is_checked(rec->marker_r) ? 2 : 0));
    chan_st_route_set(static_cast<uint8_t>(rec->index), send, route);
    param_set(ei_id(rec, code), v);
}

void ei_click_name(edit_input_t *rec, QWidget *target)
{
    textentry_open(edit_input_rename_done_cb, nullptr, target, EI_TEXT_KEYBOARD, EI_RENAME_FLAGS, rec,
                   chan_name(static_cast<uint8_t>(rec->type), static_cast<uint8_t>(rec->index)));
}

// The group buttons: DCA d or mute group g, for the channel and a stereo input's right half.
void ei_click_group(edit_input_t *rec, QWidget *target)
{
    const auto type = static_cast<uint8_t>(rec->type);
    const auto index = static_cast<uint8_t>(rec->index);
    // The right half sits at the next index; -1 tells editor_groups_click that there is no second
    // slot.
    const int32_t partner = ei_stereo(rec) ? chan_slot_of(type, static_cast<uint8_t>(index + 1)) : -1;
    editor_groups_click(&rec->groups, target, chan_slot_of(type, index), partner);
}

using ei_click_fn_t = void (*)(edit_input_t *, QWidget *);
// Ties a control to its handler through a pointer to member, so one constant table serves the
// record without holding widget addresses. Only members declared as QWidget * fit; a tile_t * or
// toggle_t * member does not convert.
struct ei_click_t {
    QWidget *edit_input_t::*ctrl;
    ei_click_fn_t fn;
};

// This table is used twice: edit_input_attach_controls connects every row and edit_input_click_cb
// looks the target up in it. A new simple button therefore needs just a row here.
const ei_click_t ei_clicks[] = {
    {&edit_input_t::phantom_btn, ei_click_phantom}, {&edit_input_t::phase_tile, ei_click_phase},
    {&edit_input_t::hiz_btn, ei_click_hiz},         {&edit_input_t::rec_play, ei_click_rec_play},
    {&edit_input_t::confirm_no, ei_click_no},       {&edit_input_t::confirm_yes, ei_click_yes},
    {&edit_input_t::peq_tile, ei_click_view_tile},  {&edit_input_t::gate_tile, ei_click_view_tile},
    {&edit_input_t::comp_tile, ei_click_view_tile}, {&edit_input_t::link_btn, ei_click_link},
    {&edit_input_t::copy_btn, ei_click_copy},       {&edit_input_t::paste_btn, ei_click_paste},
    {&edit_input_t::param_btn, ei_click_param},     {&edit_input_t::fader_btn, ei_click_fader},
    {&edit_input_t::marker_l, ei_click_marker},     {&edit_input_t::marker_r, ei_click_marker},
    {&edit_input_t::name_btn, ei_click_name},
};

void ei_on_short_click(QWidget *w, edit_input_t *rec)
{
    // The button is also the context object, so the connection ends with it. The record is
    // captured as a plain pointer and must outlive the button's signals. A widget that is not a
    // widget_base_t is passed over silently.
    if (auto *b = qobject_cast<widget_base_t *>(w))
        QObject::connect(b, &widget_base_t::short_clicked, b, [b, rec] { edit_input_click_cb(b, rec); });
}

} // namespace

uint16_t edit_input_shown_id(const edit_input_t *rec, uint8_t code)
{
    // With a partnered input at index 16, RIGHT gives the word of index 17 while LEFT keeps index
    // 16.
    const auto index = static_cast<uint8_t>(ei_partner_send(rec, code) ? rec->index + 1 : rec->index);
    return param_id(static_cast<uint8_t>(rec->type), index, code);
}

uint16_t edit_input_shown_word(const chan_editor_t *ed, uint16_t id)
{
    const auto *rec = static_cast<const edit_input_t *>(ed);
    // Words of other channels and words that are not sends pass through untouched; only this
    // channel's sends can stand for the partner's.
    if (param_chan_type(id) != rec->type || param_chan_index(id) != rec->index || param_kind(id) != VALUE_KIND_SEND)
        return id;
    return edit_input_shown_id(rec, param_code(id));
}

// Run this once the views, tiles and strips exist, as it reads their pointers from the record and
// connects only the strips already in the list. Short taps meet in edit_input_click_cb and long
// presses in edit_input_knob_click_cb, while knob and input choices go through the two choice
// groups.
void edit_input_attach_controls(edit_input_t *rec)
{
    for (const ei_click_t &c : ei_clicks)
        ei_on_short_click(rec->*c.ctrl, rec);
    for (QWidget *w : {rec->gate.on, rec->comp.on})
        ei_on_short_click(w, rec);
    for (QWidget *w : editor_peq_taps(&rec->peq))
        ei_on_short_click(w, rec);
    for (QWidget *w : rec->groups.dca_btns)
        ei_on_short_click(w, rec);
    for (QWidget *w : rec->groups.mute_btns)
        ei_on_short_click(w, rec);
    for (QWidget *w : rec->sends) {
        auto *b = qobject_cast<widget_base_t *>(w);
        QObject::connect(b, &widget_base_t::long_pressed, b, [b, rec] { edit_input_knob_click_cb(b, rec); });
    }
    for (QWidget *w : std::initializer_list<QWidget *>{rec->pan_btn, rec->vol_tile}) {
        auto *b = qobject_cast<widget_base_t *>(w);
        QObject::connect(b, &widget_base_t::long_pressed, b, [b, rec] { edit_input_knob_click_cb(b, rec); });
    }
    eqgraph_set_callback(rec->peq.graph, edit_input_peq_drag_cb, rec);
    for (dyngraph_base_t *graph : std::initializer_list<dyngraph_base_t *>{rec->gate.graph, rec->comp.graph}) {
        // The graph is captured as well, because the shared callback tells gate from compressor by
        // comparing it.
        QObject::connect(graph, &dyngraph_base_t::value_changed, graph, [graph, rec] { edit_input_dyn_cb(graph, rec); });
    }
    strip_set_callback(rec->vol_strip, edit_input_vol_strip_cb, rec);
    for (QWidget *s : rec->strips)
        strip_set_callback(s, edit_input_strip_cb, rec);

    // Built from the same list that ei_knob_pos searches, so the widget the group reports can be
    // matched to its table row. The record owns the group and is its user data, which the callback
    // casts back.
    const auto knobs = ei_knob_objs(rec);
    rec->knob_group.reset(choice_group_create(knobs.data(), static_cast<int32_t>(knobs.size())));
    choice_group_set_user_data(rec->knob_group.get(), rec);
    choice_group_set_cb(rec->knob_group.get(), edit_input_knob_select_cb);
    rec->source_group.reset(choice_group_create(rec->in_btns.data(), static_cast<int32_t>(rec->in_btns.size())));
    choice_group_set_user_data(rec->source_group.get(), rec);
    choice_group_set_cb(rec->source_group.get(), edit_input_source_select_cb);
}

// Single entry for short taps. The table is tried first, then the gate, compressor and EQ helpers,
// each returning true when the control was theirs. What remains is taken to be a DCA or mute
// button, so a control connected without a handler would end up there.
void edit_input_click_cb(QWidget *target, edit_input_t *rec)
{
    for (const ei_click_t &c : ei_clicks) {
        if (rec->*c.ctrl == target) {
            c.fn(rec, target);
            return;
        }
    }
    if (editor_gate_click(&rec->gate, rec, target) || editor_comp_click(&rec->comp, rec, target) ||
        editor_peq_click(&rec->peq, rec, target))
        return;
    ei_click_group(rec, target);
}

void edit_input_knob_click_cb(QWidget *target, edit_input_t *rec)
{
    if (target == rec->vol_tile) {
        QLabel *label = tile_get_title(rec->vol_tile);
        // The UTF-8 copy is a named local so that the pointer passed to textentry_open stays valid
        // for the whole call.
        const QByteArray title = label->text().toUtf8();
        textentry_open(edit_input_rename_done_cb, nullptr, label, EI_TEXT_KEYBOARD, EI_RENAME_FLAGS, rec,
                       title.constData());
        return;
    }
    if (target == rec->pan_btn) {
        param_set(ei_id(rec, INPUT_CODE_PAN), EI_PAN_CENTRE);
        return;
    }
    for (size_t i = 0; i < rec->sends.size(); ++i) {
        if (rec->sends[i] != target)
            continue;
        // Flips the tap flag of the word the tile shows, which for RIGHT on a stereo input is the
        // partner's, not the channel's own.
        const uint16_t id = edit_input_shown_id(rec, ei_send_codes[i]);
        const uint16_t w = param_get(id);
        param_set(id, chan_level_tap(w) ? chan_level_clear_tap(w) : chan_level_set_tap(w));
        return;
    }
}

void edit_input_knob_select_cb(choice_group_t *group, QWidget *selected)
{
    auto *rec = static_cast<edit_input_t *>(choice_group_get_user_data(group));
    rec->marker->hide();
    // Cleared first so that the test further down can tell whether the new selection yielded a
    // target.
    rec->enc_target = PARAM_ID_NONE;
    const int32_t pos = ei_knob_pos(rec, selected);
    if (pos >= 0) {
        const ei_knob_t &k = ei_knobs[static_cast<size_t>(pos)];
        uint16_t id = PARAM_ID_NONE;
        if (k.src == EI_SRC_CODE)
            id = ei_id(rec, k.code);
        else if (k.src == EI_SRC_REC_IN)
            id = ei_rec_track_word(rec, PARAM_REC_IN_SOURCE, PARAM_REC_IN_PCT);
        else
            id = ei_rec_track_word(rec, PARAM_REC_OUT_CHAN, PARAM_REC_PLAY_PCT);
        if (id != PARAM_ID_NONE)
            chan_editor_apply_knob(rec, id, k.mode);
        // The left and right markers make sense only for AUX sends of a stereo input, the one case
        // where a route can be chosen.
        if (pos >= EI_KNOB_AUX1 && pos < EI_KNOB_AUX1 + EDIT_INPUT_AUX_COUNT && ei_stereo(rec))
            edit_input_show_send_marker(rec);
    }
    // VOL is the fallback, so the fader and encoder are not left without a target. It applies when
    // the selection is no knob, or for IN % and PLAY % when no recorder track is tied to this
    // channel.
    if (rec->enc_target == PARAM_ID_NONE)
        chan_editor_apply_knob(rec, ei_id(rec, INPUT_CODE_LEVEL), CHAN_EDITOR_FADER_LEVEL);
    // The target is the channel's own word, but the display may follow the partner's, so the
    // notification goes out for the shown one.
    page_notify_param(chan_editor_shown_id(rec, rec->enc_target));
}

void edit_input_source_select_cb(choice_group_t *group, QWidget *selected)
{
    auto *rec = static_cast<edit_input_t *>(choice_group_get_user_data(group));
    // A button's position equals the index of the input it opens: the third button, i = 2, opens
    // index 2, CH3.
    for (size_t i = 0; i < rec->in_btns.size(); ++i)
        if (rec->in_btns[i] == selected)
            page_open_chan_editor(static_cast<uint8_t>(rec->type), static_cast<uint8_t>(i));
}

void edit_input_vol_strip_cb(QWidget *strip, uint8_t part, void *user)
{
    chan_editor_vol_strip(static_cast<edit_input_t *>(user), strip, part);
}

void edit_input_strip_cb(QWidget *strip, uint8_t part, void *user)
{
    editor_bank_strip(&static_cast<edit_input_t *>(user)->bank, strip, part);
}

void edit_input_peq_drag_cb(eqgraph_widget_t *graph, eqgraph_section_t *section, void *user)
{
    const auto *rec = static_cast<const edit_input_t *>(user);
    editor_peq_drag(&rec->peq, rec, graph, section);
}

// Each drag step of the gate or the compressor graph writes what it shows.
void edit_input_dyn_cb(QWidget *graph, edit_input_t *rec)
{
    // Anything but the compressor's graph is treated as the gate's, as only these two are
    // connected.
    if (graph == rec->comp.graph)
        editor_comp_drag(&rec->comp, rec);
    else
        editor_gate_drag(&rec->gate, rec);
}

// Both ways of renaming, the name button and a long press on VOL, end here. The name is stored
// first, then each place on the page that shows it is refreshed by hand.
void edit_input_rename_done_cb(QWidget *, uint16_t, uint8_t, void *user, const char *text)
{
    auto *rec = static_cast<edit_input_t *>(user);
    const auto type = static_cast<uint8_t>(rec->type);
    const auto index = static_cast<uint8_t>(rec->index);
    // Null and empty text both select the default name, so an empty name is never stored here.
    const QByteArray name = QByteArray(text && *text ? text : chan_default_name(type, index));
    names_chan_set(chan_slot_of(type, index), name.constData());
    tile_set_title(rec->vol_tile, name.constData());
    button_set_text_fmt(qobject_cast<button_t *>(rec->name_btn), i18n_get_text("Name:%s"), name.constData());
    edit_cont_refresh_title();
    // in_btns has 16 entries, so an index of 16 or more would read past its end.
    if (rec->index < EDIT_INPUT_MONO_COUNT)
        button_set_text(rec->in_btns[static_cast<size_t>(rec->index)], name.constData());
    for (strip_t *s : rec->strips)
        editor_bank_show_name(s);
}

void edit_input_select_fader(edit_input_t *rec)
{
    chan_editor_select_fader(rec);
    // The marker belongs to a selected AUX send and must go when the fader takes over the
    // selection.
    rec->marker->hide();
}

void edit_input_set_select(edit_input_t *rec, bool on)
{
    chan_editor_set_select(rec, on);
}

void edit_input_copy(edit_input_t *rec)
{
    copy_editor_copy(rec->type, rec->index);
}

void edit_input_paste(edit_input_t *rec)
{
    copy_editor_paste(rec->type, rec->index);
}

void edit_input_key(QWidget *page, int32_t key)
{
    // A page without a record ignores the key. COPY and PASTE here work on the same type and index
    // as the on-screen buttons.
    if (const edit_input_t *rec = page_record_get<edit_input_t>(page))
        copy_editor_key(rec->type, rec->index, key);
}

void edit_input_encoder(QWidget *page, uint16_t encoder, int16_t delta)
{
    // Turns are dropped while the page has no record; otherwise the shared editor code handles the
    // step.
    if (edit_input_t *rec = page_record_get<edit_input_t>(page))
        chan_editor_encoder(rec, encoder, delta);
}
