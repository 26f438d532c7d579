// Parameter store, pending marks and write propagation: how a write from a page or the
// panel reaches every word that the mixer's stereo links and groups tie to it.
#include "app/model/param_store.h"

#include "app/base/options.h"
#include "app/model/chan.h"
#include "app/model/group_words.h"
#include "app/model/model_events.h"
#include "app/model/param_codes.h"
#include "app/model/value.h"

// Turns a single write into the whole set of words that must change with it. param_set and
// param_set_quiet enter param_set_propagate, which picks a propagate function by channel type; the
// words it settles on are stored and marked by param_store_pending and, where a page shows them,
// reported by page_notify_param. Storing updates param_values and calls the installed watch, while
// marking sets a bit in the write tables. Reads use separate tables of the same shape, filled by
// param_request.
std::array<uint16_t, PARAM_COUNT> param_values{};

// One bit per identifier, so several writes of the same word before it is sent collapse into one
// mark and the last value goes out.
std::array<uint32_t, SYNC_PARAM_WORDS> sync_write_bits{};
uint8_t sync_write_any = 0;
std::array<sync_state_t, PARAM_COUNT> sync_write_state{};

std::array<uint32_t, SYNC_PARAM_WORDS> sync_read_bits{};
uint8_t sync_read_any = 0;
std::array<sync_state_t, PARAM_COUNT> sync_read_state{};

// One 32-bit word is enough because SYNC_FADER_COUNT is 32; a larger count would need an array
// like the tables above.
uint32_t sync_fader_bits = 0;
uint8_t sync_fader_any = 0;
std::array<sync_state_t, SYNC_FADER_COUNT> sync_fader_state{};
std::array<uint16_t, SYNC_FADER_COUNT> sync_fader_pos{};

uint8_t app_ui_is_writer = 0;

