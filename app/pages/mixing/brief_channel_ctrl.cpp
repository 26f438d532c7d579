// brief_channel: the page's input: taps on the strips, the DCA bank and the MAIN panel, the
// faders, the 48 V confirmation and renaming on a long press.
#include "app/pages/mixing/brief_channel.h"

#include <algorithm>

#include "app/model/chan_copier.h"
#include "app/model/group.h"
#include "app/model/names.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/home.h"
#include "app/ui/textentry.h"
#include "app/ui/widget_base.h"

namespace {

// Toggles a channel's ON word: 1 when it reads 0, else 0.
void bc_toggle_on(uint8_t type, uint8_t index)
{
    // The new state comes from the stored word, not from how the button looks, and any non-zero
    // word counts as on: 0 becomes 1, everything else becomes 0.
    const param_id_t id = param_id(type, index, PARAM_CODE_ON);
    param_set(id, param_get(id) == 0 ? 1 : 0);
}

// Shared by the overview strips, the DCA bank and the MAIN faders; the widget's float position is
// turned into the raw word before it is stored.
void bc_set_level(uint8_t type, uint8_t index, const fader_t *fader)
{
    param_set(param_id(type, index, PARAM_CODE_LEVEL),
              value_float_to_raw(VALUE_KIND_FADER, static_cast<double>(fader_get_value(fader))));
}

} // namespace

// The widget is first resolved to its position, which indexes both strip_recs (what the strip
// holds) and strips (its controls), so the two arrays must stay in step.
void brief_channel_strip_cb(QWidget *strip, uint8_t part, void *user)
{
    auto *rec = static_cast<brief_channel_t *>(user);
    const int32_t pos = brief_channel_strip_pos(rec, strip);
    // -1 has to stop here, because the cast to size_t below would turn it into a huge index.
    if (pos < 0)
        return;
    const brief_channel_strip_rec_t &s = rec->strip_recs[static_cast<size_t>(pos)];
    auto *ov = rec->strips[static_cast<size_t>(pos)];
    const auto type = static_cast<uint8_t>(s.type);
    const auto index = static_cast<uint8_t>(s.index);
    switch (part) {
    case OVSTRIP_PART_NAME: home_show(PAGE_ID_EDIT_CONT, chan_slot_of(type, index)); break;
    case OVSTRIP_PART_MUTE: bc_toggle_on(type, index); break;
    // Solo follows the button's checked state, unlike mute, which inverts the stored word.
    case OVSTRIP_PART_SOLO: chan_solo_set(type, index, ovstrip_get_solo_btn(ov)->isChecked() ? 1 : 0); break;
    case OVSTRIP_PART_PHANTOM: {
        if (type != CHAN_TYPE_INPUT)
            break;
        const param_id_t id = param_id(type, index, INPUT_CODE_PHANTOM);
        // Switching off takes effect at once; only switching on goes through the pop-up.
        if (param_get(id) != 0) {
            param_set(id, 0);
            break;
        }
        // Nothing has been stored yet, so the strip is set back to show phantom off until YES
        // writes the parameter.
        ovstrip_set_phantom(ov, false);
        // One request is held at a time: asking on another strip replaces the strip that YES will
        // act on.
        rec->pending_48v = ov;
        rec->popup->show();
        rec->popup->raise();
        break;
    }
    case OVSTRIP_PART_FADER: bc_set_level(type, index, ovstrip_get_fader(ov)); break;
    default: break;
    }
}

void brief_channel_dca_strip_cb(QWidget *strip, uint8_t part, void *user)
{
    auto *rec = static_cast<brief_channel_t *>(user);
    const auto *it = std::find(rec->dca_strips.begin(), rec->dca_strips.end(), strip);
    if (it == rec->dca_strips.end())
        return;
    // The distance from the start of the array is the DCA index, so the third strip gives 2.
    const auto dca = static_cast<uint8_t>(it - rec->dca_strips.begin());
    switch (part) {
    case STRIP_PART_ENTER: home_show(PAGE_ID_EDIT_CONT, chan_slot_of(CHAN_TYPE_DCA, dca)); break;
    case STRIP_PART_OFF: {
        const param_id_t id = param_id(CHAN_TYPE_DCA, dca, DCA_CODE_ON);
        param_set(id, param_get(id) == 0 ? 1 : 0);
        break;
    }
    case STRIP_PART_FADER: bc_set_level(CHAN_TYPE_DCA, dca, strip_get_fader(*it)); break;
    default: break;
    }
}

