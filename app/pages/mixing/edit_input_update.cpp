// edit_input update flow: the message that relabels the page for a channel and re-notifies
// everything it shows, the routing of each changed parameter to its widgets, channel names,
// the fader bank, the meter timer, the 50 ms refresh timers of bursty words and the routing
// row's sizing.
#include <QGridLayout>

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/app.h"
#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/group_words.h"
#include "app/model/param_codes.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/edit_input_internal.h"
#include "app/protocol/link.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/dyn_graph.h"
#include "app/widgets/fader.h"
#include "app/widgets/gate_graph.h"
#include "app/widgets/meter.h"
#include "app/widgets/pan_knob.h"
#include "app/widgets/strip.h"
#include "app/widgets/tile.h"
#include "app/widgets/toggle.h"

namespace {

// Fader-bank strip of each channel slot, -1 for none.
std::array<int8_t, 42> edit_input_strip_map = [] {
    // The table is filled by hand because a zeroed array would name strip 0 for every slot.
    std::array<int8_t, 42> map{};
    map.fill(-1);
    return map;
}();

// The routing row's toggles in units of the row's height: 2.4 for IN-% and PLAY-%, 1.2 for
// REC-IN, REC-PLAY and GAIN.
constexpr double EI_ROUTING_UNITS = 2 * 2.4 + 3 * 1.2;

// True when the model gives the channel a partner. The partner is the right half and its words sit
// at index + 1. The answer is looked up on each call, so it follows rec->index as soon as
// edit_input_message changes it.
bool ei_stereo(const edit_input_t *rec)
{
    return chan_has_partner(static_cast<uint8_t>(rec->type), static_cast<uint8_t>(rec->index)) != 0;
}

// The tile's text is formatted from the stored word behind id, while the badge is decided by the
// value passed in. Callers therefore have to pass the id and value of the same word. For a stereo
// input that word may belong to the right half.
void ei_send_tile(tile_t *tile, uint16_t id, uint16_t value)
{
    tile_set_value(tile, param_format(id));
    tile_set_badge_hidden(tile, !chan_level_tap(value));
}

void ei_vol_fader_float(edit_input_t *rec, uint16_t id)
{
    // While the user drags the fader, incoming values are dropped here; otherwise an echo of an
    // older position would pull the knob back under the finger.
    if (!rec->vol_dragging)
        fader_set_value(rec->vol_fader, static_cast<float>(param_get_float(id)));
}

// Restarts a one-shot refresh timer, creating it on the first trigger of a burst.
void ei_restart(edit_input_t *rec, QTimer **timer, void (*cb)(edit_input_t *))
{
    // The callback is bound when the timer is created, so a callback that deletes the timer must
    // also set the pointer to null, as edit_input_routing_timer_cb does. Calling start() on a
    // running timer begins the interval again, so a burst ends in one callback,
    // EDIT_INPUT_REFRESH_MS after its last trigger.
    if (!*timer) {
        *timer = new QTimer(rec->obj);
        (*timer)->setSingleShot(true);
        (*timer)->setInterval(EDIT_INPUT_REFRESH_MS);
        // With rec->obj as the context object, Qt drops the connection when the page goes, so the
        // lambda can't run with a record whose page has been destroyed.
        QObject::connect(*timer, &QTimer::timeout, rec->obj, [rec, cb] { cb(rec); });
    }
    (*timer)->start();
}

void ei_set_title(tile_t *tile, const char *name, uint8_t type, uint8_t index)
{
    // A null or empty name means the channel has none of its own, so the default name is shown
    // instead of a blank title.
    tile_set_title(tile, name && *name ? name : chan_default_name(type, index));
}

// The layout differences between CH1-CH16 and the stereo inputs.
void ei_layout_for_channel(edit_input_t *rec)
{
    // Decided by the index alone: everything from EDIT_INPUT_MONO_COUNT up is laid out as stereo,
    // without phantom power and gain but with the second meter.
    const bool stereo = rec->index >= EDIT_INPUT_MONO_COUNT;
    rec->phantom_btn->setVisible(!stereo);
    rec->gain_tile->setVisible(!stereo);
    rec->meter_partner->setVisible(stereo);
    ui_set_width(rec->bottom_grid, UI_PCT(stereo ? 20 : 34));
    auto *grid = qobject_cast<QGridLayout *>(rec->bottom_grid->layout());
    // Both widgets leave the grid before they are added again, so each occupies one place
    // whichever arrangement the previous channel left behind.
    grid->removeWidget(rec->select_label);
    grid->removeWidget(rec->select_box);
    if (stereo) {
        // The link, copy and paste blocks are hidden for a stereo input, so the select block spans
        // all four columns. For a mono channel it goes back to column 3, beside them.
        grid->addWidget(rec->select_label, 0, 0, 1, 4);
        grid->addWidget(rec->select_box, 1, 0, 1, 4);
    } else {
        grid->addWidget(rec->select_label, 0, 3);
        grid->addWidget(rec->select_box, 1, 3);
    }
    for (QWidget *w : {static_cast<QWidget *>(rec->link_label), static_cast<QWidget *>(rec->copy_label),
                       static_cast<QWidget *>(rec->paste_label), rec->link_btn, rec->copy_btn, rec->paste_btn})
        w->setVisible(!stereo);
    if (stereo) {
        // The input view belongs to the mono channels. If it is showing when a stereo input is
        // chosen, the pager moves to the PEQ view; other views stay as they are. The return then
        // skips the link caption and the source choice.
        if (child_group_get_visible(rec->pager) == rec->view_input)
            child_group_select(rec->pager, rec->view_peq);
        return;
    }
    // Setting the lowest bit turns a zero-based index into the odd channel number of its pair.
    // Index 4 (CH5) and index 5 (CH6) both give 5, so both show "CH5&6".
    const int32_t odd = rec->index | 1;
    button_set_text_fmt(qobject_cast<button_t *>(rec->link_btn), "CH%d&%d", odd, odd + 1);
    choice_group_select(rec->source_group.get(), rec->in_btns[static_cast<size_t>(rec->index)]);
}

// The own channel's words (step 4 of param_changed).
void ei_own_param(edit_input_t *rec, uint16_t id, uint16_t value, uint8_t code)
{
    // The gate, compressor and PEQ editors are offered the word in turn, and the first that takes
    // it ends the search. The switch below therefore sees just the codes that none of the three
    // has claimed.
    if (editor_gate_show(&rec->gate, rec, id, value, code) || editor_comp_show(&rec->comp, id, value, code) ||
        editor_peq_show(&rec->peq, rec, id, value, code))
        return;
    switch (code) {
    case INPUT_CODE_OPTIONS:
        // The options word is tested by its lowest bit alone; the other bits have no effect on the
        // Hi-Z button.
        ui_set_checked(rec->hiz_btn, (value & 1) != 0);
        break;
    case INPUT_CODE_PHANTOM:
        ui_set_checked(rec->phantom_btn, value != 0);
        break;
    case INPUT_CODE_GAIN:
        tile_set_value(rec->gain_tile, param_format(id));
        break;
    case INPUT_CODE_PHASE:
        rec->phase_img->setPixmap(res_pixmap_recolor(
            res_path(value != 0 ? "res/common/img_phase_positive.png" : "res/common/img_phase_negative.png"),
            UI_COLOR_WHITE, UI_OPA_COVER));
        break;
    case INPUT_CODE_ON:
        // The word says whether the channel is on, the button whether it is muted, so the sense is
        // turned round: 0 lights MUTE.
        strip_set_mute(rec->vol_strip, value == 0);
        break;
    case INPUT_CODE_PAN:
        pan_set_value(rec->pan_knob, param_get_index(id));
        break;
    case INPUT_CODE_LEVEL:
        tile_set_value(rec->vol_tile, param_format(id));
        break;
    case INPUT_CODE_SOLO:
        strip_set_solo(rec->vol_strip, chan_level_is_active(value));
        break;
    case INPUT_CODE_DELAY:
        tile_set_value(rec->delay_tile, param_format(id));
        break;
    default:
        // The offset within each run of codes picks the tile, so the codes and the sends array
        // must keep the same order. INPUT_CODE_AUX1 + 2 lands in sends[2], and
        // INPUT_CODE_MAIN_RIGHT lands one past EDIT_INPUT_SEND_LEFT if the two main codes are
        // adjacent.
        if (code >= INPUT_CODE_AUX1 && code <= INPUT_CODE_AUX8)
            ei_send_tile(rec->sends[static_cast<size_t>(code - INPUT_CODE_AUX1)], id, value);
        else if (code == INPUT_CODE_MAIN_LEFT || code == INPUT_CODE_MAIN_RIGHT)
            ei_send_tile(rec->sends[static_cast<size_t>(EDIT_INPUT_SEND_LEFT + code - INPUT_CODE_MAIN_LEFT)], id, value);
        else if (code == INPUT_CODE_FX1 || code == INPUT_CODE_FX2)
            ei_send_tile(rec->sends[static_cast<size_t>(EDIT_INPUT_SEND_FX1 + code - INPUT_CODE_FX1)], id, value);
        break;
    }
}

// Recorder routing words and the input links (step 6 of param_changed).
void ei_global_param(edit_input_t *rec, uint16_t id, uint16_t value)
{
    // The recorder's source and output words hold channel numbers counted from 1, so index 4 is
    // compared as 5.
    const auto own = static_cast<uint16_t>(rec->index + 1);
    if (id >= PARAM_REC_IN_PCT + 1 && id <= PARAM_REC_IN_PCT + PARAM_REC_TRACKS) {
        // Tracks also count from 1: the word at base + k belongs to track k, and the base id
        // itself lies outside the range tested above. The same k then finds the track's source
        // word, which tells whether the percentage concerns this channel.
        const int32_t k = id - PARAM_REC_IN_PCT;
        if (param_get(static_cast<uint16_t>(PARAM_REC_IN_SOURCE + k)) == own) {
            button_set_text_fmt(rec->in_pct, "INPUT\n%d%%", value);
            toggle_set_bar(rec->in_pct, value);
            button_set_text_fmt(rec->rec_in, "REC%d\nIN", k);
        }
        // Restarted even if track k isn't this channel's, because the refresh searches the tracks
        // afresh for any that records or plays this channel. Waiting for the burst to end saves
        // doing that search for every word.
        ei_restart(rec, &rec->routing_timer, edit_input_routing_timer_cb);
    } else if (id >= PARAM_REC_PLAY_PCT + 1 && id <= PARAM_REC_PLAY_PCT + PARAM_REC_TRACKS) {
        const int32_t k = id - PARAM_REC_PLAY_PCT;
        // Playback is matched through the track's output channel, where recording above is matched
        // through its source.
        if (param_get(static_cast<uint16_t>(PARAM_REC_OUT_CHAN + k)) == own) {
            button_set_text_fmt(qobject_cast<button_t *>(rec->rec_play), "REC%d\nPLAY", k);
            toggle_set_bar(rec->play_pct, value);
            rec->play_pct_label->setText(QString::asprintf("%d%%", value));
        }
        ei_restart(rec, &rec->routing_timer, edit_input_routing_timer_cb);
    } else if (id >= PARAM_REC_SWITCH + 1 && id <= PARAM_REC_SWITCH + PARAM_REC_TRACKS) {
        const int32_t k = id - PARAM_REC_SWITCH;
        // The switch of a track that plays to another channel changes nothing on this page.
        if (param_get(static_cast<uint16_t>(PARAM_REC_OUT_CHAN + k)) != own)
            return;
        // Zero means that the channel is fed by the recorder track: the button reads REC and the
        // track number, and the play percentage is shown and can be touched. Any other value means
        // the channel's own input, and the percentage is locked and hidden.
        if (value == 0) {
            ui_set_checked(rec->rec_play, true);
            button_set_text_fmt(qobject_cast<button_t *>(rec->rec_play), "REC%d\nPLAY", k);
            rec->play_pct->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            rec->play_src_label->setText(QString::asprintf(i18n_get_text("REC%d"), k));
            rec->play_pct_label->show();
            if (bar_t *bar = button_get_bar(rec->play_pct))
                bar->show();
        } else {
            ui_set_checked(rec->rec_play, false);
            button_set_text(qobject_cast<button_t *>(rec->rec_play), i18n_get_text("INPUT"));
            rec->play_pct->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            rec->play_src_label->setText(QString::asprintf(i18n_get_text("MIC/LINE %d"), rec->index + 1));
            rec->play_pct_label->hide();
            if (bar_t *bar = button_get_bar(rec->play_pct))
                bar->hide();
            // The play percentage has just been locked. If it was the selected knob, the encoder
            // would go on acting on a control the user can't see, so the target is reset.
            if (choice_group_get_selected(rec->knob_group.get()) == rec->play_pct)
                chan_editor_reset_target(rec);
        }
    } else if (id == CHAN_INPUT_LINK_ID) {
        // A stereo input never counts as linked here, since it already is a pair. While a mono
        // channel is linked its pan button ignores touches, and if pan was the selected knob the
        // target is reset for the same reason as with the play percentage.
        if (!ei_stereo(rec) && chan_input_link_get(static_cast<uint8_t>(rec->index))) {
            ui_set_checked(rec->link_btn, true);
            rec->pan_btn->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            if (choice_group_get_selected(rec->knob_group.get()) == rec->pan_btn)
                chan_editor_reset_target(rec);
        } else {
            ui_set_checked(rec->link_btn, false);
            rec->pan_btn->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        }
    } else if ((id >= PARAM_MUTE_WORD_FIRST && id <= PARAM_MUTE_WORD_LAST) ||
               (id >= CHAN_ST_ROUTE_ID && id <= CHAN_ST_ROUTE_LAST)) {
        // Mute words and stereo routes both end in edit_input_group_timer_cb, which redraws the
        // send captions and the group buttons together.
        editor_groups_restart(&rec->groups, rec->obj, [rec] { edit_input_group_timer_cb(rec); });
    }
}

// The right half's words that a stereo input shows; true when the word was one of them.
bool ei_partner_param(edit_input_t *rec, uint16_t id, uint16_t value)
{
    const uint8_t t = param_chan_type(id);
    const uint8_t i = param_chan_index(id);
    const uint8_t c = param_code(id);
    const bool partner = ei_stereo(rec);

    // Nothing but the right half's own words passes: same type, index one above the page's, and a
    // page channel that has a partner.
    if (t == rec->type && partner && i == rec->index + 1) {
        if (c >= INPUT_CODE_AUX1 && c <= INPUT_CODE_AUX8 &&
            chan_st_route_get(static_cast<uint8_t>(rec->index), static_cast<uint8_t>(c - INPUT_CODE_AUX1)) == 2) {
            // Route 2 sends the right half to this AUX, so the tile shows that half's level. With
            // the other routes the right half's word is not taken and the function returns false.
            ei_send_tile(rec->sends[static_cast<size_t>(c - INPUT_CODE_AUX1)], id, value);
            // The encoder target keeps the left half's id, so it is moved up one index before the
            // comparison. With a target at index 16 and code AUX3, the word of index 17 with code
            // AUX3 matches and moves the volume fader.
            if (param_id(static_cast<uint8_t>(rec->type), static_cast<uint8_t>(param_chan_index(rec->enc_target) + 1),
                         param_code(rec->enc_target)) == id)
                ei_vol_fader_float(rec, id);
            return true;
        }
        // The right main send always comes from the right half, which agrees with the index that
        // edit_input_message uses when it notifies this code.
        if (c == INPUT_CODE_MAIN_RIGHT) {
            ei_send_tile(rec->sends[EDIT_INPUT_SEND_RIGHT], id, value);
            if (param_code(rec->enc_target) == INPUT_CODE_MAIN_RIGHT &&
                param_id(param_chan_type(rec->enc_target), static_cast<uint8_t>(param_chan_index(rec->enc_target) + 1),
                         INPUT_CODE_MAIN_RIGHT) == id)
                ei_vol_fader_float(rec, id);
            return true;
        }
    }
    return false;
}

// The fader bank, while it is shown.
void ei_bank_param(edit_input_t *rec, uint16_t id, uint16_t value, uint8_t t, uint8_t i, uint8_t c)
{
    if (child_group_get_visible(rec->pager) == rec->view_bank && t >= CHAN_TYPE_INPUT && t <= CHAN_TYPE_BUS) {
        // The slot indexes the table directly, so the type test above has to come first: it limits
        // the lookup to the channel types that are expected to have slots here. A result of -1
        // means the channel isn't on the layer being shown.
        const int8_t s = edit_input_strip_map[chan_slot_of(t, i)];
        if (s >= 0) {
            editor_bank_show(&rec->bank, rec->strips[static_cast<size_t>(s)], id, value, c);
        }
    }
}

} // namespace

