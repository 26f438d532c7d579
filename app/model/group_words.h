// Where the mixer keeps its stereo links, group memberships and the fixed stereo inputs' send
// routes: the word of each and the bits in it. Pure functions of identifiers and words, shared
// by the parameter store (which follows links and groups when it spreads a write) and the group
// module (which reads and writes them through the store).
#pragma once

#include <cstdint>

// Global words of links and routing.
constexpr uint16_t CHAN_INPUT_LINK_ID = 3019;
constexpr uint16_t CHAN_BUS_LINK_ID = 3020;
constexpr uint16_t CHAN_ST_ROUTE_ID = 3055;
constexpr uint16_t CHAN_ST_ROUTE_LAST = CHAN_ST_ROUTE_ID + 5; // two words for each of the three pairs

// A field of a stored word: the word's identifier, the field's lowest bit and its width as a
// mask. Not valid when there is no such field (an index out of range, a type without it).
struct group_field_t {
    bool valid;
    uint16_t id;
    uint8_t shift;
    uint16_t mask;
};

// The stereo-link bit of an input or bus pair (the partner is index XOR 1).
group_field_t group_link_field(uint8_t chan_type, uint8_t index);
// The bit of a slot in the membership words of a DCA, mute or phantom group, the first of
// which has code first_code (16 slots a word).
group_field_t group_member_field(uint8_t chan_type, uint8_t group, uint8_t first_code, int32_t slot);
// The 2-bit send route of a fixed stereo input to destination 0-15 (bit 0: the left half feeds
// it, bit 1: the right half).
group_field_t group_st_route_field(uint8_t input, uint8_t destination);
// The field's value in the word; 0 for a field that is not valid.
uint8_t group_field_get(const group_field_t &field, uint16_t word);
// The word with the field set to value (cut to the field's width).
uint16_t group_field_put(const group_field_t &field, uint16_t word, uint8_t value);