namespace {

void no_stored(uint16_t, uint16_t) {}
int32_t no_motor_fader(uint16_t)
{
    return -1;
}
bool no_scene_call()
{
    return false;
}

constexpr param_store_watch_t PARAM_STORE_UNWATCHED{
    .stored = no_stored,
    .motor_fader_of = no_motor_fader,
    .scene_call_pending = no_scene_call,
};
// Constant-initialised, so an installation made before main finds it ready.
constinit param_store_watch_t param_store_watch_now = PARAM_STORE_UNWATCHED;

constexpr int32_t GROUP_COUNT = 4;

// Membership is packed 16 slots to a word: four words reach slots 0-63 for mute groups, two reach
// 0-31 for phantom groups.
constexpr int32_t MUTE_MEMBER_WORDS = 4;
constexpr int32_t PHANTOM_MEMBER_WORDS = 2;

// Routes of a stereo input's send: which half feeds the destination.
constexpr uint8_t ST_ROUTE_LEFT = 1;
constexpr uint8_t ST_ROUTE_RIGHT = 2;

bool param_id_valid(uint16_t id)
{
    return id <= PARAM_ID_LAST;
}

// A link, membership or route field's value in its stored word.
uint8_t stored_field(const group_field_t &field)
{
    return group_field_get(field, param_get(field.id));
}

// app_ui_is_writer holds "the writer's own page already shows this" for one write;
// the previous state comes back afterwards, so a write made while notifying keeps the outer one intact.
struct writer_scope_t {
    uint8_t saved;
    explicit writer_scope_t(uint8_t notify) : saved(app_ui_is_writer) { app_ui_is_writer = notify ? 0 : 1; }
    ~writer_scope_t() { app_ui_is_writer = saved; }
    // Copying is barred because a second destructor would put the saved flag back at the wrong
    // moment.
    writer_scope_t(const writer_scope_t &) = delete;
    writer_scope_t &operator=(const writer_scope_t &) = delete;
};

// Storing comes first because page_notify_param passes on what param_get returns, not the value
// given here.
void write_notify(uint16_t id, uint16_t value)
{
    param_store_pending(id, value);
    page_notify_param(id);
}

// Three cases in order: a linked pair gets the value in both words, an input without a partner
// gets it in its own word, and a stereo input gets a separate value for each half. Pan skips the
// first case, so a link does not tie the two pan words together.
void propagate_input(uint16_t id, uint8_t index, uint8_t code, uint16_t value)
{
    if (code != INPUT_CODE_PAN && stored_field(group_link_field(CHAN_TYPE_INPUT, index))) {
        write_notify(param_id(CHAN_TYPE_INPUT, static_cast<uint8_t>(index & ~1u), code), value);
        write_notify(param_id(CHAN_TYPE_INPUT, static_cast<uint8_t>(index | 1u), code), value);
        return;
    }
    if (!chan_has_partner(CHAN_TYPE_INPUT, index)) {
        write_notify(id, value);
        return;
    }

    uint16_t partner = param_id(CHAN_TYPE_INPUT, static_cast<uint8_t>(index + 1), code);
    uint16_t own_value = value;
    uint16_t partner_value = value;
    bool notify_partner = false;
    if (code >= INPUT_CODE_AUX1 && code <= INPUT_CODE_AUX8) {
        const auto destination = static_cast<uint8_t>(code - INPUT_CODE_AUX1);
        uint8_t route = stored_field(group_st_route_field(index, destination));
        // With route 1 a send of 900 stores 900 here and 0 in the partner; with route 2 it stores
        // 0 here and 900 in the partner, which is then the half reported. With another route value
        // both halves hold 900.
        if (route == ST_ROUTE_LEFT)
            partner_value = 0;
        else if (route == ST_ROUTE_RIGHT) {
            own_value = 0;
            notify_partner = true;
        }
    } else if (code == INPUT_CODE_MAIN_LEFT || code == INPUT_CODE_SOLO) {
        partner_value = 0;
    } else if (code == INPUT_CODE_MAIN_RIGHT || code == INPUT_CODE_SOLO_RIGHT) {
        own_value = 0;
        notify_partner = true;
    }
    // Both halves are stored before the page hears of either, and it hears once: for the partner
    // when that half alone carries the value, otherwise for the written identifier.
    param_store_pending(id, own_value);
    param_store_pending(partner, partner_value);
    page_notify_param(notify_partner ? partner : id);
}

void propagate_bus(uint16_t id, uint8_t index, uint8_t code, uint16_t value)
{
    if (!stored_field(group_link_field(CHAN_TYPE_BUS, index))) {
        write_notify(id, value);
        return;
    }
    const auto left = static_cast<uint8_t>(index & ~1u);
    const auto right = static_cast<uint8_t>(index | 1u);
    const bool is_left = index == left;

    if (code != BUS_CODE_MONITOR_LEFT && code != BUS_CODE_MONITOR_RIGHT) {
        write_notify(param_id(CHAN_TYPE_BUS, left, code), value);
        write_notify(param_id(CHAN_TYPE_BUS, right, code), value);
        return;
    }
    // The outer words of the pair (left 74, right 75) are the ones the pages show; the inner
    // words follow each other without telling anyone.
    const bool outer = (is_left && code == BUS_CODE_MONITOR_LEFT) || (!is_left && code == BUS_CODE_MONITOR_RIGHT);
    if (outer) {
        write_notify(param_id(CHAN_TYPE_BUS, left, BUS_CODE_MONITOR_LEFT), value);
        write_notify(param_id(CHAN_TYPE_BUS, right, BUS_CODE_MONITOR_RIGHT), value);
        return;
    }
    // Monitor words are tied crosswise. With buses 2 and 3 linked, writing code 74 of bus 3 also
    // stores the value in code 75 of bus 2, and the two outer words stay as they are.
    const uint8_t other = is_left ? right : left;
    const uint8_t other_code = code == BUS_CODE_MONITOR_LEFT ? BUS_CODE_MONITOR_RIGHT : BUS_CODE_MONITOR_LEFT;
    param_store_pending(id, value);
    param_store_pending(param_id(CHAN_TYPE_BUS, other, other_code), value);
}

// Calls fn(slot) for every slot whose bit is set in a group's membership words.
template <typename Fn>
void for_each_member(uint8_t chan_type, uint8_t group, uint8_t first_code, int32_t words, Fn fn)
{
    // bits is a copy of the word, so writes made by fn cannot change which of its slots are
    // visited. Bit 3 of the second word is slot 16 * 1 + 3 = 19.
    for (int32_t k = 0; k < words; ++k) {
        uint16_t bits = param_get(param_id(chan_type, group, static_cast<uint8_t>(first_code + k)));
        for (int32_t b = 0; b < 16; ++b)
            if (bits & (1u << b))
                fn(16 * k + b);
    }
}

// True when a mute group other than `released` is on, holds the slot and its on word is still 0.
bool mute_still_held(uint8_t released, uint8_t slot, uint16_t on_id)
{
    for (int32_t g = 0; g < GROUP_COUNT; ++g) {
        const auto group = static_cast<uint8_t>(g);
        if (group == released)
            continue;
        const group_field_t member = group_member_field(CHAN_TYPE_MUTE_GROUP, group, MUTE_GROUP_CODE_MEMBERS, slot);
        // The on word is tested too: a channel that has already been switched on again does not
        // count as held.
        if (param_get(param_id(CHAN_TYPE_MUTE_GROUP, group, MUTE_GROUP_CODE_SWITCH)) != 0 && stored_field(member) &&
            param_get(on_id) == 0)
            return true;
    }
    return false;
}

// The group's own word is stored for any code, but just its switch reaches the members. Switching
// on writes 0 to their on words; switching off writes 1 unless another group still holds the
// channel. The earlier on word is not remembered, so a channel that was off before the group went
// on comes back on.
void propagate_mute_group(uint16_t id, uint8_t group, uint8_t code, uint16_t value)
{
    write_notify(id, value);
    if (code != MUTE_GROUP_CODE_SWITCH)
        return;
    for_each_member(CHAN_TYPE_MUTE_GROUP, group, MUTE_GROUP_CODE_MEMBERS, MUTE_MEMBER_WORDS, [&](int32_t slot) {
        uint8_t type = 0;
        uint8_t index = 0;
        if (!chan_slot_get(slot, &type, &index) || type < CHAN_TYPE_INPUT || type > CHAN_TYPE_BUS)
            return;
        const uint16_t on_id = param_id(type, index, PARAM_CODE_ON);
        if (value != 0)
            write_notify(on_id, 0);
        else if (!mute_still_held(group, chan_slot_of(type, index), on_id))
            write_notify(on_id, 1);
    });
}

// True when a phantom group other than `released` is on, holds the input and its phantom word is not 0.
bool phantom_still_held(uint8_t released, uint8_t input, uint16_t phantom_id)
{
    for (int32_t g = 0; g < GROUP_COUNT; ++g) {
        const auto group = static_cast<uint8_t>(g);
        if (group == released)
            continue;
        const group_field_t member = group_member_field(CHAN_TYPE_PHANTOM_GROUP, group, PHANTOM_GROUP_CODE_MEMBERS,
                                                        chan_slot_of(CHAN_TYPE_INPUT, input));
        if (param_get(param_id(CHAN_TYPE_PHANTOM_GROUP, group, PHANTOM_GROUP_CODE_SWITCH)) != 0 && stored_field(member) &&
            param_get(phantom_id) != 0)
            return true;
    }
    return false;
}

// Works like the mute groups with the sense turned round: the switch value itself goes into the
// members' phantom words. Switching on does not ask the other groups; switching off writes 0 just
// where no other active group holds the input.
void propagate_phantom_group(uint16_t id, uint8_t group, uint8_t code, uint16_t value)
{
    write_notify(id, value);
    if (code != PHANTOM_GROUP_CODE_SWITCH)
        return;
    for_each_member(CHAN_TYPE_PHANTOM_GROUP, group, PHANTOM_GROUP_CODE_MEMBERS, PHANTOM_MEMBER_WORDS, [&](int32_t slot) {
        uint8_t type = 0;
        uint8_t index = 0;
        if (!chan_slot_get(slot, &type, &index) || type != CHAN_TYPE_INPUT)
            return;
        const uint16_t phantom_id = param_id(CHAN_TYPE_INPUT, index, INPUT_CODE_PHANTOM);
        if (value != 0 || !phantom_still_held(group, index, phantom_id))
            write_notify(phantom_id, value);
    });
}

} // namespace