int8_t edit_input_strip_pos(int32_t slot)
{
    // Takes any integer: a slot outside the table gets the same answer as a slot without a strip,
    // so callers have one case to test.
    if (slot < 0 || slot >= static_cast<int32_t>(edit_input_strip_map.size()))
        return -1;
    return edit_input_strip_map[static_cast<size_t>(slot)];
}

void edit_input_strips_forget()
{
    // From here on every slot answers -1, until edit_input_fill_strips maps a layer again.
    edit_input_strip_map.fill(-1);
}

// Switches the page to channel arg, an index within rec->type counted from 0. The index is stored
// first because the helpers below read it from the record. Titles and layout follow, then the
// strips, and last the parameters are notified again so that param_changed fills in the values.
// Without a record it does nothing and returns 0.
int32_t edit_input_message(QWidget *page, int32_t arg)
{
    edit_input_t *rec = page_record_get<edit_input_t>(page);
    if (!rec)
        return 0;
    rec->index = arg;
    rec->marker->hide();
    // A remembered view is restored once and then cleared, so the next channel change leaves the
    // pager alone.
    if (rec->return_view) {
        child_group_select(rec->pager, rec->return_view);
        rec->return_view = nullptr;
    }
    const auto type = static_cast<uint8_t>(rec->type);
    const auto index = static_cast<uint8_t>(rec->index);
    // The name is copied so that the tile and the button show the same text, whatever the calls in
    // between do to the storage behind the pointer.
    const QByteArray name(chan_name(type, index));
    tile_set_title(rec->vol_tile, name.constData());
    button_set_text_fmt(qobject_cast<button_t *>(rec->name_btn), i18n_get_text("Name:%s"), name.constData());
    for (int32_t i = 0; i < EDIT_INPUT_IN_BUTTONS; ++i)
        button_set_text(rec->in_btns[static_cast<size_t>(i)], chan_name(type, static_cast<uint8_t>(i)));
    for (int32_t i = 0; i < EDIT_INPUT_AUX_COUNT; ++i)
        tile_set_title(rec->sends[static_cast<size_t>(i)], chan_name(CHAN_TYPE_BUS, static_cast<uint8_t>(i)));
    tile_set_title(rec->sends[EDIT_INPUT_SEND_FX1], chan_name(CHAN_TYPE_FX, 0));
    tile_set_title(rec->sends[EDIT_INPUT_SEND_FX1 + 1], chan_name(CHAN_TYPE_FX, 1));
    // The main outputs are ordinary buses; the right one directly follows the left, so its name is
    // fetched at chan_main_left() + 1.
    tile_set_title(rec->sends[EDIT_INPUT_SEND_LEFT], chan_name(CHAN_TYPE_BUS, chan_main_left()));
    tile_set_title(rec->sends[EDIT_INPUT_SEND_RIGHT], chan_name(CHAN_TYPE_BUS, static_cast<uint8_t>(chan_main_left() + 1)));
    // A starting text. If a track's output is this channel, its switch word makes ei_global_param
    // replace this with the REC or MIC/LINE caption.
    rec->play_src_label->setText(QString::fromUtf8(i18n_get_text("INPUT")));

    // Just the first two channels have the Hi-Z button, and it is shown instead of the two pan
    // labels.
    const bool hiz = rec->index == 0 || rec->index == 1;
    rec->hiz_btn->setVisible(hiz);
    rec->pan_l->setVisible(!hiz);
    rec->pan_r->setVisible(!hiz);
    ei_layout_for_channel(rec);

    chan_editor_select_fader(rec);
    // The strips must be mapped before the notifications below, because ei_bank_param finds a
    // channel's strip through the map.
    edit_input_fill_strips(rec);

    const bool partner = ei_stereo(rec);
    for (uint8_t code = 0; code <= INPUT_CODE_LAST; ++code) {
        // For a stereo input the right main send is a word of the right half, so this one code is
        // notified with index + 1 and the rest with the channel's own index.
        const bool from_partner = partner && code == INPUT_CODE_MAIN_RIGHT;
        page_notify_param(param_id(type, static_cast<uint8_t>(from_partner ? index + 1 : index), code));
    }
    // The right half's AUX sends are notified as well; ei_partner_param uses those whose route is
    // 2.
    if (partner)
        for (uint8_t code = INPUT_CODE_AUX1; code <= INPUT_CODE_AUX8; ++code)
            page_notify_param(param_id(type, static_cast<uint8_t>(index + 1), code));
    for (uint8_t g = 0; g < EDIT_INPUT_GROUPS; ++g)
        for (uint8_t code = DCA_CODE_MEMBERS_FIRST; code < DCA_CODE_MEMBERS_FIRST + EDIT_INPUT_GROUPS; ++code)
            page_notify_param(param_id(CHAN_TYPE_DCA, g, code));
    for (uint8_t g = 0; g < EDIT_INPUT_GROUPS; ++g)
        for (uint8_t code = MUTE_GROUP_CODE_SWITCH; code <= MUTE_GROUP_CODE_SWITCH + EDIT_INPUT_GROUPS; ++code)
            page_notify_param(param_id(CHAN_TYPE_MUTE_GROUP, g, code));
    for (uint16_t id = CHAN_ST_ROUTE_ID; id <= CHAN_ST_ROUTE_LAST; ++id)
        page_notify_param(id);
    page_notify_param(CHAN_INPUT_LINK_ID);
    for (uint16_t id = PARAM_REC_FIRST; id <= PARAM_REC_LAST; ++id)
        page_notify_param(id);

    // Called directly so the recorder boxes are right at once, without waiting for the routing
    // timer that the notifications may have started.
    edit_input_routing_refresh(rec);
    chan_editor_meter_start(rec, EDIT_INPUT_METER_MS);
    return 0;
}

