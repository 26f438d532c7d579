// Packed mixer words: level words, meter bytes, group membership, stereo links and
// routing, and the solo switch. Every change goes through the parameter store, so it is
// sent to the mixer and shown on the current page.
#include "app/model/group.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/model/chan.h"
#include "app/model/group_words.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"

namespace {

// Both limits fit an int8_t, so chan_level_add_db can narrow its clamped sum without loss.
constexpr int8_t METER_DB_MIN = -120;
constexpr int8_t METER_DB_MAX = 100;

// Lit segments of a meter byte, indexed by the byte as unsigned.
constexpr std::array<uint8_t, 256> meter_segment_table = [] {
    struct step_t {
        int from;
        uint8_t segments;
    };
    // The thresholds must stay in ascending order, because the loop below keeps the last one that
    // is reached. A level of -5 dB passes -30, -20, -10 and -7 and lights 4 segments; below -30 dB
    // none is lit.
    constexpr std::array<step_t, 12> steps = {{
        {-30, 1}, {-20, 2}, {-10, 3}, {-7, 4}, {-4, 5}, {-2, 6}, {0, 7}, {2, 8}, {4, 9}, {7, 10}, {10, 11}, {14, 12},
    }};
    std::array<uint8_t, 256> table{};
    for (int db = -128; db <= 127; ++db) {
        uint8_t segments = 0;
        for (const step_t &s : steps)
            if (db >= s.from)
                segments = s.segments;
        // The cast puts negative levels in the upper half of the table, -1 at index 255.
        // chan_meter_segments must index with the same cast.
        table[static_cast<uint8_t>(db)] = segments;
    }
    return table;
}();

// The field's value in its stored word.
uint8_t stored_field(const group_field_t &field)
{
    // A field that is not valid carries identifier 0, so that word is read too, but
    // group_field_get ignores it and returns 0.
    return group_field_get(field, param_get(field.id));
}

// Sets a field through the parameter store (sent and shown like any write); a field that is
// not valid is left alone.
void field_set(const group_field_t &field, uint8_t value)
{
    // The whole word is read, changed and written back, so the other fields that share it keep
    // their bits.
    if (field.valid)
        param_set(field.id, group_field_put(field, param_get(field.id), value));
}

bool is_main_bus(uint8_t chan_type, uint8_t index)
{
    return chan_type == CHAN_TYPE_BUS && (index == chan_main_left() || index == chan_main_right());
}

bool solo_type_valid(uint8_t chan_type)
{
    return chan_type == CHAN_TYPE_INPUT || chan_type == CHAN_TYPE_FX || chan_type == CHAN_TYPE_BUS;
}

// LEFT solos through its first monitor word, RIGHT through its second; the other stays 0.
void main_solo_write(uint8_t index, uint16_t keep_mask, uint16_t value)
{
    // Any index other than the left one is treated as right, so callers check is_main_bus first.
    bool left = index == chan_main_left();
    uint16_t used = param_id(CHAN_TYPE_BUS, index, left ? BUS_CODE_MONITOR_LEFT : BUS_CODE_MONITOR_RIGHT);
    uint16_t other = param_id(CHAN_TYPE_BUS, index, left ? BUS_CODE_MONITOR_RIGHT : BUS_CODE_MONITOR_LEFT);
    // keep_mask names the bits that survive and value supplies the rest. Switching solo keeps the
    // two flags and replaces the level; setting the tap keeps bits 0-14 and replaces bit 15.
    param_set(used, static_cast<uint16_t>((param_get(used) & keep_mask) | value));
    param_set_quiet(other, 0);
}

// Both monitor words of an input, FX return or AUX bus take the first word's kept bits.
void pair_solo_write(uint8_t chan_type, uint8_t index, uint16_t keep_mask, uint16_t value)
{
    // The second monitor word is reached as id + 1, so the two codes must stay adjacent. Its own
    // old bits are lost, as it receives a copy of the first word.
    uint16_t id = param_id(chan_type, index, PARAM_CODE_SOLO);
    uint16_t word = static_cast<uint16_t>((param_get(id) & keep_mask) | value);
    param_set(id, word);
    param_set(static_cast<uint16_t>(id + 1), word);
}

} // namespace

bool chan_level_is_active(uint16_t word)
{
    // The tap flag plays no part: 0x8000 with level 1200 is active, 0x4000 with level 1200 is not.
    return (word & LEVEL_WORD_LEVEL_MASK) != 0 && (word & LEVEL_WORD_SEND_OFF) == 0;
}

