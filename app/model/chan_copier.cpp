// The channel copiers: which codes each channel type copies, the stereo pairs, LEFT onto RIGHT,
// the group memberships and the busy flag.
#include "app/model/chan_copier.h"

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"

bool copy_busy = false;

namespace {

constexpr int32_t SET_COPY_GROUPS = 4;

// What one copier copies: the channel type, its range of parameter codes and whether the
// group memberships go along.
struct set_copy_kind_t {
    uint8_t chan_type;
    uint8_t first_code;
    uint8_t last_code;
    bool memberships;
};

constexpr set_copy_kind_t SET_COPY_INPUT = {CHAN_TYPE_INPUT, INPUT_CODE_OPTIONS, INPUT_CODE_LAST, true};
constexpr set_copy_kind_t SET_COPY_BUS = {CHAN_TYPE_BUS, BUS_CODE_LEVEL, BUS_CODE_LAST, true};
constexpr set_copy_kind_t SET_COPY_FX = {CHAN_TYPE_FX, FX_CODE_LEVEL, FX_CODE_SELECT, false};

// Group memberships by slot: getter and setter, in the order they are copied.
struct set_copy_member_t {
    uint8_t (*get)(uint8_t group, int32_t slot);
    void (*set)(uint8_t group, int32_t slot, uint8_t on);
};

constexpr set_copy_member_t SET_COPY_MEMBERS[] = {
    {chan_mute_member_get, chan_mute_member_set},
    {chan_phantom_member_get, chan_phantom_member_set},
    {chan_dca_member_get, chan_dca_member_set},
};

void set_copy_write(param_id_t target, uint16_t value)
{
    param_set(target, value);
    if (param_kind(target) == VALUE_KIND_FADER)
        app_navbar_feed_param(target);
}

// Copies every code of the kind except skip_code (-1 for none).
void set_copy_codes(const set_copy_kind_t &kind, uint8_t dest, uint8_t src, int32_t skip_code)
{
    const bool main_pair = kind.chan_type == CHAN_TYPE_BUS && src == chan_main_left() && dest == chan_main_right();
    for (int32_t code = kind.first_code; code <= kind.last_code; ++code) {
        if (code == skip_code)
            continue;
        const auto c = static_cast<uint8_t>(code);
        const param_id_t target = param_id(kind.chan_type, dest, c);
        const param_id_t source = param_id(kind.chan_type, src, c);
        if (target == PARAM_ID_INVALID || source == PARAM_ID_INVALID)
            continue;
        // Copying LEFT onto RIGHT: RIGHT's balance code takes LEFT's, RIGHT's own is cleared.
        if (main_pair && c == BUS_CODE_MONITOR_LEFT) {
            param_set_quiet(target, 0);
            continue;
        }
        if (main_pair && c == BUS_CODE_MONITOR_RIGHT) {
            set_copy_write(target, param_get(param_id(kind.chan_type, src, BUS_CODE_MONITOR_LEFT)));
            continue;
        }
        set_copy_write(target, param_get(source));
    }
}

void set_copy_memberships(const set_copy_kind_t &kind, uint8_t dest, uint8_t src)
{
    const int32_t s = chan_slot_of(kind.chan_type, src);
    const int32_t d = chan_slot_of(kind.chan_type, dest);
    for (const set_copy_member_t &member : SET_COPY_MEMBERS)
        for (uint8_t group = 0; group < SET_COPY_GROUPS; ++group)
            member.set(group, d, member.get(group, s));
}

void set_copy_run(const set_copy_kind_t &kind, uint8_t dest, uint8_t src, int32_t skip_code)
{
    copy_busy = true;
    set_copy_codes(kind, dest, src, skip_code);
    if (kind.memberships)
        set_copy_memberships(kind, dest, src);
}

} // namespace

void set_copy_input_channel(uint8_t dest, uint8_t src)
{
    if (dest == src)
        return;
    const bool linked = chan_input_link_get(dest) != 0;
    if (linked && (dest ^ src) == 1)
        return;
    set_copy_run(SET_COPY_INPUT, dest, src, linked ? INPUT_CODE_PAN : -1);
}

void set_copy_output_bus(uint8_t dest, uint8_t src)
{
    if (dest == src)
        return;
    set_copy_run(SET_COPY_BUS, dest, src, -1);
}

void set_copy_fx_return(uint8_t dest, uint8_t src)
{
    if (dest == src)
        return;
    set_copy_run(SET_COPY_FX, dest, src, -1);
}

void set_copy_writes_drained()
{
    copy_busy = false;
}