// The hooks through which the shared channel editor reaches this page. It passes its base type,
// and the lambdas cast down to edit_input_t without a check, so this table may be attached to
// edit_input_t records alone.
const chan_editor_ops_t edit_input_ops = {
    .shown_id = edit_input_shown_word,
    .partner_param = [](chan_editor_t *ed, uint16_t id,
                        uint16_t value) { return ei_partner_param(static_cast<edit_input_t *>(ed), id, value); },
    .bank_param =
        [](chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t t, uint8_t i, uint8_t c) {
            ei_bank_param(static_cast<edit_input_t *>(ed), id, value, t, i, c);
        },
    .own_param =
        [](chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t code) {
            auto *rec = static_cast<edit_input_t *>(ed);
            ei_own_param(rec, id, value, code);
        },
    .groups_changed =
        [](chan_editor_t *ed) {
            auto *rec = static_cast<edit_input_t *>(ed);
            editor_groups_restart(&rec->groups, rec->obj, [rec] { edit_input_group_timer_cb(rec); });
        },
    .other_param = [](chan_editor_t *ed, uint16_t id,
                      uint16_t value) { ei_global_param(static_cast<edit_input_t *>(ed), id, value); },
    .meter = [](chan_editor_t *ed) { edit_input_meter_timer_cb(static_cast<edit_input_t *>(ed)); },
};

