// The layout of the link, membership and routing words.
#include "app/model/group_words.h"

#include "app/model/param_desc.h"

namespace {

constexpr uint8_t GROUP_COUNT = 4;
constexpr uint8_t INPUT_COUNT = 26;
constexpr uint8_t BUS_COUNT = 10;
constexpr uint8_t ST_ROUTE_DESTINATIONS = 16;

// The zero mask means that group_field_put returns the word unchanged for this field.
constexpr group_field_t NO_FIELD{false, 0, 0, 0};

// Number of membership words of a group type; 0 for a type that is no group.
uint8_t member_word_count(uint8_t chan_type)
{
    // Four words hold 64 slots and two hold 32. The 0 for other types makes group_member_field
    // reject every slot.
    switch (chan_type) {
    case CHAN_TYPE_DCA:
    case CHAN_TYPE_MUTE_GROUP: return 4;
    case CHAN_TYPE_PHANTOM_GROUP: return 2;
    default: return 0;
    }
}

} // namespace

group_field_t group_link_field(uint8_t chan_type, uint8_t index)
{
    switch (chan_type) {
    case CHAN_TYPE_INPUT:
        // Halving the index gives both channels of a pair the same bit: inputs 6 and 7 use bit 3,
        // and the last pair, 24 and 25, uses bit 12.
        return index < INPUT_COUNT ? group_field_t{true, CHAN_INPUT_LINK_ID, static_cast<uint8_t>(index / 2), 1}
                                   : NO_FIELD;
    case CHAN_TYPE_BUS:
        return index < BUS_COUNT ? group_field_t{true, CHAN_BUS_LINK_ID, static_cast<uint8_t>(index / 2), 1} : NO_FIELD;
    default: return NO_FIELD;
    }
}

group_field_t group_member_field(uint8_t chan_type, uint8_t group, uint8_t first_code, int32_t slot)
{
    if (group >= GROUP_COUNT || slot < 0 || slot >= 16 * member_word_count(chan_type))
        return NO_FIELD;
    // Slot 37 lies in the third word (identifier + 2) at bit 5. The range check above must come
    // first, since a negative slot would give a negative remainder and a wrong shift.
    const auto id = static_cast<uint16_t>(param_id(chan_type, group, first_code) + slot / 16);
    return {true, id, static_cast<uint8_t>(slot % 16), 1};
}

group_field_t group_st_route_field(uint8_t input, uint8_t destination)
{
    if (destination >= ST_ROUTE_DESTINATIONS)
        return NO_FIELD;
    uint16_t pair_word;
    switch (input) {
    case 16:
    case 17: pair_word = CHAN_ST_ROUTE_ID; break;
    case 18:
    case 19: pair_word = CHAN_ST_ROUTE_ID + 2; break;
    case 24:
    case 25: pair_word = CHAN_ST_ROUTE_ID + 4; break;
    default: return NO_FIELD;
    }
    // Each word holds eight 2-bit fields. For input 18 and destination 10 this is CHAN_ST_ROUTE_ID
    // + 3 with shift 4.
    return {true, static_cast<uint16_t>(pair_word + destination / 8), static_cast<uint8_t>(2 * (destination % 8)), 3};
}

uint8_t group_field_get(const group_field_t &field, uint16_t word)
{
    return field.valid ? static_cast<uint8_t>((word >> field.shift) & field.mask) : 0;
}

uint16_t group_field_put(const group_field_t &field, uint16_t word, uint8_t value)
{
    // The same mask clears the old bits and trims the new ones, so a value that is too wide cannot
    // reach its neighbours: 5 in a 2-bit field is stored as 1.
    const auto place = static_cast<uint16_t>(field.mask << field.shift);
    return static_cast<uint16_t>((word & ~place) | ((value << field.shift) & place));
}