void param_store_watch(const param_store_watch_t *watch)
{
    // Each slot is filled on its own, so a watch may set only some functions. The struct is copied
    // and need not outlive the call.
    const param_store_watch_t given = watch ? *watch : param_store_watch_t{};
    const param_store_watch_t &none = PARAM_STORE_UNWATCHED;
    param_store_watch_now = {
        .stored = given.stored ? given.stored : none.stored,
        .motor_fader_of = given.motor_fader_of ? given.motor_fader_of : none.motor_fader_of,
        .scene_call_pending = given.scene_call_pending ? given.scene_call_pending : none.scene_call_pending,
    };
}

uint16_t param_get(uint16_t id)
{
    return param_id_valid(id) ? param_values[id] : 0;
}

double param_get_float(param_id_t id)
{
    return value_raw_to_float(param_kind(id), param_get(id));
}

int32_t param_get_index(param_id_t id)
{
    double number = param_get_float(id);
    if (param_kind(id) == VALUE_KIND_GATE_DECAY)
        return value_decay_index(number);
    return static_cast<int32_t>(value_nearest(number * param_kind_info(id)->scale));
}

uint16_t param_store(uint16_t id, uint16_t value)
{
    if (!param_id_valid(id))
        return 0;
    param_values[id] = value;
    // Called after the word is in place, so a listener that reads it back gets the new value; it
    // is called even when the value did not change.
    param_store_watch_now.stored(id, value);
    return value;
}