void edit_input_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t)
{
    // The shared editor sorts the word and calls back through edit_input_ops. A page without a
    // record ignores the change.
    if (edit_input_t *rec = page_record_get<edit_input_t>(page))
        chan_editor_param_changed(rec, id, value);
}

// One slot can appear in several places, as the page's own channel, a send and a strip of the
// bank, so the checks run one after another and none of them ends the search.
void edit_input_chan_name_changed(QWidget *page, uint8_t slot, const char *name)
{
    edit_input_t *rec = page_record_get<edit_input_t>(page);
    if (!rec)
        return;
    const auto type = static_cast<uint8_t>(rec->type);
    const auto index = static_cast<uint8_t>(rec->index);
    if (slot == chan_slot_of(type, index)) {
        const char *shown = name && *name ? name : chan_default_name(type, index);
        const QByteArray copy(shown);
        button_set_text_fmt(qobject_cast<button_t *>(rec->name_btn), i18n_get_text("Name:%s"), copy.constData());
        tile_set_title(rec->vol_tile, copy.constData());
    }
    for (uint8_t b = 0; b < EDIT_INPUT_AUX_COUNT; ++b)
        if (slot == chan_slot_of(CHAN_TYPE_BUS, b))
            ei_set_title(rec->sends[b], name, CHAN_TYPE_BUS, b);
    for (uint8_t f = 0; f < 2; ++f)
        if (slot == chan_slot_of(CHAN_TYPE_FX, f))
            ei_set_title(rec->sends[EDIT_INPUT_SEND_FX1 + f], name, CHAN_TYPE_FX, f);
    for (uint8_t m = 0; m < 2; ++m) {
        // The main buses are looked up on each call and paired with the tiles by m, 0 for left and
        // 1 for right, as in edit_input_message.
        const auto bus = static_cast<uint8_t>(chan_main_left() + m);
        if (slot == chan_slot_of(CHAN_TYPE_BUS, bus))
            ei_set_title(rec->sends[EDIT_INPUT_SEND_LEFT + m], name, CHAN_TYPE_BUS, bus);
    }
    // Every strip is offered the change with the slot, hidden ones too; the helper gets what it
    // needs to compare the slot with the strip's own channel.
    for (strip_t *s : rec->strips)
        editor_bank_name_changed(s, slot, name);
}