// One handler serves all the panel's buttons and tells them apart by comparing pointers; a target
// that matches none falls through the final loop without effect.
void brief_channel_main_click_cb(brief_channel_t *rec, QWidget *target)
{
    const uint8_t left = chan_main_left();
    const uint8_t right = chan_main_right();
    if (target == rec->main_label) {
        home_show(PAGE_ID_EDIT_CONT, chan_slot_of(CHAN_TYPE_BUS, left));
    } else if (target == rec->link_btn) {
        if (chan_bus_link_get(left)) {
            chan_bus_link_set(left, 0);
        } else {
            // The copy between the two buses runs before the link is set; unlinking copies
            // nothing.
            set_copy_output_bus(right, left);
            chan_bus_link_set(left, 1);
        }
    } else if (target == rec->no_btn) {
        brief_channel_hide_popup(rec);
    } else if (target == rec->yes_btn) {
        if (rec->pending_48v) {
            // The position is looked up again from the remembered widget, and the channel index is
            // read from its record at the moment of YES.
            const int32_t pos = brief_channel_strip_pos(rec, rec->pending_48v);
            if (pos >= 0) {
                const brief_channel_strip_rec_t &s = rec->strip_recs[static_cast<size_t>(pos)];
                param_set(param_id(CHAN_TYPE_INPUT, static_cast<uint8_t>(s.index), INPUT_CODE_PHANTOM), 1);
            }
            // Cleared once handled, so a further YES without a new request writes nothing.
            rec->pending_48v = nullptr;
        }
        brief_channel_hide_popup(rec);
    } else {
        for (int32_t side = 0; side < BC_MAIN_SIDES; ++side) {
            const brief_channel_main_side_t &s = rec->sides[static_cast<size_t>(side)];
            const uint8_t bus = side == 0 ? left : right;
            if (target == s.mute) {
                bc_toggle_on(CHAN_TYPE_BUS, bus);
            } else if (target == s.solo) {
                // LEFT writes 2560 and clears 2561; RIGHT writes 2670 and clears 2669, so its
                // second word is the lower number.
                const uint16_t id = side == 0 ? BC_LEFT_SOLO_ID : BC_RIGHT_SOLO_ID;
                const uint16_t other = side == 0 ? BC_LEFT_SOLO2_ID : BC_RIGHT_SOLO2_ID;
                const uint16_t word = param_get(id);
                // The new solo word is derived from the current one rather than being a plain 0 or
                // 1.
                param_set(id, s.solo->isChecked() ? chan_level_set_0db(word) : chan_level_clear(word));
                // The second word of the pair is zeroed whether solo goes on or off.
                param_set_quiet(other, 0);
            }
        }
    }
}

void brief_channel_main_fader_cb(brief_channel_t *rec, QWidget *fader)
{
    // The sender is matched against both sides, and the matching side picks the bus; an unknown
    // fader changes nothing.
    for (int32_t side = 0; side < BC_MAIN_SIDES; ++side)
        if (const fader_t *f = rec->sides[static_cast<size_t>(side)].fader; f == fader)
            bc_set_level(CHAN_TYPE_BUS, side == 0 ? chan_main_left() : chan_main_right(), f);
}

void brief_channel_strip_rename_cb(brief_channel_t *rec, QWidget *strip)
{
    const int32_t pos = brief_channel_strip_pos(rec, strip);
    if (pos < 0)
        return;
    brief_channel_strip_rec_t *s = &rec->strip_recs[static_cast<size_t>(pos)];
    if (s->type == 0)
        return;
    button_t *btn = ovstrip_get_name_btn(rec->strips[static_cast<size_t>(pos)]);
    // The commit gets a pointer into strip_recs, not a copy: the record must outlive the text
    // entry, and type and index are read at commit time.
    textentry_open(brief_channel_strip_rename_done_cb, nullptr, btn, BC_RENAME_ID, BC_RENAME_FLAGS, s,
                   button_get_text(btn));
}

void brief_channel_strip_rename_done_cb(QWidget *obj, uint16_t, uint8_t, void *user, const char *text)
{
    const auto *s = static_cast<const brief_channel_strip_rec_t *>(user);
    const auto type = static_cast<uint8_t>(s->type);
    const auto index = static_cast<uint8_t>(s->index);
    // A null or empty text restores the channel's default name.
    const char *name = text && *text ? text : chan_default_name(type, index);
    names_chan_set(chan_slot_of(type, index), name);
    // The button shows the name read back from the store, not the typed text.
    button_set_text(qobject_cast<button_t *>(obj), names_chan_get(chan_slot_of(type, index)));
}

void brief_channel_dca_rename_cb(brief_channel_t *rec, QWidget *strip)
{
    const auto *it = std::find(rec->dca_strips.begin(), rec->dca_strips.end(), strip);
    if (it == rec->dca_strips.end())
        return;
    const auto dca = static_cast<uint16_t>(it - rec->dca_strips.begin());
    QLabel *label = strip_get_name_label(*it);
    // The DCA index travels in the low byte of the flags: for DCA 2, 0xC000 | 2 gives 0xC002, and
    // the commit gets 2 back as flags_low. The user pointer is therefore free to carry the strip
    // itself.
    textentry_open(brief_channel_dca_rename_done_cb, nullptr, label, BC_RENAME_ID, BC_RENAME_FLAGS | dca, *it,
                   label->text().toUtf8().constData());
}

void brief_channel_dca_rename_done_cb(QWidget *, uint16_t, uint8_t flags_low, void *user, const char *text)
{
    const uint8_t dca = flags_low;
    const char *name = text && *text ? text : chan_default_name(CHAN_TYPE_DCA, dca);
    const uint8_t slot = chan_slot_of(CHAN_TYPE_DCA, dca);
    names_chan_set(slot, name);
    // The user pointer must be the strip_t passed when the entry was opened; its label also takes
    // the name as stored.
    strip_set_name(static_cast<strip_t *>(user), names_chan_get(slot));
}