void param_store_pending(uint16_t id, uint16_t value)
{
    if (!param_id_valid(id))
        return;
    param_store(id, value);
    sync_bit_set(sync_write_bits, id);
    sync_write_any = 1;
    sync_write_state[id] = sync_state_marked(sync_write_state[id]);
    // A level shown on a panel fader moves its motor too.
    if (app_opt_take_over_panel)
        sync_fader_mark(param_store_watch_now.motor_fader_of(id), value);
}

void param_set(uint16_t id, uint16_t value)
{
    param_set_propagate(id, value, 1);
}

void param_set_quiet(uint16_t id, uint16_t value)
{
    param_set_propagate(id, value, 0);
}

void param_set_propagate(uint16_t id, uint16_t value, uint8_t notify)
{
    // Stays in force for the whole switch below, so a quiet write silences the reports of the
    // mirrored words as well.
    writer_scope_t writer(notify);
    const uint8_t type = param_chan_type(id);
    const uint8_t index = param_chan_index(id);
    const uint8_t code = param_code(id);
    switch (type) {
    case CHAN_TYPE_INPUT:
        propagate_input(id, index, code, value);
        break;
    case CHAN_TYPE_BUS:
        propagate_bus(id, index, code, value);
        break;
    case CHAN_TYPE_MUTE_GROUP:
        propagate_mute_group(id, index, code, value);
        break;
    case CHAN_TYPE_PHANTOM_GROUP:
        propagate_phantom_group(id, index, code, value);
        break;
    default:
        write_notify(id, value);
        break;
    }
}

void page_notify_param(uint16_t id)
{
    if (app_ui_is_writer)
        return;
    model_events().param_changed(id, param_get(id), 0);
    app_navbar_feed_param(id);
}

void app_navbar_feed_param(uint16_t id)
{
    if (id >= PARAM_COUNT || param_kind(id) != VALUE_KIND_FADER)
        return;
    model_events().level_changed(param_chan_type(id), param_chan_index(id), static_cast<float>(param_get_float(id)));
}

bool param_meters_allowed()
{
    return app_opt_no_spectrum == 0 && !param_store_watch_now.scene_call_pending();
}

void param_request(uint16_t id)
{
    if (!param_id_valid(id))
        return;
    // Meter requests are dropped without a sign to the caller: param_request_range(50, 60) during
    // a scene call marks just 54-60.
    if (id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST && !param_meters_allowed())
        return;
    sync_bit_set(sync_read_bits, id);
    sync_read_any = 1;
    sync_read_state[id] = sync_state_marked(sync_read_state[id]);
}

void param_request_range(uint16_t first, uint16_t last)
{
    const int32_t end = last < PARAM_ID_LAST ? last : PARAM_ID_LAST;
    for (int32_t id = first; id <= end; ++id)
        param_request(static_cast<uint16_t>(id));
}

bool sync_write_pending(uint16_t id)
{
    return param_id_valid(id) && sync_bit_test(sync_write_bits, id);
}

void sync_fader_mark(int32_t fader, uint16_t position)
{
    // Lets param_store_pending pass on -1 unchecked, and guards the shift below, which is
    // undefined for a negative count or one of 32 and above.
    if (fader < 0 || fader >= SYNC_FADER_COUNT)
        return;
    // The top two bits are cut off: 0xC384 becomes 0x0384, which is 900.
    sync_fader_pos[static_cast<size_t>(fader)] = position & SYNC_FADER_POS_MASK;
    sync_fader_bits |= 1u << fader;
    sync_fader_any = 1;
    sync_fader_state[static_cast<size_t>(fader)] = sync_state_marked(sync_fader_state[static_cast<size_t>(fader)]);
}

void sync_fader_unmark(int32_t fader)
{
    if (fader < 0 || fader >= SYNC_FADER_COUNT)
        return;
    // Just the bit is cleared; position, state and sync_fader_any stay, so that flag alone does
    // not prove that a fader is queued.
    sync_fader_bits &= ~(1u << fader);
}