// Gives the bank's strips to the channels of the layer that holds the page's channel. Old state
// goes first: with the map emptied, no slot of the previous layer can lead to a strip that now
// shows another channel.
void edit_input_fill_strips(edit_input_t *rec)
{
    edit_input_strip_map.fill(-1);
    rec->filler->hide();
    for (QWidget *s : rec->strips) {
        s->hide();
        editor_bank_set_chan(s, 0, 0);
    }
    const int8_t layer =
        chan_slot_layer_of(chan_slot_of(static_cast<uint8_t>(rec->type), static_cast<uint8_t>(rec->index)));
    int32_t shown = 0;
    // A negative layer means that the slot is on none. The strips and the filler then stay hidden,
    // shown stays 0 and the last loop has nothing to do.
    if (layer >= 0) {
        const chan_layer_t &l = chan_layer_table[static_cast<size_t>(layer)];
        // Bounded by both counts, so a layer with more channels than the bank has strips is cut
        // off instead of running past the array.
        for (int32_t p = 0; p < l.count && p < rec->strip_count; ++p) {
            const chan_ref_t &ch = l.chans[p];
            strip_t *s = rec->strips[static_cast<size_t>(p)];
            s->show();
            editor_bank_set_chan(s, ch.chan_type, ch.index);
            edit_input_strip_map[chan_slot_of(ch.chan_type, ch.index)] = static_cast<int8_t>(p);
            strip_set_name(s, chan_name(ch.chan_type, ch.index));
            ++shown;
        }
        // The filler grows by the number of unused strips. With 10 strips and a layer of 8 it gets
        // 2, so strips with a grow of 1 keep the width they have in a full bank.
        const int32_t rest = rec->strip_count - shown;
        if (rest > 0) {
            ui_set_grow(rec->filler, static_cast<uint8_t>(rest));
            rec->filler->show();
        }
    }
    // Runs after the whole map is written, so that each notified level, on and solo word can find
    // its strip.
    for (int32_t p = 0; p < shown; ++p) {
        uint8_t type = 0;
        uint8_t index = 0;
        editor_bank_chan(rec->strips[static_cast<size_t>(p)], &type, &index);
        for (uint8_t code : {PARAM_CODE_LEVEL, PARAM_CODE_ON, PARAM_CODE_SOLO})
            page_notify_param(param_id(type, index, code));
    }
}