uint16_t chan_level_set_0db(uint16_t word)
{
    // Only the level is replaced, so a word with send off set stays inactive even at 0 dB.
    return static_cast<uint16_t>((word & LEVEL_WORD_FLAGS) | LEVEL_WORD_0DB);
}

uint16_t chan_level_clear(uint16_t word)
{
    return static_cast<uint16_t>(word & LEVEL_WORD_FLAGS);
}

uint16_t chan_level_set_tap(uint16_t word)
{
    return static_cast<uint16_t>(word | LEVEL_WORD_TAP);
}

uint16_t chan_level_clear_tap(uint16_t word)
{
    return static_cast<uint16_t>(word & ~LEVEL_WORD_TAP);
}

uint8_t chan_level_tap(uint16_t word)
{
    return static_cast<uint8_t>(word >> 15);
}

uint8_t chan_meter_segments(int8_t meter)
{
    return meter_segment_table[static_cast<uint8_t>(meter)];
}

int8_t chan_level_add_db(int8_t meter, uint16_t word)
{
    // Levels count tenths of a dB from 1200, and the division drops the fraction toward zero:
    // level 1185 gives -1 dB, so a meter of -20 becomes -21. Level 0 counts as -120 dB.
    int32_t level_db = (static_cast<int32_t>(word & LEVEL_WORD_LEVEL_MASK) - LEVEL_WORD_0DB) / 10;
    // The sum is clamped while still 32 bits wide; -128 plus -120 would wrap if it were narrowed
    // first.
    return static_cast<int8_t>(std::clamp<int32_t>(meter + level_db, METER_DB_MIN, METER_DB_MAX));
}

uint16_t chan_level_trimmed(uint16_t id)
{
    const uint16_t left_level = param_id(CHAN_TYPE_BUS, chan_main_left(), PARAM_CODE_LEVEL);
    const uint16_t right_level = param_id(CHAN_TYPE_BUS, chan_main_right(), PARAM_CODE_LEVEL);
    uint16_t word = param_get(id);
    int32_t trim;
    // Trims are percentages held in bytes. The main trim word keeps the left trim in its low byte
    // and the right trim in its high byte.
    if (id == CHAN_PHONES_LEVEL_ID)
        trim = param_get(CHAN_PHONES_TRIM_ID) & 0xFF;
    else if (id == right_level)
        trim = param_get(CHAN_MAIN_TRIM_ID) >> 8;
    else if (id == left_level)
        trim = param_get(CHAN_MAIN_TRIM_ID) & 0xFF;
    else
        return word;

    // The trim scales linear amplitude, so the level is converted from dB, multiplied and
    // converted back. Level 1200 with trim 50 gives a factor of 0.5, about -6.02 dB, and so level
    // 1140.
    double level_db = (static_cast<int32_t>(word & LEVEL_WORD_LEVEL_MASK) - LEVEL_WORD_0DB) / 10.0;
    double lin = std::pow(10.0, level_db / 20.0);
    // The floor equals -120 dB, which becomes level 0. It keeps log10 away from zero when the trim
    // is 0, and keeps the level from going negative and spilling into the flag bits.
    double x = std::max(trim / 100.0 * lin, 0.000001);
    int32_t level = static_cast<int32_t>(std::nearbyint(20.0 * std::log10(x) * 10.0)) + LEVEL_WORD_0DB;
    // A trim above 100 can raise the level past the top of the range: 1250 with trim 255 comes to
    // 1331 and is cut to 1300.
    level = std::min<int32_t>(level, LEVEL_WORD_MAX);
    return static_cast<uint16_t>((word & LEVEL_WORD_FLAGS) | level);
}

void chan_solo_set(uint8_t chan_type, uint8_t index, uint8_t on)
{
    if (!solo_type_valid(chan_type))
        return;
    // Only the level tells on from off; the flags are kept, so the tap choice survives switching
    // solo off and on.
    uint16_t v = on ? LEVEL_WORD_0DB : 0;
    if (is_main_bus(chan_type, index))
        main_solo_write(index, LEVEL_WORD_FLAGS, v);
    else
        pair_solo_write(chan_type, index, LEVEL_WORD_FLAGS, v);
}

