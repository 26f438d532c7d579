// editor_bank: the fader-bank strips of the channel editors: the words they show and what
// their taps and faders write.
#include "app/pages/mixing/editor_bank.h"

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/ui/ui_util.h"
#include "app/widgets/fader.h"
#include "app/widgets/strip.h"

// Ties a fader strip to a channel through one Qt property, shows that channel's words on the strip
// and turns touches into model writes. The bank record links the two directions: editor_bank_strip
// notes the id a fader is writing, and editor_bank_show reads that note to leave the fader alone.
// The record must therefore be initialised before either of them runs.
void editor_bank_init(editor_bank_t *bank)
{
    bank->dragging = 0;
    bank->drag_id = PARAM_ID_NONE;
}

namespace {

// Property of a bank strip: its channel as (type << 8) | index, 0 for none.
constexpr const char *EDITOR_BANK_CHAN = "editor_bank_chan";

} // namespace

void editor_bank_set_chan(QWidget *strip, uint8_t type, uint8_t index)
{
    // Type 2 with index 5 is stored as 0x0205. Type 0 drops the index, so a leftover index cannot
    // read back as a channel.
    strip->setProperty(EDITOR_BANK_CHAN, type == 0 ? 0u : static_cast<uint32_t>((type << 8) | index));
}

bool editor_bank_chan(const QWidget *strip, uint8_t *type, uint8_t *index)
{
    // A strip that was never marked has no such property, which converts to 0 and so counts as no
    // channel; both outputs are then 0.
    const auto chan = static_cast<uint16_t>(strip->property(EDITOR_BANK_CHAN).toUInt());
    *type = static_cast<uint8_t>(chan >> 8);
    *index = static_cast<uint8_t>(chan & 0xFF);
    return chan != 0;
}

void editor_bank_name_changed(strip_t *strip, uint8_t slot, const char *name)
{
    uint8_t type = 0;
    uint8_t index = 0;
    if (editor_bank_chan(strip, &type, &index) && chan_slot_of(type, index) == slot)
        strip_set_name(strip, name && *name ? name : chan_default_name(type, index));
}

void editor_bank_show_name(strip_t *strip)
{
    uint8_t type = 0;
    uint8_t index = 0;
    // isHidden() tells the strip's own state, not that of a hidden parent, so a strip on a page
    // out of view still takes its name.
    if (!strip->isHidden() && editor_bank_chan(strip, &type, &index))
        strip_set_name(strip, chan_name(type, index));
}

void editor_bank_show(const editor_bank_t *bank, strip_t *strip, uint16_t id, uint16_t value, uint8_t code)
{
    // The on, level and solo codes of inputs, buses and effect returns.
    if (code == INPUT_CODE_ON || code == BUS_CODE_ON || code == FX_CODE_ON) {
        // The strip shows mute, the inverse of the stored on word.
        strip_set_mute(strip, value == 0);
    } else if (code == INPUT_CODE_LEVEL || code == BUS_CODE_LEVEL || code == FX_CODE_LEVEL) {
        if (!(bank->dragging && bank->drag_id == id))
            fader_set_value(strip_get_fader(strip), static_cast<float>(param_get_float(id)));
    } else if (code == INPUT_CODE_SOLO || code == BUS_CODE_MONITOR_LEFT || code == FX_CODE_SOLO) {
        strip_set_solo(strip, chan_level_is_active(value));
    }
}

void editor_bank_strip(editor_bank_t *bank, QWidget *strip, uint8_t part)
{
    uint8_t type = 0;
    uint8_t index = 0;
    if (!editor_bank_chan(strip, &type, &index))
        return;
    auto *s = static_cast<strip_t *>(strip);
    switch (part) {
    case STRIP_PART_MUTE: {
        const uint16_t id = param_id(type, index, PARAM_CODE_ON);
        // The flip starts from the stored word, not from the strip's look.
        param_set(id, param_get(id) == 0 ? 1 : 0);
        break;
    }
    case STRIP_PART_SOLO:
        // The button must have toggled before this call, as its new state is what gets written.
        chan_solo_set(type, index, ui_is_checked(strip_get_solo_btn(s)) ? 1 : 0);
        break;
    case STRIP_PART_FADER: {
        const uint16_t id = param_id(type, index, PARAM_CODE_LEVEL);
        const uint16_t raw = value_float_to_raw(VALUE_KIND_FADER, fader_get_value(strip_get_fader(s)));
        // The mark has to enclose param_set, because the echo arrives inside that call; left set,
        // it would hold back later levels of this id.
        bank->dragging = 1;
        bank->drag_id = id;
        param_set(id, raw);
        bank->drag_id = PARAM_ID_NONE;
        bank->dragging = 0;
        break;
    }
    default:
        break;
    }
}