void edit_input_meter_timer_cb(edit_input_t *rec)
{
    // Without a link no new levels arrive, so the meters are left where they stand.
    if (!app_link_alive)
        return;
    uint8_t half = 0;
    const uint16_t ref = chan_meter_ref(static_cast<uint8_t>(rec->type), static_cast<uint8_t>(rec->index), &half);
    if (ref == PARAM_ID_NONE)
        return;
    const uint16_t word = param_get(ref);
    // One word carries two signed levels, and half chooses the byte. In 0xE2F4 the low byte 0xF4
    // reads as -12 and the high byte 0xE2 as -30; without the cast to int8_t they would be large
    // positive numbers.
    const auto own = static_cast<int8_t>(half ? word >> 8 : word & 0xFF);
    chan_editor_meter_fall(rec->meter, own);
    // The right half's level is the high byte of the same word. isVisibleTo asks whether the meter
    // would show within the page, whatever the state of the page itself.
    if (ei_stereo(rec) && rec->meter_partner->isVisibleTo(rec->obj))
        chan_editor_meter_fall(rec->meter_partner, static_cast<int8_t>(word >> 8));
}

void edit_input_group_timer_cb(edit_input_t *rec)
{
    const bool partner = ei_stereo(rec);
    for (uint8_t i = 0; i < EDIT_INPUT_AUX_COUNT; ++i) {
        const char *caption = "";
        if (partner) {
            const uint8_t route = chan_st_route_get(static_cast<uint8_t>(rec->index), i);
            // Route 2 is captioned "R", route 1 "L" and any other value "L+R". A mono channel
            // keeps the empty caption, which also clears what a stereo input left there.
            caption = route == 2 ? "R" : route == 1 ? "L" : "L+R";
        }
        tile_set_caption(rec->sends[i], caption);
    }
    editor_groups_show(&rec->groups, chan_slot_of(static_cast<uint8_t>(rec->type), static_cast<uint8_t>(rec->index)));
}