void chan_solo_tap_set(uint8_t chan_type, uint8_t index, uint8_t tap)
{
    if (!solo_type_valid(chan_type))
        return;
    // The odd half of a fixed stereo input is redirected to its even partner, so setting the tap
    // of input 19 writes the words of input 18.
    if (chan_type == CHAN_TYPE_INPUT && (index == 17 || index == 19 || index == 25))
        index = static_cast<uint8_t>(index - 1);
    uint16_t t = tap ? LEVEL_WORD_TAP : 0;
    if (is_main_bus(chan_type, index))
        main_solo_write(index, static_cast<uint16_t>(~LEVEL_WORD_TAP), t);
    else
        pair_solo_write(chan_type, index, static_cast<uint16_t>(~LEVEL_WORD_TAP), t);
}

uint8_t chan_dca_member_get(uint8_t dca, int32_t slot)
{
    return stored_field(group_member_field(CHAN_TYPE_DCA, dca, DCA_CODE_MEMBERS_FIRST, slot));
}

uint8_t chan_mute_member_get(uint8_t group, int32_t slot)
{
    return stored_field(group_member_field(CHAN_TYPE_MUTE_GROUP, group, MUTE_GROUP_CODE_MEMBERS, slot));
}

uint8_t chan_phantom_member_get(uint8_t group, int32_t slot)
{
    return stored_field(group_member_field(CHAN_TYPE_PHANTOM_GROUP, group, PHANTOM_GROUP_CODE_MEMBERS, slot));
}

void chan_dca_member_set(uint8_t dca, int32_t slot, uint8_t on)
{
    chan_group_member_set(CHAN_TYPE_DCA, dca, DCA_CODE_MEMBERS_FIRST, slot, on, 1);
}

void chan_mute_member_set(uint8_t group, int32_t slot, uint8_t on)
{
    chan_group_member_set(CHAN_TYPE_MUTE_GROUP, group, MUTE_GROUP_CODE_MEMBERS, slot, on, 1);
}

void chan_phantom_member_set(uint8_t group, int32_t slot, uint8_t on)
{
    chan_group_member_set(CHAN_TYPE_PHANTOM_GROUP, group, PHANTOM_GROUP_CODE_MEMBERS, slot, on, 1);
}

void chan_group_member_set(uint8_t chan_type, uint8_t group, uint8_t first_code, int32_t slot, uint8_t on,
                           uint8_t mirror)
{
    const group_field_t field = group_member_field(chan_type, group, first_code, slot);
    // Stopping here also keeps a negative slot from reaching chan_slot_get.
    if (!field.valid)
        return;
    field_set(field, on ? 1 : 0);
    if (!mirror || slot >= CHAN_SLOT_COUNT)
        return;

    uint8_t type = CHAN_TYPE_NONE;
    uint8_t index = 0;
    // chan_link_get returns 0 for types without a link bit, so past this point the channel is an
    // input or a bus.
    if (!chan_slot_get(slot, &type, &index) || !chan_link_get(type, index))
        return;
    // XOR 1 swaps the halves of a pair: 6 gives 7 and 7 gives 6.
    uint8_t partner = static_cast<uint8_t>(index ^ 1);
    int32_t partner_slot = type == CHAN_TYPE_INPUT ? partner : CHAN_SLOT_BUS + partner;
    // The partner's bit is written directly. Calling this function again with mirror set would
    // find the same link and bounce between the two halves without end.
    field_set(group_member_field(chan_type, group, first_code, partner_slot), on ? 1 : 0);
}

uint8_t chan_input_link_get(uint8_t index)
{
    return stored_field(group_link_field(CHAN_TYPE_INPUT, index));
}

// Both halves of a pair share one bit, so index 6 and index 7 set the same link.
void chan_input_link_set(uint8_t index, uint8_t on)
{
    field_set(group_link_field(CHAN_TYPE_INPUT, index), on ? 1 : 0);
}

uint8_t chan_bus_link_get(uint8_t index)
{
    return stored_field(group_link_field(CHAN_TYPE_BUS, index));
}

void chan_bus_link_set(uint8_t index, uint8_t on)
{
    field_set(group_link_field(CHAN_TYPE_BUS, index), on ? 1 : 0);
}

uint8_t chan_link_get(uint8_t chan_type, uint8_t index)
{
    return stored_field(group_link_field(chan_type, index));
}

uint8_t chan_st_route_get(uint8_t input, uint8_t destination)
{
    return stored_field(group_st_route_field(input, destination));
}

// Values 0-3 fit the field; higher bits are cut off by group_field_put.
void chan_st_route_set(uint8_t input, uint8_t destination, uint8_t value)
{
    field_set(group_st_route_field(input, destination), value);
}