void edit_input_routing_timer_cb(edit_input_t *rec)
{
    edit_input_routing_refresh(rec);
    // This runs inside the timer's own timeout signal, so the timer is deleted later, from the
    // event loop. The pointer is cleared at once, which makes the next burst create a new timer.
    rec->routing_timer->deleteLater();
    rec->routing_timer = nullptr;
}

// Shows the record box if at least one track takes this channel as its source, and the play box if
// at least one track plays to it. Stereo inputs skip the search, so both boxes are hidden for
// them.
void edit_input_routing_refresh(edit_input_t *rec)
{
    bool in = false;
    bool out = false;
    if (rec->index < EDIT_INPUT_MONO_COUNT) {
        const auto own = static_cast<uint16_t>(rec->index + 1);
        for (uint16_t k = 1; k <= PARAM_REC_TRACKS; ++k) {
            in = in || param_get(static_cast<uint16_t>(PARAM_REC_IN_SOURCE + k)) == own;
            out = out || param_get(static_cast<uint16_t>(PARAM_REC_OUT_CHAN + k)) == own;
        }
    }
    rec->rec_in_box->setVisible(in);
    rec->rec_play_box->setVisible(out);
}

// The routing row's toggles keep their proportions to the row's height, as far as the row's
// width leaves the name button its EDIT_INPUT_NAME_MIN_W: then they keep them to a lower unit.
void edit_input_views_size_cb(edit_input_t *rec)
{
    QWidget *row = rec->routing_row;
    const int32_t h = row->contentsRect().height();
    // What the row holds besides the five toggles: the arrows and the gaps.
    const int32_t gap = ui_style(row)->gap;
    // Starts with the two gaps of the row and the least width of the name button; the loop adds
    // the rest that can't shrink.
    int32_t others = 2 * gap + EDIT_INPUT_NAME_MIN_W;
    for (QWidget *box : {rec->rec_in_box, rec->rec_play_box}) {
        const int32_t box_gap = ui_style(box)->gap;
        int32_t shown = 0;
        for (QObject *child : box->children()) {
            auto *w = qobject_cast<QWidget *>(child);
            // isHidden looks at the child's own state. A child that was not hidden itself still
            // takes up room in the sum while its box is hidden.
            if (!w || w->isHidden())
                continue;
            if (w != rec->in_pct && w != rec->play_pct && w != rec->rec_in && w != rec->rec_play &&
                w != rec->gain_toggle)
                others += w->sizeHint().width();
            ++shown;
        }
        // Visible children have one gap fewer than their number; the max keeps a box without any
        // from adding a negative gap.
        others += std::max(shown - 1, 0) * box_gap;
    }
    // The unit is the row's height unless the width left over is too small. With a height of 60, a
    // width of 900 and 480 taken by others, 420 / 8.4 gives 50, so the wide toggles become 120
    // pixels and the narrow ones 60.
    const double unit = std::min<double>(h, (row->contentsRect().width() - others) / EI_ROUTING_UNITS);
    for (QWidget *w : {rec->in_pct, rec->play_pct})
        ui_set_size(w, static_cast<int16_t>(2.4 * unit), UI_PCT(100));
    for (QWidget *w : {static_cast<QWidget *>(rec->rec_in), rec->rec_play, rec->gain_toggle})
        ui_set_size(w, static_cast<int16_t>(1.2 * unit), UI_PCT(100));
    // The row's layout is told to drop its cached sizes so that the new toggle widths count.
    if (QLayout *l = row->layout())
        l->invalidate();
}

// Moves the L/R marker to the AUX send that is the selected knob. If something else is selected,
// no tile matches and the marker keeps its place and lights.
void edit_input_update_send_marker(edit_input_t *rec)
{
    QWidget *sel = choice_group_get_selected(rec->knob_group.get());
    for (uint8_t i = 0; i < EDIT_INPUT_AUX_COUNT; ++i) {
        if (rec->sends[i] != sel)
            continue;
        const uint8_t route = chan_st_route_get(static_cast<uint8_t>(rec->index), i);
        // Each side is lit unless the route excludes it: route 2 lights R alone, route 1 lights L
        // alone, and any other value lights both.
        ui_set_checked(rec->marker_l, route != 2);
        ui_set_checked(rec->marker_r, route != 1);
        // The marker is placed in the page's coordinates, so the tile's corner is mapped to the
        // page first. The marker is half as wide as it is high and ends at the tile's left edge: a
        // tile at x 200 with height 60 puts it at x 170, 30 wide.
        const QRect tile(sel->mapTo(rec->obj, QPoint(0, 0)), sel->size());
        const int32_t h = tile.height();
        rec->marker->setGeometry(tile.left() - h / 2, tile.top(), h / 2, h);
        // Raised because it lies over neighbouring widgets, which could otherwise cover it.
        rec->marker->raise();
        return;
    }
}

void edit_input_show_send_marker(edit_input_t *rec)
{
    rec->marker->show();
    edit_input_update_send_marker(rec);
}
